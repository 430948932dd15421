#include "app/recordsmodel.hpp"

#include <QFont>
#include <algorithm>

namespace daon {

void RecordsModel::setRows(RecordRows rows, std::vector<QString> extra, const QString &extraTitle) {
  beginResetModel();
  rows_ = std::move(rows);
  extra_ = std::move(extra);
  extraTitle_ = extraTitle;
  endResetModel();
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
  std::vector<size_t> order(rows_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    const RecordRow &a = rows_[x], &b = rows_[y];
    const int c = QString::compare(key(a), key(b), Qt::CaseSensitive);
    const bool less = c != 0 ? c < 0 : a.SEQ < b.SEQ;
    const bool greater = c != 0 ? c > 0 : a.SEQ > b.SEQ;
    return descending ? greater : less;
  });
  RecordRows sorted;
  sorted.reserve(rows_.size());
  std::vector<QString> extra;
  for (size_t i : order) {
    sorted.push_back(std::move(rows_[i]));
    if (!extra_.empty()) extra.push_back(std::move(extra_[i]));
  }
  rows_ = std::move(sorted);
  extra_ = std::move(extra);
  endResetModel();
}

int RecordsModel::findPrefix(const QString &prefix) const {
  return findNamePrefix(rows_, prefix);
}

int RecordsModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RecordsModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : extra_.empty() && extraTitle_.isEmpty() ? 3 : 4;
}

QVariant RecordsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid()) return {};
  const RecordRow &r = rows_[static_cast<size_t>(index.row())];
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    switch (index.column()) {
    case 0:
      return r.NAME;
    case 1:
      return birthDisplayText(r.BIRTH);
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
