// The list page of the main window: the saved charts with a find box, sorting by a title click,
// delete, and re-opening a row into the input form.
#pragma once

#include <QWidget>
#include <functional>

#include "records/book.hpp"
#include "records/record.hpp"
#include "ui/saju/uiseam.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace daon {

class RecordStore;
class RecordsModel;

class TListPage : public QWidget {
  Q_OBJECT
public:
  // dm may be null (no database): `ready` then tells the user why and returns false.
  TListPage(UiSeam &seam, RecordStore *dm, std::function<bool()> ready, QWidget *parent = nullptr);

  // Reads the table again, in the current order; the first row becomes current.
  void reload();
  // The test of "경계 명식만": whether a saved chart has a pillar that changes within the birth
  // time's uncertainty. With the box ticked the list shows only those.
  void setHangingTest(std::function<bool(const RecordRow &)> test) { hanging_ = std::move(test); }
  bool onlyHanging() const;
  // The row the user is on, or null.
  const RecordRow *currentRecord() const;
  const RecordsModel &model() const { return *model_; }
  // The search box's words (the search language of records/book.hpp) and what they found.
  void setSearch(const QString &text);
  QString countText() const;
  // "올해 대운이 바뀌는 명식": only the charts whose decade changes this year, with the date.
  void setLuckTurnYear(int year) { luckTurnYear_ = year; }
  QTableView *table() const { return grid_; }

  // The rows chosen for 궁합: the selected ones (one or two).
  std::vector<RecordRow> selectedRecords() const;

signals:
  // "확인" or a double click: the current row is to be charted.
  void reopen(const RecordRow &row);
  // "궁합": the selected rows (two, or one to read with the input form's chart).
  void matchRequested(const std::vector<RecordRow> &rows);

private:
  // Sorts by a title (0 NAME, 1 BIRTH, 2 YANGUM), that title bold; the same record stays current.
  // A second click on the same title turns the order round; an arrow shows which way.
  void sortByColumn(int column);
  // Shows the book's rows the search, the boundary and the luck-turn filters keep.
  void applyFilters();
  // Deletes the current row after the confirmation "정말로 삭제하시겠습니까?".
  void deleteCurrentRow();
  int currentRow() const;

  UiSeam &seam_;
  RecordStore *dm_;
  std::function<bool()> ready_;
  RecordsModel *model_ = nullptr;
  QLineEdit *findEdit_ = nullptr;
  QTableView *grid_ = nullptr;
  QCheckBox *onlyHanging_ = nullptr;
  QCheckBox *luckTurn_ = nullptr;
  QLineEdit *search_ = nullptr;
  QLabel *count_ = nullptr;
  std::shared_ptr<const std::vector<BookEntry>> book_ =
      std::make_shared<const std::vector<BookEntry>>();
  bool descending_ = false;
  int luckTurnYear_ = 0;
  std::function<bool(const RecordRow &)> hanging_;
};

} // namespace daon
