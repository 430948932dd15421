#include "app/listpage.hpp"

#include <QCheckBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/recordsmodel.hpp"
#include "records/recordstore.hpp"
#include "records/recordsworker.hpp"
#include "service/service.hpp"

namespace daon {

TListPage::TListPage(UiSeam &seam, Service &service, std::function<bool()> ready, QWidget *parent)
    : QWidget(parent), seam_(seam), service_(service), ready_(std::move(ready)) {
  setObjectName(QStringLiteral("TabSheet2"));
  auto *v = new QVBoxLayout(this);
  findEdit_ = new QLineEdit(this);
  findEdit_->setObjectName(QStringLiteral("JvDBFindEdit1"));
  findEdit_->setPlaceholderText(QStringLiteral("성명 찾기"));
  v->addWidget(findEdit_);
  // The search: it filters as it is typed, over names, births, pillars, tags and memos.
  auto *searchRow = new QHBoxLayout;
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("EdtSearch"));
  search_->setPlaceholderText(QStringLiteral("찾기: 성명·1980-10·甲子·일주:甲子·#태그·메모"));
  search_->setClearButtonEnabled(true);
  count_ = new QLabel(this);
  count_->setTextFormat(Qt::PlainText);
  count_->setObjectName(QStringLiteral("LblCount"));
  searchRow->addWidget(search_, 1);
  searchRow->addWidget(count_);
  v->addLayout(searchRow);
  // What is being read or computed, while it is.
  auto *progressRow = new QHBoxLayout;
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("BarWorking"));
  progress_->setTextVisible(true);
  progress_->hide();
  cancel_ = new QPushButton(QStringLiteral("취소"), this);
  cancel_->setObjectName(QStringLiteral("BtnCancelWork"));
  cancel_->hide();
  progressRow->addWidget(progress_, 1);
  progressRow->addWidget(cancel_);
  v->addLayout(progressRow);
  connect(cancel_, &QPushButton::clicked, this, [this] { onlyHanging_->setChecked(false); });
  connect(&hanging_, &QFutureWatcher<std::vector<char>>::progressValueChanged, progress_,
          &QProgressBar::setValue);
  connect(&hanging_, &QFutureWatcher<std::vector<char>>::finished, this, [this] {
    if (!computing_ || hanging_.isCanceled() || hanging_.future().resultCount() == 0) return;
    computing_ = false;
    hangs_ = hanging_.result();
    hangsFor_ = hangingBook_;
    if (loading_)
      showProgress(QStringLiteral("명식을 읽는 중…"), 0);
    else
      endProgress();
    seam_.guard(this, [this] { applyFilters(); });
  });
  connect(search_, &QLineEdit::textChanged, this,
          [this] { seam_.guard(this, [this] { applyFilters(); }); });
  onlyHanging_ =
      new QCheckBox(QStringLiteral("경계 명식만 (출생시각 오차 안에서 주가 바뀌는 명식)"), this);
  onlyHanging_->setObjectName(QStringLiteral("CBHanging"));
  v->addWidget(onlyHanging_);
  connect(onlyHanging_, &QCheckBox::toggled, this,
          [this] { seam_.guard(this, [this] { applyFilters(); }); });
  luckTurn_ = new QCheckBox(QStringLiteral("올해 대운이 바뀌는 명식"), this);
  luckTurn_->setObjectName(QStringLiteral("CBLuckTurn"));
  v->addWidget(luckTurn_);
  connect(luckTurn_, &QCheckBox::toggled, this,
          [this] { seam_.guard(this, [this] { applyFilters(); }); });
  model_ = new RecordsModel(this);
  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("JvDBGrid1"));
  grid_->setModel(model_);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Two rows may be chosen for 궁합 (Ctrl+click); the current row is the one charted.
  grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setFixedHeight(20);
  grid_->horizontalHeader()->setSectionsClickable(true);
  grid_->horizontalHeader()->setHighlightSections(false);
  grid_->horizontalHeader()->setCursor(Qt::PointingHandCursor);
  grid_->horizontalHeader()->setSortIndicatorShown(false); // until a title is clicked
  grid_->setColumnWidth(0, 125);
  grid_->setColumnWidth(1, 213);
  grid_->setColumnWidth(2, 50);
  v->addWidget(grid_, 1);
  auto *buttons = new QHBoxLayout;
  auto *del = new QPushButton(QStringLiteral("삭제"), this);
  del->setObjectName(QStringLiteral("Button2"));
  auto *open = new QPushButton(QStringLiteral("확인"), this);
  open->setObjectName(QStringLiteral("Button3"));
  auto *match = new QPushButton(QStringLiteral("궁합"), this);
  match->setObjectName(QStringLiteral("BtnMatch"));
  match->setToolTip(
      QStringLiteral("두 명식을 고르거나(Ctrl+클릭), 한 명식을 골라 명식 탭의 명식과"));
  // The client book in and out of spreadsheets (and record files), on the records worker.
  auto *importSheet = new QPushButton(QStringLiteral("가져오기"), this);
  importSheet->setObjectName(QStringLiteral("BtnImportSheet"));
  importSheet->setToolTip(QStringLiteral("CSV(UTF-8) 또는 다온 파일의 명식을 추가합니다"));
  auto *exportSheet = new QPushButton(QStringLiteral("내보내기"), this);
  exportSheet->setObjectName(QStringLiteral("BtnExportSheet"));
  exportSheet->setToolTip(QStringLiteral("명식 목록을 엑셀, CSV 또는 다온 파일로 씁니다"));
  connect(importSheet, &QPushButton::clicked, this,
          [this] { seam_.guard(this, [this] { importFile(); }); });
  connect(exportSheet, &QPushButton::clicked, this,
          [this] { seam_.guard(this, [this] { exportFile(); }); });
  buttons->addWidget(del);
  buttons->addWidget(importSheet);
  buttons->addWidget(exportSheet);
  buttons->addWidget(match);
  buttons->addWidget(open);
  connect(match, &QPushButton::clicked, this, [this] {
    seam_.guard(this, [this] {
      const std::vector<RecordRow> rows = selectedRecords();
      if (rows.empty() || rows.size() > 2) {
        seam_.message(this, QStringLiteral("궁합을 볼 명식을 하나나 둘 고르십시오."));
        return;
      }
      emit matchRequested(rows);
    });
  });
  v->addLayout(buttons);

  auto reopenCurrent = [this] {
    seam_.guard(this, [this] {
      if (const RecordRow *r = currentRecord()) emit reopen(*r);
    });
  };
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int c) { seam_.guard(this, [&] { sortByColumn(c); }); });
  connect(findEdit_, &QLineEdit::textChanged, this, [this](const QString &t) {
    const int row = model_->findPrefix(t);
    if (row < 0) return; // no such name: the current row stays
    grid_->selectRow(row);
    grid_->scrollTo(model_->index(row, 0));
  });
  connect(grid_, &QTableView::doubleClicked, this, reopenCurrent);
  connect(open, &QPushButton::clicked, this, reopenCurrent);
  connect(del, &QPushButton::clicked, this,
          [this] { seam_.guard(this, [this] { deleteCurrentRow(); }); });
}

