#include "records/recordstore.hpp"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <dlfcn.h>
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

std::atomic<int> gConnectionCounter{0};

QVariant text(const QString &s) {
  return s.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
}

[[noreturn]] void fail(const QString &what, const QSqlError &e) {
  throw RecordsError(what + ": " + e.text());
}

void exec(QSqlQuery &q, const QString &what) {
  if (!q.exec()) fail(what, q.lastError());
}

QString nonNull(const QString &s) {
  return s.isNull() ? QStringLiteral("") : s;
}

bool driverUsesOurSqlite(const QSqlDatabase &db);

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

RecordStore::RecordStore(const QString &dataDir)
    : dataDir_(dataDir),
      connectionName_(QStringLiteral("daon-records-%1").arg(++gConnectionCounter)) {
  if (!QDir().mkpath(dataDir_))
    throw RecordsError(QStringLiteral("데이터 폴더를 만들 수 없습니다: %1").arg(dataDir_));
  // People's birth data: a new database is readable by its owner only (SQLite gives its journal
  // the same mode). An existing file keeps the mode its owner chose.
  if (const QByteArray path = QFile::encodeName(databasePath());
      !QFileInfo::exists(databasePath())) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
  db.setDatabaseName(databasePath());
  // Another program may hold a short lock on the same file: wait for it instead of failing.
  db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
  if (!db.open()) {
    const QSqlError e = db.lastError();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
    fail(QStringLiteral("데이터베이스를 열 수 없습니다 (%1)").arg(databasePath()), e);
  }
  QSqlQuery q(db);
  if (!q.exec(QString::fromLatin1(kCreateTable))) {
    const QSqlError e = q.lastError();
    q = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
    fail(QStringLiteral("MyungSik 테이블을 준비할 수 없습니다"), e);
  }
  direct_ = driverUsesOurSqlite(db);
}

void RecordStore::setDirectAccess(bool allowed) {
  direct_ = allowed && driverUsesOurSqlite(QSqlDatabase::database(connectionName_));
}

RecordStore::~RecordStore() {
  {
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(connectionName_);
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
  QSqlQuery q(QSqlDatabase::database(connectionName_));
  q.prepare(QString::fromLatin1(kInsert));
  q.bindValue(QStringLiteral(":name"), nonNull(QString::fromStdString(r.Name)));
  q.bindValue(QStringLiteral(":birth"), nonNull(QString::fromStdString(r.Birth)));
  q.bindValue(QStringLiteral(":yangum"), QString::number(r.Yangum));
  q.bindValue(QStringLiteral(":sex"), QString::number(r.Sex));
  q.bindValue(QStringLiteral(":yaja"), QString::number(r.Yaja));
  q.bindValue(QStringLiteral(":jungjong"), QString::number(r.Jungjong));
  q.bindValue(QStringLiteral(":dosi"), r.Dosi);
  exec(q, QStringLiteral("저장할 수 없습니다"));
  return q.lastInsertId().toLongLong();
}

namespace {

// The list reads every row; straight through SQLite this takes a fifth of the time that the
// generic query interface takes for 100,000 rows.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

bool readRowsDirect(const QSqlDatabase &db, const QString &sql, RecordRows &out) {
  sqlite3 *h = sqliteHandle(db);
  if (!h) return false;
  sqlite3_stmt *stmt = nullptr;
  const QByteArray utf8 = sql.toUtf8();
  if (sqlite3_prepare_v2(h, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr) !=
      SQLITE_OK)
    return false;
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
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) {
    out.clear();
    return false;
  }
  return true;
}

sqlite3 *sqliteHandle(const QSqlDatabase &db) {
  const QVariant handle = db.driver()->handle();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3 *const *>(handle.data());
}

// The direct paths call this program's SQLite on the handle of Qt's driver. That is sound only
// when the driver uses the very same library: Debian's Qt links the system libsqlite3, a Qt that
// bundles its own copy does not. The driver's module is found from its virtual table; asked for
// an SQLite function, it must answer with ours.
bool driverUsesOurSqlite(const QSqlDatabase &db) {
  const QSqlDriver *driver = db.driver();
  if (!driver) return false;
  Dl_info info{};
  const void *vtable = *reinterpret_cast<const void *const *>(driver);
  if (!dladdr(vtable, &info) || !info.dli_fname) return false;
  void *module = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (!module) return false;
  const void *theirs = dlsym(module, "sqlite3_prepare_v2");
  dlclose(module);
  return theirs == reinterpret_cast<const void *>(&sqlite3_prepare_v2);
}

// Stages the rows to merge; straight through SQLite, 100,000 rows take a fraction of a second.
// false when the direct path is not available (the caller then uses the generic one); throws on
// a database error.
bool insertStagedDirect(const QSqlDatabase &db, const RecordRows &rows) {
  sqlite3 *h = sqliteHandle(db);
  if (!h) return false;
  sqlite3_stmt *stmt = nullptr;
  if (sqlite3_prepare_v2(h, "insert into rMyungSik values (?,?,?,?,?,?,?,?)", -1, &stmt, nullptr) !=
      SQLITE_OK)
    return false;
  auto bindText = [stmt](int i, const QString &v) {
    if (v.isNull()) return sqlite3_bind_null(stmt, i);
    const QByteArray u = v.toUtf8();
    return sqlite3_bind_text(stmt, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
  };
  for (const RecordRow &r : rows) {
    sqlite3_reset(stmt);
    bindText(1, r.NAME);
    bindText(2, r.BIRTH);
    bindText(3, r.YANGUM);
    bindText(4, r.SEX);
    bindText(5, r.YAJA);
    bindText(6, r.JUNGJONG);
    if (r.DOSI.isValid() && !r.DOSI.isNull())
      sqlite3_bind_int(stmt, 7, r.DOSI.toInt());
    else
      sqlite3_bind_null(stmt, 7);
    bindText(8, r.REG_DATE);
    if (sqlite3_step(stmt) != SQLITE_DONE) {
      const QString error = QString::fromUtf8(sqlite3_errmsg(h));
      sqlite3_finalize(stmt);
      throw RecordsError(QStringLiteral("병합할 수 없습니다: ") + error);
    }
  }
  sqlite3_finalize(stmt);
  return true;
}

} // namespace

RecordRows RecordStore::rows(RecordOrder order) const {
  const QSqlDatabase db = QSqlDatabase::database(connectionName_);
  const QString sql = QStringLiteral("%1 order by %2, SEQ").arg(kSelectColumns, orderColumn(order));
  if (RecordRows direct; direct_ && readRowsDirect(db, sql, direct)) return direct;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec(sql)) fail(QStringLiteral("목록을 읽을 수 없습니다"), q.lastError());
  RecordRows out;
  // A NULL text stays a null QString, so that it is written back as NULL.
  auto text = [&q](int i) {
    const QVariant v = q.value(i);
    return v.isNull() ? QString() : v.toString();
  };
  while (q.next()) {
    RecordRow r;
    r.NAME = text(0);
    r.BIRTH = text(1);
    r.SEQ = q.value(2).toLongLong();
    r.YANGUM = text(3);
    r.SEX = text(4);
    r.YAJA = text(5);
    r.JUNGJONG = text(6);
    const QVariant dosi = q.value(7);
    if (!dosi.isNull()) r.DOSI = dosi.toInt();
    r.REG_DATE = text(8);
    out.push_back(std::move(r));
  }
  return out;
}

