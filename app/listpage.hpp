// The list page of the main window: the saved charts with a find box, sorting by a title click,
// delete, and re-opening a row into the input form. The book is read, and "경계 명식만" computed,
// off the windows' thread; the list shows the result in one step when it is ready.
#pragma once

#include <QFutureWatcher>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "records/book.hpp"
#include "records/clientsheet.hpp"
#include "records/record.hpp"
#include "records/recordsworker.hpp"
#include "service/service.hpp"
#include "ui/saju/uiseam.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace daon {

class RecordsModel;
class Service;

class TListPage : public QWidget {
  Q_OBJECT
public:
  // Without a database (the service's store null) `ready` tells the user why and returns false.
  TListPage(UiSeam &seam, Service &service, std::function<bool()> ready, QWidget *parent = nullptr);
  ~TListPage() override;

  // Reads the table again on the service's worker, in the current order; when it is read the
  // list shows it and the first row becomes current. A reload asked for while one is under way
  // follows it.
  void reload();
  // With "경계 명식만" ticked the list shows only the saved charts with a pillar that changes
  // within the birth time's uncertainty, computed on a thread of their own (a progress bar and
  // "취소" meanwhile). The sky or the uncertainty changed: the test is computed again.
  bool onlyHanging() const;
  void hangingChanged();
  // The book is being read, "경계 명식만" computed or a file imported or exported: the list
  // shows the last result meanwhile.
  bool busy() const;
  // The row the user is on, or null.
  const RecordRow *currentRecord() const;
  const RecordsModel &model() const { return *model_; }
  // The search box's words (the search language of records/book.hpp) and what they found.
  void setSearch(const QString &text);
  QString countText() const;
  // "올해 대운이 바뀌는 명식": only the charts whose decade changes this year, with the date.
  void setLuckTurnYear(int year) { luckTurnYear_ = year; }
  // When a decade starts was chosen anew (설정): the 대운 전환 filter follows it.
  void luckStartChanged();
  QTableView *table() const { return grid_; }

  // The rows chosen for 궁합: the selected ones (one or two).
  std::vector<RecordRow> selectedRecords() const;

signals:
  // The list shows what was read or computed last (a reload, or the "경계 명식만" rows).
  void settled();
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
  // "가져오기": a CSV of clients (a preview to accept first) or a record file, merged on the
  // records worker; "내보내기": the book as an Excel sheet, CSV or a record file.
  void importFile();
  void previewed(const RecordsWorker::Outcome &o, std::shared_ptr<SheetImport> sheet);
  void imported(const RecordsWorker::Outcome &o, const QStringList &refusedBefore);
  void exportFile();
  // Deletes the current row after the confirmation "정말로 삭제하시겠습니까?".
  void deleteCurrentRow();
  int currentRow() const;
  // The book read: shown with the filters (the row `selectAfter_` current when set).
  void bookRead(Service::Book book, const QString &error);
  // Starts computing "경계 명식만" for the book in hand (a computation for another book stops).
  void startHanging();
  void stopHanging();
  void showProgress(const QString &what, int maximum);
  void endProgress();
  void settle();

  UiSeam &seam_;
  Service &service_;
  std::function<bool()> ready_;
  RecordsModel *model_ = nullptr;
  QLineEdit *findEdit_ = nullptr;
  QTableView *grid_ = nullptr;
  QCheckBox *onlyHanging_ = nullptr;
  QCheckBox *luckTurn_ = nullptr;
  QLineEdit *search_ = nullptr;
  QLabel *count_ = nullptr;
  QProgressBar *progress_ = nullptr;
  QPushButton *cancel_ = nullptr; // stops "경계 명식만" (the box is unticked)
  Service::Book book_ = std::make_shared<const std::vector<BookEntry>>();
  bool loading_ = false;
  bool importing_ = false; // a file of "가져오기" or "내보내기" in hand
  bool loadAgain_ = false;
  int selectAfter_ = -1;
  // "경계 명식만": a flag per row of hangsFor_ (the book they were computed for), and the
  // computation under way.
  Service::Book hangsFor_;
  std::vector<char> hangs_;
  QFutureWatcher<std::vector<char>> hanging_;
  Service::Book hangingBook_;
  bool computing_ = false;
  bool descending_ = false;
  int luckTurnYear_ = 0;
};

} // namespace daon
