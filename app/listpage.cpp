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
  buttons->addWidget(del);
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
  return loading_ || computing_;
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