qint64 RecordStore::rowCount() const {
  QSqlQuery q(QSqlDatabase::database(connectionName_));
  if (!q.exec(QStringLiteral("select count(*) from MyungSik")) || !q.next())
    fail(QStringLiteral("목록을 읽을 수 없습니다"), q.lastError());
  return q.value(0).toLongLong();
}

bool RecordStore::deleteRow(qint64 seq) {
  QSqlQuery q(QSqlDatabase::database(connectionName_));
  q.prepare(QStringLiteral("delete from MyungSik where SEQ = :seq"));
  q.bindValue(QStringLiteral(":seq"), seq);
  exec(q, QStringLiteral("삭제할 수 없습니다"));
  return q.numRowsAffected() > 0;
}

int RecordStore::deleteAll() {
  QSqlQuery q(QSqlDatabase::database(connectionName_));
  if (!q.exec(QStringLiteral("delete from Myungsik")))
    fail(QStringLiteral("삭제할 수 없습니다"), q.lastError());
  return q.numRowsAffected();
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
  const RecordRows &rows = accepted;
  QSqlDatabase db = QSqlDatabase::database(connectionName_);
  if (!db.transaction()) fail(QStringLiteral("병합을 시작할 수 없습니다"), db.lastError());
  try {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS rMyungSik (NAME text, BIRTH text, "
                               "YANGUM text, SEX text, YAJA text, JUNGJONG text, DOSI integer, "
                               "REG_DATE text)")) ||
        !q.exec(QStringLiteral("delete from rMyungSik")))
      fail(QStringLiteral("병합할 수 없습니다"), q.lastError());
    if (!direct_ || !insertStagedDirect(db, rows)) {
      QSqlQuery ins(db);
      ins.prepare(QStringLiteral("insert into rMyungSik values (?,?,?,?,?,?,?,?)"));
      for (const RecordRow &r : rows) {
        ins.bindValue(0, text(r.NAME));
        ins.bindValue(1, text(r.BIRTH));
        ins.bindValue(2, text(r.YANGUM));
        ins.bindValue(3, text(r.SEX));
        ins.bindValue(4, text(r.YAJA));
        ins.bindValue(5, text(r.JUNGJONG));
        ins.bindValue(6, r.DOSI.isValid() ? r.DOSI : QVariant(QMetaType::fromType<int>()));
        ins.bindValue(7, text(r.REG_DATE));
        exec(ins, QStringLiteral("병합할 수 없습니다"));
      }
    }
    QSqlQuery m(db);
    static const QString merge = mergeStatement();
    if (!m.exec(merge)) fail(QStringLiteral("병합할 수 없습니다"), m.lastError());
    result.added = m.numRowsAffected();
    result.skipped = static_cast<int>(rows.size()) - result.added;
    if (!q.exec(QStringLiteral("delete from rMyungSik")))
      fail(QStringLiteral("병합할 수 없습니다"), q.lastError());
    if (!db.commit()) fail(QStringLiteral("병합할 수 없습니다"), db.lastError());
  } catch (...) {
    db.rollback();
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
  QSqlQuery q(QSqlDatabase::database(connectionName_));
  TableState s;
  if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next())
    fail(QStringLiteral("목록을 읽을 수 없습니다"), q.lastError());
  s.otherConnections = q.value(0).toLongLong();
  if (!q.exec(QStringLiteral("select total_changes()")) || !q.next())
    fail(QStringLiteral("목록을 읽을 수 없습니다"), q.lastError());
  s.thisConnection = q.value(0).toLongLong();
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