// A CSV is read and counted on the worker first (nothing written); the preview and the refused
// rows are shown, and only what the user then accepts is merged, again on the worker. A record
// file is merged at once, as the data page does.
void TListPage::importFile() {
  if (!ready_() || !service_.worker() || importing_) return;
  const QString path =
      seam_.openFileName(this, QStringLiteral("CSV 또는 다온 파일 (*.csv *.daon);;모든 파일 (*)"));
  if (path.isEmpty()) return;
  importing_ = true;
  showProgress(QStringLiteral("파일을 읽는 중…"), 0);
  const QPointer<TListPage> page(this);
  if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
    service_.worker()->run(
        [path](RecordStore &store) {
          const MergeResult m = store.importFile(path);
          if (m.added > 0) RecordsWorker::indexQuietly(store);
          return m;
        },
        [page](const RecordsWorker::Outcome &o) {
          if (page) page->imported(o, {});
        });
    return;
  }
  auto sheet = std::make_shared<SheetImport>();
  service_.worker()->run(
      [path, sheet](RecordStore &store) {
        *sheet = store.readSheetFile(path);
        return store.merge(sheet->rows, {.dryRun = true});
      },
      [page, sheet](const RecordsWorker::Outcome &o) {
        if (page) page->previewed(o, sheet);
      });
}

