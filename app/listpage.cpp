#include "app/listpage.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/recordsmodel.hpp"
#include "records/recordstore.hpp"

namespace daon {

TListPage::TListPage(UiSeam &seam, RecordStore *dm, std::function<bool()> ready, QWidget *parent)
    : QWidget(parent), seam_(seam), dm_(dm), ready_(std::move(ready)) {
  setObjectName(QStringLiteral("TabSheet2"));
  auto *v = new QVBoxLayout(this);
  findEdit_ = new QLineEdit(this);
  findEdit_->setObjectName(QStringLiteral("JvDBFindEdit1"));
  findEdit_->setPlaceholderText(QStringLiteral("성명 찾기"));
  v->addWidget(findEdit_);
  onlyHanging_ =
      new QCheckBox(QStringLiteral("경계 명식만 (출생시각 오차 안에서 주가 바뀌는 명식)"), this);
  onlyHanging_->setObjectName(QStringLiteral("CBHanging"));
  v->addWidget(onlyHanging_);
  connect(onlyHanging_, &QCheckBox::toggled, this,
          [this] { seam_.guard(this, [this] { reload(); }); });
  model_ = new RecordsModel(this);
  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("JvDBGrid1"));
  grid_->setModel(model_);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setFixedHeight(20);
  grid_->horizontalHeader()->setSectionsClickable(true);
  grid_->horizontalHeader()->setHighlightSections(false);
  grid_->horizontalHeader()->setCursor(Qt::PointingHandCursor);
  grid_->setColumnWidth(0, 125);
  grid_->setColumnWidth(1, 213);
  grid_->setColumnWidth(2, 50);
  v->addWidget(grid_, 1);
  auto *buttons = new QHBoxLayout;
  auto *del = new QPushButton(QStringLiteral("삭제"), this);
  del->setObjectName(QStringLiteral("Button2"));
  auto *open = new QPushButton(QStringLiteral("확인"), this);
  open->setObjectName(QStringLiteral("Button3"));
  buttons->addWidget(del);
  buttons->addWidget(open);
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

void TListPage::reload() {
  if (!dm_) return;
  static constexpr RecordOrder orders[3] = {RecordOrder::Name, RecordOrder::Birth,
                                            RecordOrder::Yangum};
  const int col = model_->boldColumn();
  try {
    RecordRows rows = dm_->rows(col >= 0 ? orders[col] : RecordOrder::Name);
    if (onlyHanging() && hanging_)
      std::erase_if(rows, [this](const RecordRow &r) { return !hanging_(r); });
    model_->setRows(std::move(rows));
  } catch (const RecordsError &e) {
    seam_.message(this, e.message());
  }
  // As a table dataset does: after opening or reloading, the first row is current.
  if (model_->rowCount() > 0) grid_->selectRow(0);
}

bool TListPage::onlyHanging() const {
  return onlyHanging_->isChecked();
}

void TListPage::sortByColumn(int column) {
  if (column < 0 || column > 2) return;
  model_->setBoldColumn(column); // the previous title goes back to regular
  const int current = currentRow();
  const qint64 seq = current >= 0 ? model_->row(current).SEQ : -1;
  model_->sortBy(column);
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
    dm_->deleteRow(seq);
  } catch (const RecordsError &e) {
    seam_.message(this, e.message());
  }
  reload();
  if (model_->rowCount() > 0) grid_->selectRow(std::min(row, model_->rowCount() - 1));
}

} // namespace daon
