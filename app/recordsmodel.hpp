// The list page's table: a view of the client book's rows (the ones a filter kept, in the order
// chosen) with their display texts. The book itself is shared, never copied per keystroke.
#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <vector>

#include "records/book.hpp"
#include "records/record.hpp"

namespace daon {

class RecordsModel : public QAbstractTableModel {
public:
  using QAbstractTableModel::QAbstractTableModel;

  using Book = std::shared_ptr<const std::vector<BookEntry>>;
  // The rows `shown` (indexes into the book, in order), and with `extra` (a text per shown row) a
  // fourth column titled `extraTitle`.
  void setView(Book book, std::vector<int32_t> shown, std::vector<QString> extra = {},
               const QString &extraTitle = {});
  // The rows themselves, all shown in their order.
  void setRows(RecordRows rows);
  const RecordRow &row(int i) const {
    return (*book_)[static_cast<size_t>(shown_[static_cast<size_t>(i)])].row;
  }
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
  Book book_ = std::make_shared<const std::vector<BookEntry>>();
  std::vector<int32_t> shown_;
  std::vector<QString> extra_;
  QString extraTitle_;
  int bold_ = -1;
};

} // namespace daon