void TListPage::previewed(const RecordsWorker::Outcome &o, std::shared_ptr<SheetImport> sheet) {
  importing_ = false;
  endProgress();
  seam_.guard(this, [&] {
    if (!o.ok()) {
      seam_.message(this, o.error);
      return;
    }
    QString text = QStringLiteral("추가할 명식 %1개 (이미 있는 %2개는 건너뜁니다)")
                       .arg(o.merged.added)
                       .arg(o.merged.skipped);
    constexpr int kShown = 15;
    for (size_t i = 0; i < sheet->rows.size() && i < kShown; ++i)
      text += QStringLiteral("\n  %1행  %2  %3")
                  .arg(sheet->rowNumbers[i])
                  .arg(sheet->rows[i].NAME, birthDisplayText(sheet->rows[i].BIRTH).trimmed());
    if (sheet->rows.size() > kShown)
      text += QStringLiteral("\n  … 외 %1개").arg(sheet->rows.size() - kShown);
    if (!sheet->refused.isEmpty()) {
      text += QStringLiteral("\n\n추가하지 않을 행 %1개:").arg(sheet->refused.size());
      for (qsizetype i = 0; i < sheet->refused.size() && i < kShown; ++i)
        text += QStringLiteral("\n  ") + sheet->refused[i];
      if (sheet->refused.size() > kShown)
        text += QStringLiteral("\n  … 외 %1개").arg(sheet->refused.size() - kShown);
    }
    if (sheet->rows.empty()) {
      seam_.message(this, text);
      return;
    }
    if (!seam_.confirm(this, text + QStringLiteral("\n\n추가하시겠습니까?"))) return;
    importing_ = true;
    showProgress(QStringLiteral("명식을 추가하는 중…"), 0);
    const QPointer<TListPage> page(this);
    service_.worker()->run(
        [sheet](RecordStore &store) {
          const MergeResult m = store.merge(sheet->rows);
          if (m.added > 0) RecordsWorker::indexQuietly(store);
          return m;
        },
        [page, refused = sheet->refused](const RecordsWorker::Outcome &out) {
          if (page) page->imported(out, refused);
        });
  });
}

void TListPage::imported(const RecordsWorker::Outcome &o, const QStringList &refusedBefore) {
  importing_ = false;
  endProgress();
  seam_.guard(this, [&] {
    if (!o.ok()) {
      seam_.message(this, o.error);
      return;
    }
    const int refused = o.merged.refused + static_cast<int>(refusedBefore.size());
    QString text = QStringLiteral("%1개의 명식을 추가하였습니다. 이미 있는 %2개는 건너뛰었습니다.")
                       .arg(o.merged.added)
                       .arg(o.merged.skipped);
    if (refused > 0)
      text += QStringLiteral("\n추가하지 않은 행 %1개:\n").arg(refused) +
              (refusedBefore + o.merged.problems).mid(0, RecordStore::kProblemsListed).join('\n');
    seam_.message(this, text);
  });
  reload();
}

// The book as an Excel sheet, CSV or a record file, by the name's ending; written on the worker.
void TListPage::exportFile() {
  if (!ready_() || !service_.worker() || importing_) return;
  const QString proposed =
      defaultExportName().replace(QStringLiteral(".daon"), QStringLiteral(".xlsx"));
  const QString path = seam_.saveFileName(
      this, proposed, QStringLiteral("엑셀 (*.xlsx);;CSV (*.csv);;다온 파일 (*.daon)"));
  if (path.isEmpty()) return;
  const SheetFormat format =
      path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)    ? SheetFormat::Csv
      : path.endsWith(QStringLiteral(".daon"), Qt::CaseInsensitive) ? SheetFormat::RecordFile
                                                                    : SheetFormat::Xlsx;
  auto written = std::make_shared<int>(0);
  const QPointer<TListPage> page(this);
  importing_ = true;
  showProgress(QStringLiteral("파일을 쓰는 중…"), 0);
  service_.worker()->post(
      [path, format, written, today = QDate::currentDate()](RecordStore &store) {
        *written = store.exportSheet(path, format, today);
      },
      [page, path, written](const QString &error) {
        if (!page) return;
        page->importing_ = false;
        page->endProgress();
        page->seam_.guard(page, [&] {
          page->seam_.message(
              page,
              error.isNull()
                  ? QStringLiteral("%1개의 명식을 저장하였습니다.\n%2").arg(*written).arg(path)
                  : error);
        });
      });
}

