// The records store: owns the SQLite connection to the records database and every statement on
// table MyungSik, straight through the SQLite library. Use it from one thread only (the one that
// created it).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ganji/request.hpp"
#include "records/book.hpp"
#include "records/clientsheet.hpp"
#include "records/record.hpp"

struct sqlite3;

namespace daon {

struct ChartRequest;

struct MergeResult {
  int added = 0;
  int skipped = 0;      // equal to a stored row
  int refused = 0;      // may not be stored (rowProblem); never merged
  QStringList problems; // "N번째 행(성명 'X'): why" for the first refused rows
  bool written = true;  // false: a dry run, or held back (all or nothing) by a refused row
};

// A merge that only counts (dryRun: rolled back), or that adds nothing when any row is refused.
struct MergeOptions {
  bool dryRun = false;
  bool allOrNothing = false;
};

// Where the database and the settings live: --data-dir, else $DAON_DATA_DIR, else the working
// folder.
QString resolveDataDir(const QString &commandLineDir);

// A merge stopped by its cancel flag: nothing of it was written.
class MergeCancelled : public RecordsError {
public:
  MergeCancelled()
      : RecordsError(QStringLiteral("불러오기를 취소하였습니다. 아무것도 추가하지 않았습니다.")) {}
};

// A page of the client book: `total` rows match, `rows` are the page's.
struct BookPage {
  std::vector<RecordRow> rows;
  qint64 total = 0;
};

class RecordStore {
public:
  static constexpr const char *kDatabaseFile = "DAON.s3db";
  static constexpr int kProblemsListed = 20; // refused rows named in a MergeResult

  // Whether opening checks the database first (`PRAGMA quick_check`: every page and record
  // readable). The program's own connection does; the worker's, opened for each job after it,
  // need not.
  enum class OpenCheck { Quick, None };
  // Opens (and if need be creates) DATA_DIR/DAON.s3db; throws RecordsError, and
  // DamagedDatabaseError (records/backup.hpp) when the check fails: then nothing was written to
  // it. `sky`: as setSky.
  explicit RecordStore(const QString &dataDir, const Sky &sky = meanSky(),
                       OpenCheck check = OpenCheck::Quick);
  ~RecordStore();
  RecordStore(const RecordStore &) = delete;
  RecordStore &operator=(const RecordStore &) = delete;

  QString dataDir() const { return dataDir_; }
  QString databasePath() const;

  // The save of the chart window: the request's fields as they stand; returns the new SEQ. A
  // request whose row fails rowProblem() is refused with RecordsError.
  qint64 insertRequest(const ChartRequest &request);
  // The same with a memo and tags (kept in a table of their own keyed by SEQ), and a phone and
  // e-mail (a table of their own too), written in the same transaction.
  qint64 insertRequest(const ChartRequest &request, const QString &memo, const QStringList &tags,
                       const std::optional<Contact> &contact = std::nullopt);
  // Edits a saved chart in place: its SEQ, REG_DATE and consultations stay; its fields, place,
  // memo and tags become the request's (its phone and e-mail too when `contact` is given, else
  // they stay), and its revision goes up by one. Throws RecordsError when the row may
  // not be stored or no row has SEQ, and StaleRecordError when `expectedTag` is given and the
  // chart is no longer what it names (saved elsewhere since it was read).
  void updateRequest(qint64 seq, const ChartRequest &request, const QString &memo,
                     const QStringList &tags, const QString &expectedTag = {},
                     const std::optional<Contact> &contact = std::nullopt);
  // The revision of a saved chart: 0 until it is first edited (and for rows other programs add),
  // one more with every save of it.
  qint64 revision(qint64 seq) const;
  // The tag of a saved chart as it stands: "REV-DIGEST", the revision and a digest of the row with
  // its place, memo and tags (so that an edit by a program that knows nothing of revisions changes
  // it too). Nothing when no row has SEQ.
  std::optional<QString> tag(qint64 seq) const;
  static QString tagOf(const RecordRow &row, qint64 revision);
  // The sky the search index is computed under: the one the program charts under (the mean sky
  // unless set). It must outlive the store.
  void setSky(const Sky &sky);
  // One saved chart with its place, memo and tags; nothing when no row has that SEQ.
  std::optional<RecordRow> record(qint64 seq) const;
  RecordRows rows(RecordOrder order = RecordOrder::Name) const;
  // The place and basis saved with a row (a table of their own keyed by SEQ) into a request;
  // false when the row was saved without one.
  bool loadPlace(qint64 seq, ChartRequest &request) const;
  // Every saved place at once, by SEQ (only the place fields of each request are set).
  std::unordered_map<qint64, ChartRequest> places() const;
  std::unordered_map<qint64, RecordPlace> placeRows() const;
  // Every memo and tag list, by SEQ.
  std::unordered_map<qint64, std::pair<QString, QStringList>> notes() const;
  // The phone and e-mail of every saved chart that has one (one SEQ's only when seq >= 0).
  std::unordered_map<qint64, Contact> contacts(qint64 seq = -1) const;
  // The consultations of every saved chart that has some (one SEQ's only when seq >= 0), each
  // person's newest first.
  std::unordered_map<qint64, std::vector<Consultation>> histories(qint64 seq = -1) const;
  // One saved chart's consultations, newest first (by day, those of one day the last added
  // first); none for a SEQ no row has, or one that now holds someone else.
  std::vector<Consultation> history(qint64 seq) const;
  // Adds a consultation held on `day` to a saved chart. Throws RecordsError when no row has SEQ,
  // the entry may not be kept (consultationProblem) or the person has kMaxConsultations already.
  // It leaves the chart's tag as it was: an edit under way is not refused for it.
  void addConsultation(qint64 seq, const QDate &day, const QString &text);
  // The codes of the fields without a MyungSik column, by SEQ (one SEQ's only when seq >= 0).
  std::unordered_map<qint64, QMap<QString, int>> fieldRows(qint64 seq = -1) const;
  // The SEQs whose hour is not known (MyungSikHour, while their BIRTH still holds noon), of every
  // row or of one.
  std::unordered_set<qint64> hourlessRows(qint64 seq = -1) const;
  // The rows with the place, memo, tags and side fields each was saved with (what a record file
  // carries).
  // The rows with the place, memo, tags, side fields, contact and consultations each was saved
  // with (what a record file carries).
  RecordRows rowsWithExtras(RecordOrder order = RecordOrder::Name) const;
  // The client book: every row with what its chart gives the search (pillars, decade start).
  // Brings the search index up to date first.
  std::vector<BookEntry> book(RecordOrder order = RecordOrder::Name);
  // Computes the index rows that are missing or were computed from a row since changed in place
  // (all of them when the chart engine or the sky differ from those it was built under), after
  // removing what stands beside SEQs that now hold someone else; returns how many it computed.
  int ensureIndex();
  // The rows `find` matches (every row when it is empty) whose name begins with `prefix` (ignoring
  // case; any when empty), in the list's order: of those, `limit` rows from `offset` on (all when
  // `limit` < 0), each with its place, memo and tags, and how many match in all. Only the rows
  // that may match are read: the statement looks the words up in the search index and the side
  // tables, so a search of a large book reads its matches, not the book.
  BookPage bookPage(const BookQuery &find, const QString &prefix = {},
                    RecordOrder order = RecordOrder::Name, qint64 offset = 0, qint64 limit = -1);
  qint64 rowCount() const;
  // Deletes the row and everything kept beside it in one transaction; false when no row has that
  // SEQ. With `expectedTag`, refused (StaleRecordError) when the chart was saved since.
  bool deleteRow(qint64 seq, const QString &expectedTag = {});
  // "delete from Myungsik" and everything kept beside the rows; returns the number removed.
  int deleteAll();

