#include "app/settingsform.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace daon {

TFrmSettings::TFrmSettings(SkyChoice &choice, QWidget *parent)
    : QWidget(parent, Qt::Window), choice_(choice) {
  setObjectName(QStringLiteral("FrmSettings"));
  setWindowTitle(QStringLiteral("설정"));
  auto *v = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  luckStart_ = new QComboBox(this);
  luckStart_->setObjectName(QStringLiteral("CBLuckStart"));
  for (const char *name : kLuckStartNames) luckStart_->addItem(QString::fromUtf8(name));
  form->addRow(QString::fromUtf8(kLuckStartLabel), luckStart_);
  v->addLayout(form);
  // What the choice changes, in a sentence each.
  auto *help = new QLabel(
      QStringLiteral("대운수 기준: 대운수 N의 대운은 세는나이 N세가 되는 해(출생 연도 + N − 1)에 "
                     "시작합니다.\n정확한 대운 시작일: 출생에서 절입까지의 날수로 센 정확한 "
                     "날짜부터 10년씩 셉니다.\n대운 칸의 시작 연도, 대운 아래 세운, 지금의 대운, "
                     "리스트의 대운 전환이 모두 이 기준을 따릅니다."),
      this);
  help->setWordWrap(true);
  help->setTextFormat(Qt::PlainText);
  v->addWidget(help);
  v->addStretch(1);
  showChoice(choice_.readings());
  connect(luckStart_, &QComboBox::activated, this, [this](int i) {
    ReadingOptions r = choice_.readings();
    r.luckStart = static_cast<LuckStartRule>(i);
    choice_.setReadings(r);
  });
  connect(&choice_, &SkyChoice::readingsChanged, this,
          [this](const ReadingOptions &r) { showChoice(r); });
  resize(420, 200);
}

void TFrmSettings::showChoice(const ReadingOptions &readings) {
  luckStart_->setCurrentIndex(static_cast<int>(readings.luckStart));
}

} // namespace daon