int TListPage::currentRow() const {
  const QModelIndex i = grid_->currentIndex();
  return i.isValid() ? i.row() : -1;
}

const RecordRow *TListPage::currentRecord() const {
  const int row = currentRow();
  return row < 0 ? nullptr : &model_->row(row);
}

TListPage::~TListPage() {
  hanging_.cancel(); // its thread stops at its next check; nothing waits for it here
}

void TListPage::reload() {
  if (!service_.store()) return;
  if (loading_) {
    loadAgain_ = true; // what is being read may miss the change
    return;
  }
  static constexpr RecordOrder orders[3] = {RecordOrder::Name, RecordOrder::Birth,
                                            RecordOrder::Yangum};
  const int col = model_->boldColumn();
  loading_ = true;
  if (!computing_) showProgress(QStringLiteral("명식을 읽는 중…"), 0);
  const QPointer<TListPage> page(this);
  service_.loadBook(col >= 0 ? orders[col] : RecordOrder::Name,
                    [page](Service::Book book, const QString &error) {
                      if (page) page->bookRead(std::move(book), error);
                    });
}

void TListPage::bookRead(Service::Book book, const QString &error) {
  loading_ = false;
  if (loadAgain_) {
    loadAgain_ = false;
    reload();
    return;
  }
  if (!computing_) endProgress();
  book_ = std::move(book);
  seam_.guard(this, [&] {
    if (!error.isNull()) seam_.message(this, error);
    applyFilters();
  });
  if (selectAfter_ >= 0 && model_->rowCount() > 0)
    grid_->selectRow(std::min(selectAfter_, model_->rowCount() - 1));
  selectAfter_ = -1;
  settle();
}

bool TListPage::busy() const {
  return loading_ || computing_ || importing_;
}

void TListPage::settle() {
  if (!busy()) emit settled();
}

void TListPage::showProgress(const QString &what, int maximum) {
  progress_->setRange(0, maximum); // 0: how far is not known
  progress_->setValue(0);
  progress_->setFormat(what + (maximum > 0 ? QStringLiteral(" %p%") : QString()));
  progress_->show();
  cancel_->setVisible(maximum > 0);
}

void TListPage::endProgress() {
  progress_->hide();
  cancel_->hide();
}

void TListPage::luckStartChanged() {
  if (luckTurn_->isChecked()) applyFilters();
}

void TListPage::hangingChanged() {
  hangsFor_.reset();
  if (onlyHanging()) applyFilters();
}

void TListPage::startHanging() {
  if (computing_ && hangingBook_ == book_) return; // under way for this very book
  stopHanging();
  computing_ = true;
  hangingBook_ = book_;
  showProgress(QStringLiteral("경계 명식을 찾는 중…"), static_cast<int>(book_->size()));
  hanging_.setFuture(service_.hangingRows(book_));
}

void TListPage::stopHanging() {
  if (!computing_) return;
  computing_ = false;
  hanging_.cancel();
  hanging_.setFuture({}); // its finished signal no longer reaches this page
  hangingBook_.reset();
  if (loading_)
    showProgress(QStringLiteral("명식을 읽는 중…"), 0);
  else
    endProgress();
}

