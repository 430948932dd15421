#include "app/recordsmodel.hpp"

#include <QFont>
#include <algorithm>

namespace daon {

void RecordsModel::setRows(RecordRows rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void RecordsModel::setBoldColumn(int column) {
  bold_ = column;
  emit headerDataChanged(Qt::Horizontal, 0, 2);
}

void RecordsModel::sortBy(int column) {
  const auto key = [column](const RecordRow &r) -> const QString & {
    return column == 1 ? r.BIRTH : column == 2 ? r.YANGUM : r.NAME;
  };
  beginResetModel();
  // Sorting the rows in hand is much faster than reading 100,000 rows again.
  std::sort(rows_.begin(), rows_.end(), [&](const RecordRow &a, const RecordRow &b) {
    const int c = QString::compare(key(a), key(b), Qt::CaseSensitive);
    return c != 0 ? c < 0 : a.SEQ < b.SEQ;
  });
  endResetModel();
}

int RecordsModel::findPrefix(const QString &prefix) const {
  return findNamePrefix(rows_, prefix);
}

int RecordsModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RecordsModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : 3;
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
