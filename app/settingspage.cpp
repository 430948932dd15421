// 설정 → 백업: backups made, listed and restored on the service's worker.
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/pages.hpp"
#include "service/service.hpp"

namespace daon {
namespace {

QString sizeText(qint64 bytes) {
  return QLocale(QLocale::Korean).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString whenText(const QDateTime &t) {
  return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

TSettingsPage::TSettingsPage(UiSeam &seam, Service &service, QWidget *parent)
    : QWidget(parent), seam_(seam), service_(service) {
  auto *v = new QVBoxLayout(this);
  auto *box = new QGroupBox(QStringLiteral("백업"), this);
  v->addWidget(box);
  auto *grid = new QGridLayout(box);
  grid->addWidget(new QLabel(QStringLiteral("백업 폴더"), box), 0, 0);
  LblBackupFolder = new QLabel(box);
  LblBackupFolder->setObjectName(QStringLiteral("LblBackupFolder"));
  LblBackupFolder->setTextFormat(Qt::PlainText); // a path the user chose
  LblBackupFolder->setWordWrap(true);
  grid->addWidget(LblBackupFolder, 0, 1);
  BtnBackupFolder = new QPushButton(QStringLiteral("폴더 선택"), box);
  BtnBackupFolder->setObjectName(QStringLiteral("BtnBackupFolder"));
  grid->addWidget(BtnBackupFolder, 0, 2);

  TblBackups = new QTableWidget(0, 3, box);
  TblBackups->setObjectName(QStringLiteral("TblBackups"));
  TblBackups->setHorizontalHeaderLabels(
      {QStringLiteral("날짜"), QStringLiteral("크기"), QStringLiteral("명식 수")});
  TblBackups->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TblBackups->setSelectionBehavior(QAbstractItemView::SelectRows);
  TblBackups->setSelectionMode(QAbstractItemView::SingleSelection);
  TblBackups->verticalHeader()->hide();
  TblBackups->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  grid->addWidget(TblBackups, 1, 0, 1, 3);

  auto *buttons = new QHBoxLayout;
  BtnBackupNow = new QPushButton(QStringLiteral("지금 백업"), box);
  BtnBackupNow->setObjectName(QStringLiteral("BtnBackupNow"));
  BtnRestore = new QPushButton(QStringLiteral("복원"), box);
  BtnRestore->setObjectName(QStringLiteral("BtnRestore"));
  buttons->addWidget(BtnBackupNow);
  buttons->addWidget(BtnRestore);
  buttons->addStretch(1);
  grid->addLayout(buttons, 2, 0, 1, 3);
  LblBackupStatus = new QLabel(box);
  LblBackupStatus->setObjectName(QStringLiteral("LblBackupStatus"));
  LblBackupStatus->setTextFormat(Qt::PlainText);
  LblBackupStatus->setWordWrap(true);
  grid->addWidget(LblBackupStatus, 3, 0, 1, 3);
  auto *note = new QLabel(
      QStringLiteral("하루의 첫 변경 뒤와 프로그램을 닫을 때 스스로 백업합니다. 최근 7일은 하루에 "
                     "하나, 그 전 4주는 한 주에 하나를 남깁니다."),
      box);
  note->setWordWrap(true);
  grid->addWidget(note, 4, 0, 1, 3);

  onClick(seam_, this, BtnBackupNow, [this] { makeNow(); });
  onClick(seam_, this, BtnBackupFolder, [this] { chooseFolder(); });
  onClick(seam_, this, BtnRestore, [this] { restoreChosen(); });
  LblBackupFolder->setText(QDir::toNativeSeparators(service_.backupFolder()));
}

void TSettingsPage::begin(const QString &status) {
  ++busy_;
  LblBackupStatus->setText(status);
  for (QPushButton *b : {BtnBackupNow, BtnBackupFolder, BtnRestore}) b->setEnabled(false);
}

void TSettingsPage::end() {
  if (--busy_ > 0) return;
  for (QPushButton *b : {BtnBackupNow, BtnBackupFolder, BtnRestore}) b->setEnabled(true);
  emit settled();
}

void TSettingsPage::refresh() {
  LblBackupFolder->setText(QDir::toNativeSeparators(service_.backupFolder()));
  begin(QStringLiteral("백업 목록을 읽는 중…"));
  const QPointer<TSettingsPage> page(this);
  service_.listBackups([page](const std::vector<BackupInfo> &list, const QString &error) {
    if (!page) return;
    // The last backup's or restore's outcome stays in view, unless the list failed.
    page->LblBackupStatus->setText(error.isNull() ? page->outcome_ : error);
    page->showList(list);
    page->end();
  });
}

void TSettingsPage::showList(const std::vector<BackupInfo> &list) {
  shown_ = list;
  TblBackups->setRowCount(static_cast<int>(list.size()));
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    const BackupInfo &b = list[static_cast<size_t>(i)];
    const QString texts[3] = {whenText(b.made), sizeText(b.size),
                              b.rows < 0 ? QStringLiteral("읽을 수 없음")
                                         : QLocale(QLocale::Korean).toString(b.rows)};
    for (int c = 0; c < 3; ++c) {
      auto *item = new QTableWidgetItem(texts[c]);
      item->setToolTip(QDir::toNativeSeparators(b.path));
      if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      TblBackups->setItem(i, c, item);
    }
  }
  if (!list.empty()) TblBackups->selectRow(0);
}

void TSettingsPage::makeNow() {
  begin(QStringLiteral("백업하는 중…"));
  const QPointer<TSettingsPage> page(this);
  service_.backupNow([page](const BackupInfo &made, const QString &error) {
    if (!page) return;
    page->end();
    if (!error.isNull()) {
      page->LblBackupStatus->setText(error);
      page->seam_.message(page, error);
      return;
    }
    page->outcome_ = QStringLiteral("백업을 만들었습니다: %1 (명식 %2개)")
                         .arg(QDir::toNativeSeparators(made.path))
                         .arg(made.rows);
    page->LblBackupStatus->setText(page->outcome_);
    page->refresh();
  });
}

void TSettingsPage::chooseFolder() {
  const QString folder = seam_.folderName(this, service_.backupFolder());
  if (folder.isEmpty()) return;
  service_.setBackupFolder(folder); // a failure to save the setting is shown by the guard
  refresh();
}

void TSettingsPage::restoreChosen() {
  const int row = TblBackups->currentRow();
  if (row < 0 || row >= static_cast<int>(shown_.size())) {
    seam_.message(this, QStringLiteral("복원할 백업을 목록에서 고르십시오."));
    return;
  }
  const BackupInfo chosen = shown_[static_cast<size_t>(row)];
  if (!seam_.confirm(this, QStringLiteral("%1의 백업(명식 %2개)으로 복원하시겠습니까?\n지금의 "
                                          "데이터베이스는 데이터 폴더에 따로 보관합니다.")
                               .arg(whenText(chosen.made))
                               .arg(chosen.rows)))
    return;
  restore(chosen);
}

void TSettingsPage::restore(const BackupInfo &backup) {
  begin(QStringLiteral("복원하는 중…"));
  const QPointer<TSettingsPage> page(this);
  service_.restore(backup.path, [page](const RestoreResult &r, const QString &error) {
    if (!page) return;
    page->end();
    if (!error.isNull()) {
      page->LblBackupStatus->setText(error);
      page->seam_.message(page, error);
      return;
    }
    QString text = QStringLiteral("복원하였습니다: %1 (명식 %2개)")
                       .arg(QDir::toNativeSeparators(r.restored))
                       .arg(r.rows);
    if (!r.setAside.isEmpty())
      text += QStringLiteral("\n이전 데이터베이스는 %1에 두었습니다.")
                  .arg(QDir::toNativeSeparators(r.setAside));
    page->outcome_ = text;
    page->LblBackupStatus->setText(text);
    page->seam_.message(page, text);
    page->refresh();
  });
}

void TSettingsPage::offerNewestBackup() {
  begin(QStringLiteral("온전한 백업을 찾는 중…"));
  const QPointer<TSettingsPage> page(this);
  service_.newestGoodBackup([page](const BackupInfo &newest, const QString &error) {
    if (!page) return;
    page->end();
    const QString damaged = QStringLiteral("데이터베이스가 손상되어 열지 않았습니다. 손상된 "
                                           "파일에는 아무것도 쓰지 않습니다.\n%1")
                                .arg(page->service_.damage());
    if (newest.path.isEmpty()) {
      page->seam_.message(page,
                          damaged +
                              QStringLiteral("\n\n복원할 수 있는 백업이 없습니다 (%1).")
                                  .arg(QDir::toNativeSeparators(page->service_.backupFolder())) +
                              (error.isNull() ? QString() : QLatin1Char('\n') + error));
      return;
    }
    if (page->seam_.confirm(
            page, damaged + QStringLiteral("\n\n가장 최근의 온전한 백업(%1, 명식 %2개)으로 "
                                           "복원하시겠습니까? 지금의 데이터베이스는 데이터 폴더에 "
                                           "따로 보관합니다.")
                                .arg(whenText(newest.made))
                                .arg(newest.rows)))
      page->restore(newest);
  });
}

} // namespace daon