void TListPage::applyFilters() {
  if (onlyHanging()) {
    if (hangsFor_ != book_) {
      // Computed on a thread of its own; the list shows the rows in one step when it is done.
      startHanging();
      return;
    }
  } else {
    stopHanging();
  }
  const int year = luckTurnYear_ > 0 ? luckTurnYear_ : QDate::currentDate().year();
  QString words = search_->text();
  if (luckTurn_->isChecked()) words += QStringLiteral(" 대운전환:%1").arg(year);
  // The decades start by the program's rule: by 대운수 a decade opens with its year, exactly on
  // its day.
  const LuckStartRule rule = service_.sky().readings().luckStart;
  const BookQuery query(words, rule);
  std::vector<int32_t> shown;
  shown.reserve(book_->size());
  std::vector<QString> turns;
  const std::vector<BookEntry> &book = *book_;
  const bool hangingOnly = onlyHanging();
  for (size_t i = 0; i < book.size(); ++i) {
    const BookEntry &e = book[i];
    if (!query.empty() && !query.matches(e)) continue;
    if (hangingOnly && !hangs_[i]) continue;
    shown.push_back(static_cast<int32_t>(i));
    if (luckTurn_->isChecked())
      if (const auto d = query.luckTurn(e))
        turns.push_back(rule == LuckStartRule::Exact ? d->toString(QStringLiteral("yyyy-MM-dd"))
                                                     : QStringLiteral("%1년").arg(d->year()));
  }
  const bool filtered = !query.empty() || hangingOnly;
  count_->setText(shown.empty() && filtered ? QStringLiteral("일치하는 명식이 없습니다")
                                            : QStringLiteral("%1건").arg(shown.size()));
  model_->setView(book_, std::move(shown), std::move(turns),
                  luckTurn_->isChecked() ? QStringLiteral("대운 전환") : QString());
  if (model_->boldColumn() >= 0 && descending_) model_->sortBy(model_->boldColumn(), true);
  // The 대운 전환 column shows whole: the birth column narrows to its texts to make room.
  if (model_->columnCount() == 4) {
    grid_->resizeColumnToContents(3);
    const int room = grid_->viewport()->width() - grid_->columnWidth(0) - grid_->columnWidth(2) -
                     grid_->columnWidth(3);
    const int birth = grid_->columnWidth(1);
    grid_->resizeColumnToContents(1);
    grid_->setColumnWidth(1, std::max(grid_->columnWidth(1), std::min(birth, room)));
  } else {
    grid_->setColumnWidth(1, 213);
  }
  // As a table dataset does: after opening or reloading, the first row is current.
  if (model_->rowCount() > 0) grid_->selectRow(0);
  settle();
}

void TListPage::setSearch(const QString &text) {
  search_->setText(text);
}

QString TListPage::countText() const {
  return count_->text();
}

std::vector<RecordRow> TListPage::selectedRecords() const {
  std::vector<RecordRow> out;
  for (const QModelIndex &i : grid_->selectionModel()->selectedRows())
    out.push_back(model_->row(i.row()));
  return out;
}

bool TListPage::onlyHanging() const {
  return onlyHanging_->isChecked();
}

void TListPage::sortByColumn(int column) {
  if (column < 0 || column > 2) return;
  // The same title again turns the order round.
  descending_ = column == model_->boldColumn() && !descending_;
  model_->setBoldColumn(column); // the previous title goes back to regular
  grid_->horizontalHeader()->setSortIndicatorShown(true);
  grid_->horizontalHeader()->setSortIndicator(column, descending_ ? Qt::DescendingOrder
                                                                  : Qt::AscendingOrder);
  const int current = currentRow();
  const qint64 seq = current >= 0 ? model_->row(current).SEQ : -1;
  model_->sortBy(column, descending_);
  // The same record stays current; with none, the first row becomes current.
  int row = 0;
  for (int i = 0; i < model_->rowCount(); ++i)
    if (model_->row(i).SEQ == seq) {
      row = i;
      break;
    }
  if (model_->rowCount() > 0) {
    grid_->selectRow(row);
    grid_->scrollTo(model_->index(row, 0));
  }
}

void TListPage::deleteCurrentRow() {
  if (!ready_()) return;
  const int row = currentRow();
  if (row < 0) return;
  const qint64 seq = model_->row(row).SEQ;
  if (!seam_.confirm(this, QStringLiteral("정말로 삭제하시겠습니까?"))) return;
  try {
    service_.store()->deleteRow(seq);
  } catch (const RecordsError &e) {
    seam_.message(this, e.message());
  }
  selectAfter_ = row; // the row that took its place, once the list is read again
  reload();
}

} // namespace daon
