#include "records/recordstore.hpp"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "ganji/request.hpp"
#include "records/recordfile.hpp"
#include "records/safefile.hpp"

namespace daon {
namespace {

constexpr const char *kCreateTable =
    "CREATE TABLE IF NOT EXISTS MyungSik ("
    "NAME nvarchar(20), BIRTH char(12), SEQ integer PRIMARY KEY AUTOINCREMENT, "
    "YANGUM char(1), SEX char(1), YAJA char(1), JUNGJONG char(1), DOSI smallint, "
    "REG_DATE datetime DEFAULT (datetime('now', 'localtime')))";

// The place and basis of a saved chart, in a table of their own keyed by SEQ: the MyungSik table
// is shared with other installations and keeps its columns. SEQ is never reused (AUTOINCREMENT),
// so a row left behind by a program that does not know this table is never taken for another.
constexpr const char *kCreatePlaceTable =
    "CREATE TABLE IF NOT EXISTS MyungSikPlace (SEQ integer PRIMARY KEY, PLACE text, ZONE text, "
    "LONGITUDE real, LATITUDE real, BASIS integer, FOLD integer)";

constexpr const char *kInsert = "Insert into MyungSik (name,birth,yangum,sex,yaja,jungjong,dosi) "
                                "values (:name,:birth,:yangum,:sex,:yaja,:jungjong,:dosi)";

constexpr const char *kSelectColumns =
    "select NAME,BIRTH,SEQ,YANGUM,SEX,YAJA,JUNGJONG,DOSI,REG_DATE from MyungSik";

// The merge: a row is added unless a row equal to it in every stored column but SEQ and REG_DATE
// is already in the table as it stood before the statement; so re-importing a backup adds
// nothing, and another person of the same name is kept. The columns are compared as one key,
// each value written with its length (NULL as "-"), so that the test is exact and SQLite looks
// the keys up in an index it builds once for the statement.
QString mergeStatement() {
  QStringList parts;
  for (const char *c : {"NAME", "BIRTH", "YANGUM", "SEX", "YAJA", "JUNGJONG", "DOSI"})
    parts << QStringLiteral("coalesce(length(%1) || ':' || %1, '-')").arg(QLatin1String(c));
  const QString key = parts.join(QStringLiteral(" || "));
  return QStringLiteral("INSERT INTO MyungSik (NAME,BIRTH,YANGUM,SEX,YAJA,JUNGJONG,DOSI,REG_DATE) "
                        "select NAME,BIRTH,YANGUM,SEX,YAJA,JUNGJONG,DOSI,REG_DATE from rMyungSik "
                        "WHERE %1 NOT IN (select %1 from MyungSik)")
      .arg(key);
}

QString nonNull(const QString &s) {
  return s.isNull() ? QStringLiteral("") : s;
}

// A prepared statement, finalized when it goes.
class Statement {
public:
  Statement(sqlite3 *db, const QString &sql, const QString &what) : db_(db) {
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, nullptr) !=
        SQLITE_OK)
      fail(what);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  sqlite3_stmt *get() const { return stmt_; }
  // A text parameter (1-based); a null QString binds NULL.
  void bind(int i, const QString &v) {
    if (v.isNull()) {
      sqlite3_bind_null(stmt_, i);
      return;
    }
    const QByteArray u = v.toUtf8();
    sqlite3_bind_text(stmt_, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
  }
  void bind(int i, qint64 v) { sqlite3_bind_int64(stmt_, i, v); }
  void bindNull(int i) { sqlite3_bind_null(stmt_, i); }
  // One step of a statement that returns no row; throws with `what` on an error.
  void run(const QString &what) {
    if (sqlite3_step(stmt_) != SQLITE_DONE) fail(what);
    sqlite3_reset(stmt_);
  }
  [[noreturn]] void fail(const QString &what) const {
    throw RecordsError(what + ": " + QString::fromUtf8(sqlite3_errmsg(db_)));
  }

private:
  sqlite3 *db_;
  sqlite3_stmt *stmt_ = nullptr;
};

// A row's six texts and its region into parameters 1..7 (NULL kept NULL).
void bindRow(Statement &q, const RecordRow &r) {
  q.bind(1, r.NAME);
  q.bind(2, r.BIRTH);
  q.bind(3, r.YANGUM);
  q.bind(4, r.SEX);
  q.bind(5, r.YAJA);
  q.bind(6, r.JUNGJONG);
  if (r.DOSI.isValid() && !r.DOSI.isNull())
    q.bind(7, static_cast<qint64>(r.DOSI.toInt()));
  else
    q.bindNull(7);
}

void execute(sqlite3 *db, const QString &sql, const QString &what) {
  Statement(db, sql, what).run(what);
}

qint64 integerOf(sqlite3 *db, const QString &sql, const QString &what) {
  Statement q(db, sql, what);
  if (sqlite3_step(q.get()) != SQLITE_ROW) q.fail(what);
  return sqlite3_column_int64(q.get(), 0);
}

} // namespace

QString resolveDataDir(const QString &commandLineDir) {
  if (!commandLineDir.isEmpty()) return commandLineDir;
  const QString env = qEnvironmentVariable("DAON_DATA_DIR");
  if (!env.isEmpty()) return env;
  return QDir::currentPath();
}

QString defaultExportName() {
  return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".daon");
}

