#include "app/historyform.hpp"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/pages.hpp"
#include "files/error.hpp"

namespace daon {

TFrmHistory::TFrmHistory(UiSeam &seam, Load load, Add add, QWidget *parent)
    : QDialog(parent), seam_(seam), load_(std::move(load)), add_(std::move(add)) {
  setObjectName(QStringLiteral("FrmHistory"));
  setWindowTitle(QStringLiteral("상담 기록"));
  resize(420, 480);
  auto *layout = new QVBoxLayout(this);
  LblWho = pageLabel(QString(), this);
  LblWho->setObjectName(QStringLiteral("LblWho"));
  layout->addWidget(LblWho);
  LstHistory = new QListWidget(this);
  LstHistory->setObjectName(QStringLiteral("LstHistory"));
  LstHistory->setWordWrap(true);
  LstHistory->setAlternatingRowColors(true);
  layout->addWidget(LstHistory, 1);
  auto *row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("날짜"), this));
  DEConsultation = new QDateEdit(QDate::currentDate(), this);
  DEConsultation->setObjectName(QStringLiteral("DEConsultation"));
  DEConsultation->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  DEConsultation->setCalendarPopup(true);
  row->addWidget(DEConsultation);
  row->addStretch(1);
  BtnAddConsultation = new QPushButton(QStringLiteral("추가"), this);
  BtnAddConsultation->setObjectName(QStringLiteral("BtnAddConsultation"));
  BtnAddConsultation->setAutoDefault(false);
  row->addWidget(BtnAddConsultation);
  EdtConsultation = new QPlainTextEdit(this);
  EdtConsultation->setObjectName(QStringLiteral("EdtConsultation"));
  EdtConsultation->setPlaceholderText(QStringLiteral("상담 내용"));
  EdtConsultation->setTabChangesFocus(true);
  EdtConsultation->setFixedHeight(EdtConsultation->fontMetrics().lineSpacing() * 4 + 16);
  // The entry is written, then its day checked and "추가" pressed.
  layout->addWidget(EdtConsultation);
  layout->addLayout(row);
  onClick(seam_, this, BtnAddConsultation, [this] { addClicked(); });
}

void TFrmHistory::showFor(qint64 seq, const QString &name) {
  seq_ = seq;
  LblWho->setText(QStringLiteral("%1 (SEQ %2)").arg(name).arg(seq));
  DEConsultation->setDate(QDate::currentDate());
  EdtConsultation->clear();
  reload();
}

void TFrmHistory::reload() {
  LstHistory->clear();
  std::vector<Consultation> entries;
  try {
    entries = load_(seq_);
  } catch (const RecordsError &e) {
    seam_.message(this, e.message());
  }
  for (const Consultation &c : entries) LstHistory->addItem(c.DAY + QStringLiteral("\n") + c.TEXT);
  if (entries.empty()) LstHistory->addItem(QStringLiteral("상담 기록이 없습니다."));
  LstHistory->setEnabled(!entries.empty());
}

void TFrmHistory::addClicked() {
  const QString text = EdtConsultation->toPlainText();
  if (text.trimmed().isEmpty()) {
    seam_.message(this, QStringLiteral("상담 내용을 입력해 주세요."));
    return;
  }
  try {
    add_(seq_, DEConsultation->date(), text);
  } catch (const RecordsError &e) {
    seam_.message(this, e.message());
    return;
  }
  EdtConsultation->clear();
  reload();
}

} // namespace daon
