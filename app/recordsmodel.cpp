#include "app/recordsmodel.hpp"

#include <QFont>
#include <algorithm>

namespace daon {

void RecordsModel::setView(Book book, std::vector<int32_t> shown, std::vector<QString> extra,
                           const QString &extraTitle) {
  beginResetModel();
  book_ = std::move(book);
  shown_ = std::move(shown);
  extra_ = std::move(extra);
  extraTitle_ = extraTitle;
  endResetModel();
}

void RecordsModel::setRows(RecordRows rows) {
  auto book = std::make_shared<std::vector<BookEntry>>();
  book->reserve(rows.size());
  for (RecordRow &r : rows) {
    BookEntry entry;
    entry.row = std::move(r);
    book->push_back(std::move(entry));
  }
  std::vector<int32_t> shown(book->size());
  for (size_t i = 0; i < shown.size(); ++i) shown[i] = static_cast<int32_t>(i);
  setView(std::move(book), std::move(shown));
}

void RecordsModel::setBoldColumn(int column) {
  bold_ = column;
  emit headerDataChanged(Qt::Horizontal, 0, 2);
}

void RecordsModel::sortBy(int column, bool descending) {
  const auto key = [column](const RecordRow &r) -> const QString & {
    return column == 1 ? r.BIRTH : column == 2 ? r.YANGUM : r.NAME;
  };
  beginResetModel();
  // Sorting the rows in hand is much faster than reading 100,000 rows again. The extra column's
  // texts move with their rows.
  std::vector<size_t> order(shown_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  const std::vector<BookEntry> &book = *book_;
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    const RecordRow &a = book[static_cast<size_t>(shown_[x])].row;
    const RecordRow &b = book[static_cast<size_t>(shown_[y])].row;
    const int c = QString::compare(key(a), key(b), Qt::CaseSensitive);
    return descending ? (c != 0 ? c > 0 : a.SEQ > b.SEQ) : (c != 0 ? c < 0 : a.SEQ < b.SEQ);
  });
  std::vector<int32_t> shown;
  shown.reserve(order.size());
  std::vector<QString> extra;
  for (size_t i : order) {
    shown.push_back(shown_[i]);
    if (!extra_.empty()) extra.push_back(std::move(extra_[i]));
  }
  shown_ = std::move(shown);
  extra_ = std::move(extra);
  endResetModel();
}

int RecordsModel::findPrefix(const QString &prefix) const {
  return findNamePrefix(
      static_cast<int>(shown_.size()), [this](int i) -> const RecordRow & { return row(i); },
      prefix);
}

int RecordsModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int RecordsModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : extra_.empty() && extraTitle_.isEmpty() ? 3 : 4;
}

QVariant RecordsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid()) return {};
  const RecordRow &r = row(index.row());
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    switch (index.column()) {
    case 0:
      return r.NAME;
    case 1:
      return birthDisplayText(r);
    case 3:
      return static_cast<size_t>(index.row()) < extra_.size()
                 ? extra_[static_cast<size_t>(index.row())]
                 : QString();
    default:
      return yangumDisplayText(r.YANGUM);
    }
  }
  if (role == Qt::TextAlignmentRole && index.column() == 2)
    return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  return {};
}

QVariant RecordsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) {
    static const char *titles[3] = {kNameTitle, kBirthTitle, kYangumTitle};
    if (section == 3) return extraTitle_;
    return section >= 0 && section < 3 ? QString::fromUtf8(titles[section]) : QVariant();
  }
  if (role == Qt::FontRole && section == bold_) {
    QFont f;
    f.setBold(true);
    return f;
  }
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  return {};
}

} // namespace daon