RecordStore::RecordStore(const QString &dataDir) : dataDir_(dataDir) {
  if (!QDir().mkpath(dataDir_))
    throw RecordsError(QStringLiteral("데이터 폴더를 만들 수 없습니다: %1").arg(dataDir_));
  // People's birth data: a new database is readable by its owner only (SQLite gives its journal
  // the same mode). An existing file keeps the mode its owner chose.
  if (const QByteArray path = QFile::encodeName(databasePath());
      !QFileInfo::exists(databasePath())) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  sqlite3 *db = nullptr;
  const int rc = sqlite3_open_v2(QFile::encodeName(databasePath()).constData(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  db_.reset(db); // closed on every way out, even when the open failed
  if (rc != SQLITE_OK)
    throw RecordsError(QStringLiteral("데이터베이스를 열 수 없습니다 (%1): %2")
                           .arg(databasePath(), QString::fromUtf8(sqlite3_errmsg(db))));
  // Another program may hold a short lock on the same file: wait for it instead of failing.
  sqlite3_busy_timeout(db, 5000);
  execute(db, QString::fromLatin1(kCreateTable),
          QStringLiteral("MyungSik 테이블을 준비할 수 없습니다"));
  execute(db, QString::fromLatin1(kCreatePlaceTable),
          QStringLiteral("MyungSikPlace 테이블을 준비할 수 없습니다"));
}

RecordStore::~RecordStore() = default;

void RecordStore::Close::operator()(sqlite3 *db) const {
  sqlite3_close_v2(db);
}

QString RecordStore::databasePath() const {
  return QDir(dataDir_).filePath(QString::fromLatin1(kDatabaseFile));
}

RecordRow recordOfRequest(const ChartRequest &r) {
  RecordRow row;
  row.NAME = nonNull(QString::fromStdString(r.Name));
  row.BIRTH = nonNull(QString::fromStdString(r.Birth));
  row.YANGUM = QString::number(r.Yangum);
  row.SEX = QString::number(r.Sex);
  row.YAJA = QString::number(r.Yaja);
  row.JUNGJONG = QString::number(r.Jungjong);
  row.DOSI = r.Dosi;
  return row;
}

qint64 RecordStore::insertRequest(const ChartRequest &r) {
  if (const QString problem = rowProblem(recordOfRequest(r)); !problem.isEmpty())
    throw RecordsError(QStringLiteral("저장할 수 없습니다: ") + problem);
  const RecordRow row = recordOfRequest(r);
  const QString what = QStringLiteral("저장할 수 없습니다");
  sqlite3 *db = db_.get();
  // The row and its place together, or neither.
  execute(db, QStringLiteral("BEGIN"), what);
  try {
    Statement q(db, QString::fromLatin1(kInsert), what);
    bindRow(q, row);
    q.run(what);
    const qint64 seq = sqlite3_last_insert_rowid(db);
    if (r.placed()) {
      Statement p(db, QStringLiteral("insert into MyungSikPlace values (?,?,?,?,?,?,?)"), what);
      p.bind(1, seq);
      p.bind(2, QString::fromStdString(r.Place));
      p.bind(3, QString::fromStdString(r.Zone));
      auto real = [&](int i, const std::optional<double> &v) {
        if (v)
          sqlite3_bind_double(p.get(), i, *v);
        else
          p.bindNull(i);
      };
      real(4, r.Longitude);
      real(5, r.Latitude);
      p.bind(6, static_cast<qint64>(r.Basis));
      p.bind(7, static_cast<qint64>(r.ClockFold));
      p.run(what);
    }
    execute(db, QStringLiteral("COMMIT"), what);
    return seq;
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

namespace {

// The place fields of a request from a row of MyungSikPlace (PLACE, ZONE, LONGITUDE, LATITUDE,
// BASIS, FOLD from column `first` on).
void readPlace(sqlite3_stmt *st, int first, ChartRequest &r) {
  auto text = [st](int i) {
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
    return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(st, i))) : std::string();
  };
  auto real = [st](int i) -> std::optional<double> {
    if (sqlite3_column_type(st, i) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_double(st, i);
  };
  r.Place = text(first);
  r.Zone = text(first + 1);
  r.Longitude = real(first + 2);
  r.Latitude = real(first + 3);
  const int basis = sqlite3_column_int(st, first + 4);
  r.Basis = basis >= 0 && basis <= 2 ? static_cast<TimeBasis>(basis) : TimeBasis::Standard;
  r.ClockFold = sqlite3_column_int(st, first + 5) == 1 ? Fold::Later : Fold::Earlier;
}

} // namespace

bool RecordStore::loadPlace(qint64 seq, ChartRequest &r) const {
  const QString what = QStringLiteral("출생지를 읽을 수 없습니다");
  Statement q(db_.get(),
              QStringLiteral("select PLACE, ZONE, LONGITUDE, LATITUDE, BASIS, FOLD from "
                             "MyungSikPlace where SEQ = ?"),
              what);
  q.bind(1, seq);
  const int rc = sqlite3_step(q.get());
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) q.fail(what);
  readPlace(q.get(), 0, r);
  return true;
}

std::unordered_map<qint64, ChartRequest> RecordStore::places() const {
  const QString what = QStringLiteral("출생지를 읽을 수 없습니다");
  Statement q(db_.get(),
              QStringLiteral("select SEQ, PLACE, ZONE, LONGITUDE, LATITUDE, BASIS, FOLD from "
                             "MyungSikPlace"),
              what);
  std::unordered_map<qint64, ChartRequest> out;
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
    readPlace(q.get(), 1, out[sqlite3_column_int64(q.get(), 0)]);
  if (rc != SQLITE_DONE) q.fail(what);
  return out;
}

RecordRows RecordStore::rows(RecordOrder order) const {
  const QString sql = QStringLiteral("%1 order by %2, SEQ").arg(kSelectColumns, orderColumn(order));
  const QString what = QStringLiteral("목록을 읽을 수 없습니다");
  Statement q(db_.get(), sql, what);
  sqlite3_stmt *stmt = q.get();
  // A NULL text stays a null QString, so that it is written back as NULL.
  auto text = [stmt](int i) {
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL) return QString();
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
    return QString::fromUtf8(p, sqlite3_column_bytes(stmt, i));
  };
  // The one-character codes share a few strings instead of allocating 400,000 of them.
  const QString digits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  auto code = [&](int i) {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
    if (p && sqlite3_column_bytes(stmt, i) == 1 && p[0] >= '0' && p[0] <= '9')
      return digits[p[0] - '0'];
    return text(i);
  };
  RecordRows out;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    RecordRow r;
    r.NAME = text(0);
    r.BIRTH = text(1);
    r.SEQ = sqlite3_column_int64(stmt, 2);
    r.YANGUM = code(3);
    r.SEX = code(4);
    r.YAJA = code(5);
    r.JUNGJONG = code(6);
    if (sqlite3_column_type(stmt, 7) != SQLITE_NULL) r.DOSI = sqlite3_column_int(stmt, 7);
    r.REG_DATE = text(8);
    out.push_back(std::move(r));
  }
  if (rc != SQLITE_DONE) q.fail(what);
  return out;
}

