#include "app/settingsform.hpp"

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

TFrmSettings::TFrmSettings(UiSeam &seam, SkyChoice &choice, QWidget *parent)
    : QWidget(parent, Qt::Window), seam_(seam), choice_(choice) {
  setObjectName(QStringLiteral("FrmSettings"));
  setWindowTitle(QStringLiteral("설정"));
  auto *layout = new QVBoxLayout(this);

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
  resize(420, sizeHint().height());
  load();
}

void TFrmSettings::load() {
  office_->setText(choice_.printOffice());
  contact_->setText(choice_.printContact());
}

void TFrmSettings::save() {
  choice_.setPrintHeader(office_->text().trimmed(), contact_->text().trimmed());
  seam_.message(this, QStringLiteral("설정을 저장하였습니다."));
}

} // namespace daon