  // Adds each row unless a row equal in NAME, BIRTH and every code is already stored (in the table
  // as it stood before) or the row may not be stored (rowProblem(): refused and named). The rows
  // that are added go in one transaction: all of them or, on a database error, none.
  MergeResult merge(const RecordRows &rows, MergeOptions options = {});

  QByteArray exportDocument() const;
  // The same document, built once for each state of the table and shared by every caller until
  // the table changes (through this connection or any other).
  QByteArray sharedExportDocument() const;
  // Writes the whole table to a record file (readable by the owner only); returns the number of
  // rows written. A failed write leaves an existing file as it was.
  int exportToFile(const QString &path) const;
  // Reads a record file and merges it in one transaction; a bad file changes nothing.
  MergeResult importFile(const QString &path);
  // Reads a CSV file of clients (records/clientsheet.hpp) under the store's sky; the rows it
  // gives go to merge. Throws RecordsError for a file that cannot be read or is not CSV of clients.
  SheetImport readSheetFile(const QString &path) const;
  // Writes the book as CSV or an Excel sheet (readable by the owner only; a failed write leaves
  // an existing file as it was), the decades as they run on `today`; returns the rows written.
  int exportSheet(const QString &path, SheetFormat format, const QDate &today) const;

  // A merge under way stops, and rolls back whole, once `*flag` turns true (another thread sets
  // it: the 취소 of an import); it then throws MergeCancelled. Nothing (the default) never stops.
  void setCancel(const std::atomic<bool> *flag);

private:
  struct TableState {
    qint64 otherConnections = -1;
    qint64 thisConnection = -1;
    bool operator==(const TableState &) const = default;
  };
  TableState tableState() const;
  bool indexInStep(const QString &key) const;
  // Fills in the place, memo, tags and side fields of each row.
  void addExtras(std::vector<RecordRow> &rows) const;
  void checkTag(qint64 seq, const QString &expected, const QString &what) const;
  const Sky *sky_ = &meanSky();
  const std::atomic<bool> *cancel_ = nullptr;
  void throwIfCancelled() const;

  QString dataDir_;
  TableState indexChecked_; // the table when the index was last found in step, under:
  QString indexCheckedKey_;
  mutable QByteArray exportCache_;
  mutable TableState exportState_;
  struct Close {
    void operator()(sqlite3 *db) const;
  };
  std::unique_ptr<sqlite3, Close> db_;
};

// A save or delete made from a revision of a chart that is no longer the newest: nothing was
// written; `current` is the chart as it stands.
class StaleRecordError : public RecordsError {
public:
  StaleRecordError(const QString &what, RecordRow current, qint64 revision)
      : RecordsError(what + QStringLiteral(": 이 명식은 다른 곳에서 고쳐졌습니다.")),
        current(std::move(current)), revision(revision) {}
  RecordRow current;
  qint64 revision;
};

// The row that saving a request stores (SEQ and REG_DATE are the database's).
RecordRow recordOfRequest(const ChartRequest &request, const QString &memo = {},
                          const QStringList &tags = {});
// The request a stored row stands for, with its place (the codes as stored; the request
// validation says whether they may be charted).
ChartRequest requestOfRecord(const RecordRow &row);
// A request's place fields as stored, and back.
RecordPlace placeOfRequest(const ChartRequest &request);
void applyPlace(const RecordPlace &place, ChartRequest &request);

// The proposed export name: today's date yyyyMMdd + ".daon".
QString defaultExportName();

} // namespace daon