qint64 RecordStore::rowCount() const {
  return integerOf(db_.get(), QStringLiteral("select count(*) from MyungSik"),
                   QStringLiteral("목록을 읽을 수 없습니다"));
}

bool RecordStore::deleteRow(qint64 seq) {
  const QString what = QStringLiteral("삭제할 수 없습니다");
  Statement q(db_.get(), QStringLiteral("delete from MyungSik where SEQ = ?"), what);
  q.bind(1, seq);
  q.run(what);
  const bool deleted = sqlite3_changes(db_.get()) > 0;
  Statement place(db_.get(), QStringLiteral("delete from MyungSikPlace where SEQ = ?"), what);
  place.bind(1, seq);
  place.run(what);
  return deleted;
}

int RecordStore::deleteAll() {
  const QString what = QStringLiteral("삭제할 수 없습니다");
  execute(db_.get(), QStringLiteral("delete from Myungsik"), what);
  const int deleted = sqlite3_changes(db_.get());
  execute(db_.get(), QStringLiteral("delete from MyungSikPlace"), what);
  return deleted;
}

MergeResult RecordStore::merge(const RecordRows &given) {
  MergeResult result;
  RecordRows accepted;
  accepted.reserve(given.size());
  for (size_t i = 0; i < given.size(); ++i) {
    const QString problem = rowProblem(given[i]);
    if (problem.isEmpty()) {
      accepted.push_back(given[i]);
      continue;
    }
    ++result.refused;
    if (result.problems.size() < kProblemsListed)
      result.problems << QStringLiteral("%1번째 행(성명 '%2'): %3")
                             .arg(i + 1)
                             .arg(given[i].NAME.left(kMaxNameLength), problem);
  }
  sqlite3 *db = db_.get();
  const QString what = QStringLiteral("병합할 수 없습니다");
  execute(db, QStringLiteral("BEGIN"), QStringLiteral("병합을 시작할 수 없습니다"));
  try {
    execute(db,
            QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS rMyungSik (NAME text, BIRTH text, "
                           "YANGUM text, SEX text, YAJA text, JUNGJONG text, DOSI integer, "
                           "REG_DATE text)"),
            what);
    execute(db, QStringLiteral("delete from rMyungSik"), what);
    {
      Statement ins(db, QStringLiteral("insert into rMyungSik values (?,?,?,?,?,?,?,?)"), what);
      for (const RecordRow &r : accepted) {
        bindRow(ins, r);
        ins.bind(8, r.REG_DATE);
        ins.run(what);
      }
    }
    static const QString merge = mergeStatement();
    execute(db, merge, what);
    result.added = sqlite3_changes(db);
    result.skipped = static_cast<int>(accepted.size()) - result.added;
    execute(db, QStringLiteral("delete from rMyungSik"), what);
    execute(db, QStringLiteral("COMMIT"), what);
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  return result;
}

QByteArray RecordStore::exportDocument() const {
  return writeRecordDocument(rows(RecordOrder::Name));
}

QByteArray RecordStore::sharedExportDocument() const {
  const TableState state = tableState();
  if (!exportCache_.isNull() && state == exportState_) return exportCache_;
  exportCache_ = QByteArray(); // the old one goes before the new one is built
  exportCache_ = exportDocument();
  exportState_ = state;
  return exportCache_;
}

RecordStore::TableState RecordStore::tableState() const {
  TableState s;
  s.otherConnections = integerOf(db_.get(), QStringLiteral("PRAGMA data_version"),
                                 QStringLiteral("목록을 읽을 수 없습니다"));
  s.thisConnection = sqlite3_total_changes64(db_.get());
  return s;
}

int RecordStore::exportToFile(const QString &path) const {
  const RecordRows all = rows(RecordOrder::Name);
  writeFileSafely(path, writeRecordDocument(all));
  return static_cast<int>(all.size());
}

MergeResult RecordStore::importFile(const QString &path) {
  if (!QFileInfo::exists(path)) throw RecordsError(QStringLiteral("파일이 존재하지 않습니다."));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw RecordsError(QStringLiteral("%1: %2").arg(path, f.errorString()));
  return merge(readRecordDocument(f.readAll(), path));
}

} // namespace daon
