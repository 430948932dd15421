// Data management: export, import on the records worker, delete all.
#include "app/pages.hpp"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "records/recordstore.hpp"
#include "service/service.hpp"

namespace daon {

TDataPage::TDataPage(UiSeam &seam, Service &service, std::function<bool()> ready, QWidget *parent)
    : QWidget(parent), seam_(seam), service_(service), ready_(std::move(ready)) {
  auto *grid = new QGridLayout(this);
  grid->setContentsMargins(24, 24, 24, 24);
  grid->setVerticalSpacing(18);
  const std::pair<const char *, const char *> rows[] = {
      {"데이터 저장 ", "저장"}, {"데이터 불러오기", "불러오기"}, {"데이터 전체 삭제", "전체 삭제"}};
  static const char *kNames[3] = {"BtnSaveData", "BtnLoadData", "BtnAllDataDelete"};
  const std::function<void()> actions[3] = {[this] { BtnSaveDataClick(); },
                                            [this] { BtnLoadDataClick(); },
                                            [this] { BtnAllDataDeleteClick(); }};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(pageLabel(QString::fromUtf8(rows[i].first), this), i, 0);
    auto *b = new QPushButton(QString::fromUtf8(rows[i].second), this);
    b->setObjectName(QLatin1String(kNames[i]));
    b->setMinimumHeight(32);
    grid->addWidget(b, i, 1);
    if (i == 1) load_ = b;
    onClick(seam_, this, b, actions[i]);
  }
  // While a file is merged on the worker: how far is not known, so the bar only moves.
  importBar_ = new QProgressBar(this);
  importBar_->setObjectName(QStringLiteral("BarImport"));
  importBar_->setRange(0, 0);
  importBar_->setFormat(QStringLiteral("불러오는 중…"));
  importBar_->hide();
  grid->addWidget(importBar_, 3, 0);
  // A long import can be stopped: the merge rolls back whole.
  cancelImport_ = new QPushButton(QStringLiteral("취소"), this);
  cancelImport_->setObjectName(QStringLiteral("BtnCancelImport"));
  cancelImport_->hide();
  grid->addWidget(cancelImport_, 3, 1);
  onClick(seam_, this, cancelImport_, [this] {
    if (!cancel_) return;
    cancel_->store(true);
    cancelImport_->setEnabled(false);
    importBar_->setFormat(QStringLiteral("취소하는 중…"));
  });
  grid->setRowStretch(4, 1);
}

void TDataPage::BtnSaveDataClick() {
  if (!ready_()) return;
  const QString path = seam_.saveFileName(this, defaultExportName(), QString());
  if (path.isEmpty()) return;
  try {
    const int rows = service_.store()->exportToFile(path);
    seam_.message(this, QStringLiteral("%1개의 명식을 저장하였습니다.\n%2").arg(rows).arg(path));
  } catch (const RecordsError &e) {
    seam_.message(this, e.message());
  }
}

// The file is read and merged on the service's worker, with a connection of its own: the windows
// (and the phone link and web pages they serve) go on meanwhile; the counts come back as before.
void TDataPage::BtnLoadDataClick() {
  if (!ready_() || importing_ || !service_.worker()) return;
  const QString path = seam_.openFileName(this, QStringLiteral("daon file (*.daon)"));
  if (path.isEmpty()) return;
  importing_ = true;
  load_->setEnabled(false);
  importBar_->setFormat(QStringLiteral("불러오는 중…"));
  importBar_->show();
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  cancelImport_->setEnabled(true);
  cancelImport_->show();
  const QPointer<TDataPage> page(this);
  service_.worker()->run(
      [path, cancel = cancel_](RecordStore &store) {
        store.setCancel(cancel.get());
        const MergeResult merged = store.importFile(path);
        if (merged.added > 0) RecordsWorker::indexQuietly(store);
        return merged;
      },
      [page](const RecordsWorker::Outcome &outcome) {
        if (page) page->imported(outcome);
      });
}

void TDataPage::imported(const RecordsWorker::Outcome &o) {
  importing_ = false;
  load_->setEnabled(true);
  importBar_->hide();
  cancelImport_->hide();
  cancel_.reset();
  seam_.guard(this, [&] {
    if (!o.ok()) {
      seam_.message(this, o.error);
    } else {
      const MergeResult &m = o.merged;
      QString text =
          QStringLiteral("%1개의 명식을 추가하였습니다. 이미 있는 %2개는 건너뛰었습니다.")
              .arg(m.added)
              .arg(m.skipped);
      if (m.refused > 0)
        text += QStringLiteral("\n저장할 수 없는 %1개는 추가하지 않았습니다:\n").arg(m.refused) +
                m.problems.join('\n');
      seam_.message(this, text);
    }
    emit rowsChanged();
  });
}

void TDataPage::BtnAllDataDeleteClick() {
  if (!ready_()) return;
  if (!seam_.confirm(this, QStringLiteral("전체 데이터를 정말로 삭제하시겠습니까?"))) return;
  try {
    service_.store()->deleteAll();
  } catch (const RecordsError &e) {
    seam_.message(this, e.message());
  }
  emit rowsChanged();
}

} // namespace daon
