// The list page's table: the saved rows with their display texts.
#pragma once

#include <QAbstractTableModel>

#include "records/record.hpp"

namespace daon {

class RecordsModel : public QAbstractTableModel {
public:
  using QAbstractTableModel::QAbstractTableModel;

  // The rows, and with `extra` (a text per row) a fourth column titled `extraTitle`.
  void setRows(RecordRows rows, std::vector<QString> extra = {}, const QString &extraTitle = {});
  const RecordRows &rows() const { return rows_; }
  const RecordRow &row(int i) const { return rows_[static_cast<size_t>(i)]; }
  // Title shown bold (the column the list was last sorted by), -1 for none.
  void setBoldColumn(int column);
  int boldColumn() const { return bold_; }
  // Orders the rows by a column (0 NAME, 1 BIRTH, 2 YANGUM), ties by SEQ, as the database would;
  // `descending` turns the whole order round.
  void sortBy(int column, bool descending = false);
  // First row whose name begins with `prefix`, ignoring case; -1 when none.
  int findPrefix(const QString &prefix) const;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  RecordRows rows_;
  std::vector<QString> extra_;
  QString extraTitle_;
  int bold_ = -1;
};

} // namespace daon
