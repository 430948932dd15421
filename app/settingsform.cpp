#include "app/settingsform.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "files/skychoice.hpp"
#include "ui/saju/uiseam.hpp"

namespace daon {

TFrmSettings::TFrmSettings(UiSeam &seam, SkyChoice &choice, QWidget *backups, QWidget *parent)
    : QWidget(parent, Qt::Window), seam_(seam), choice_(choice) {
  setObjectName(QStringLiteral("FrmSettings"));
  setWindowTitle(QStringLiteral("설정"));
  auto *layout = new QVBoxLayout(this);

  // 풀이: when a decade starts, taken at once by every surface.
  auto *readings = new QGroupBox(QStringLiteral("풀이"), this);
  readings->setObjectName(QStringLiteral("GrpReadings"));
  auto *luckForm = new QFormLayout(readings);
  luckStart_ = new QComboBox(readings);
  luckStart_->setObjectName(QStringLiteral("CBLuckStart"));
  for (const char *name : kLuckStartNames) luckStart_->addItem(QString::fromUtf8(name));
  luckForm->addRow(QString::fromUtf8(kLuckStartLabel), luckStart_);
  // What the choice changes, in a sentence each.
  auto *help = new QLabel(
      QStringLiteral("대운수 기준: 대운수 N의 대운은 세는나이 N세가 되는 해(출생 연도 + N − 1)에 "
                     "시작합니다.\n정확한 대운 시작일: 출생에서 절입까지의 날수로 센 정확한 "
                     "날짜부터 10년씩 셉니다.\n대운 칸의 시작 연도, 대운 아래 세운, 지금의 대운, "
                     "리스트의 대운 전환이 모두 이 기준을 따릅니다."),
      readings);
  help->setWordWrap(true);
  help->setTextFormat(Qt::PlainText);
  luckForm->addRow(help);
  layout->addWidget(readings);
  connect(luckStart_, &QComboBox::activated, this, [this](int i) {
    ReadingOptions r = choice_.readings();
    r.luckStart = static_cast<LuckStartRule>(i);
    choice_.setReadings(r);
  });
  connect(&choice_, &SkyChoice::readingsChanged, this,
          [this](const ReadingOptions &r) { showChoice(r); });

  if (backups) {
    auto *box = new QGroupBox(QStringLiteral("백업"), this);
    box->setObjectName(QStringLiteral("GrpBackup"));
    auto *inside = new QVBoxLayout(box);
    inside->addWidget(backups);
    layout->addWidget(box, 1);
  }

  // 인쇄: the header of the 감명지.
  auto *print = new QGroupBox(QStringLiteral("인쇄"), this);
  print->setObjectName(QStringLiteral("GrpPrint"));
  auto *form = new QFormLayout(print);
  office_ = new QLineEdit(print);
  office_->setObjectName(QStringLiteral("EdiPrintOffice"));
  office_->setMaxLength(kPrintFieldLength);
  office_->setPlaceholderText(QStringLiteral("예: 다온 명리상담실 김상담"));
  contact_ = new QLineEdit(print);
  contact_->setObjectName(QStringLiteral("EdiPrintContact"));
  contact_->setMaxLength(kPrintFieldLength);
  contact_->setPlaceholderText(QStringLiteral("예: 010-0000-0000 · 부산시 해운대구"));
  form->addRow(QStringLiteral("상담자·상호"), office_);
  form->addRow(QStringLiteral("연락처"), contact_);
  auto *hint = new QLabel(QStringLiteral("감명지 맨 위에 인쇄됩니다."), print);
  hint->setTextFormat(Qt::PlainText);
  form->addRow(hint);
  layout->addWidget(print);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  auto *saveButton = new QPushButton(QStringLiteral("저장"), this);
  saveButton->setObjectName(QStringLiteral("BtnSettingsSave"));
  auto *close = new QPushButton(QStringLiteral("닫기"), this);
  close->setObjectName(QStringLiteral("BtnSettingsClose"));
  buttons->addWidget(saveButton);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(saveButton, &QPushButton::clicked, this,
          [this] { seam_.guard(this, [this] { save(); }); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  resize(backups ? 560 : 460, sizeHint().height());
  load();
}

void TFrmSettings::load() {
  office_->setText(choice_.printOffice());
  contact_->setText(choice_.printContact());
  showChoice(choice_.readings());
}

void TFrmSettings::showChoice(const ReadingOptions &readings) {
  luckStart_->setCurrentIndex(static_cast<int>(readings.luckStart));
}

void TFrmSettings::save() {
  choice_.setPrintHeader(office_->text().trimmed(), contact_->text().trimmed());
  seam_.message(this, QStringLiteral("설정을 저장하였습니다."));
}

} // namespace daon
