#include "records/recordstore.hpp"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "files/safefile.hpp"
#include "ganji/request.hpp"
#include "records/backup.hpp"
#include "records/book.hpp"
#include "records/engine_digest.hpp"
#include "records/recordfile.hpp"

namespace daon {
namespace {

constexpr const char *kCreateTable =
    "CREATE TABLE IF NOT EXISTS MyungSik ("
    "NAME nvarchar(20), BIRTH char(12), SEQ integer PRIMARY KEY AUTOINCREMENT, "
    "YANGUM char(1), SEX char(1), YAJA char(1), JUNGJONG char(1), DOSI smallint, "
    "REG_DATE datetime DEFAULT (datetime('now', 'localtime')))";

// The place and basis of a saved chart, in a table of their own keyed by SEQ: the MyungSik table
// is shared with other installations and keeps its columns. A column per entry of kPlaceFields,
// of its kind's type; a table made before an entry existed gains its column when opened.
QString latin(std::string_view s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QString placeColumnType(const PlaceFieldInfo &f) {
  switch (f.kind) {
  case ValueKind::Text:
    return QStringLiteral("text");
  case ValueKind::Number:
    return QStringLiteral("real");
  case ValueKind::Choice:
    break;
  }
  return QStringLiteral("integer");
}

QString createPlaceTable() {
  QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS MyungSikPlace (SEQ integer PRIMARY KEY");
  for (const PlaceFieldInfo &f : kPlaceFields)
    sql += QStringLiteral(", %1 %2").arg(latin(f.column), placeColumnType(f));
  return sql + QLatin1Char(')');
}

// "t.PLACE, t.ZONE, …": the place columns in table order, with the alias `t`.
QString placeColumns(const QString &prefix) {
  QStringList columns;
  for (const PlaceFieldInfo &f : kPlaceFields) columns << prefix + latin(f.column);
  return columns.join(QStringLiteral(", "));
}

// The memo and tags of a saved chart, keyed by SEQ like the place (TAGS: the tags joined by a
// blank, which no tag holds).
constexpr const char *kCreateNoteTable =
    "CREATE TABLE IF NOT EXISTS MyungSikNote (SEQ integer PRIMARY KEY, MEMO text, TAGS text)";
// The revision of a saved chart and the row as 다온 last wrote or indexed it. The programs that
// share MyungSik may have made it without AUTOINCREMENT, so a SEQ can come back for another
// person after a delete: what stands beside a row (place, memo, tags, index) belongs to the
// person recorded here, and is shown only while the row at that SEQ is still that person (see
// kSamePerson); a row whose columns differ from these was changed in place and is indexed again.
constexpr const char *kCreateRevisionTable =
    "CREATE TABLE IF NOT EXISTS MyungSikRevision (SEQ integer PRIMARY KEY, REV integer NOT NULL "
    "DEFAULT 0, NAME text, BIRTH text, YANGUM text, SEX text, YAJA text, JUNGJONG text, DOSI "
    "integer, REG_DATE text)";

// Whether the MyungSik row `m` is the person the revision row `r` was written for. A row's
// REG_DATE is set when it is added and kept by every edit, so where both have one it names the
// person: a name or birth corrected in place by another program keeps its memo, a SEQ given to
// someone added later does not. A table made without REG_DATE's default leaves it empty: then
// the name and birth must be the same.
#define DAON_SAME_PERSON                                                                           \
  "(case when r.REG_DATE is not null and m.REG_DATE is not null then r.REG_DATE = m.REG_DATE "     \
  "else r.NAME is m.NAME and r.BIRTH is m.BIRTH end)"
// What the book searches by, computed from each row's chart: the four pillars and the start of
// the decades. Rebuilt whole when the key it was built under (MyungSikIndexInfo: the chart
// engine's digest and the sky) differs, and filled in for rows another program added or changed.
constexpr const char *kCreateIndexTable =
    "CREATE TABLE IF NOT EXISTS MyungSikIndex (SEQ integer PRIMARY KEY, HOUR integer, DAY "
    "integer, MONTH integer, YEAR integer, LUCKDATE text, LUCKYEAR integer)";
constexpr const char *kCreateIndexInfoTable =
    "CREATE TABLE IF NOT EXISTS MyungSikIndexInfo (NAME text PRIMARY KEY, VALUE text)";

// The codes of the request fields the shared table has no column for: one row per saved chart
// and field, FIELD the field's key in the request field table ("age").
constexpr const char *kCreateFieldTable =
    "CREATE TABLE IF NOT EXISTS MyungSikField (SEQ integer NOT NULL, FIELD text NOT NULL, CODE "
    "integer, PRIMARY KEY (SEQ, FIELD))";

// A birth whose hour is not known: one row per such chart (its BIRTH holds noon, which is what
// the other installations that share MyungSik show). No row: the hour is as BIRTH says.
constexpr const char *kCreateHourTable =
    "CREATE TABLE IF NOT EXISTS MyungSikHour (SEQ integer PRIMARY KEY, KNOWN integer NOT NULL "
    "DEFAULT 0)";

// How to reach a client, keyed by SEQ like the note (an empty text for none).
constexpr const char *kCreateContactTable =
    "CREATE TABLE IF NOT EXISTS MyungSikContact (SEQ integer PRIMARY KEY, PHONE text, EMAIL text)";
// The consultations held with a client, any number per SEQ: DAY "yyyy-MM-dd"; ID orders those of
// one day as they were added.
constexpr const char *kCreateHistoryTable =
    "CREATE TABLE IF NOT EXISTS MyungSikHistory (ID integer PRIMARY KEY AUTOINCREMENT, SEQ "
    "integer NOT NULL, DAY text NOT NULL, TEXT text NOT NULL)";
constexpr const char *kCreateHistoryIndex =
    "CREATE INDEX IF NOT EXISTS MyungSikHistorySeq ON MyungSikHistory (SEQ)";

// The tables that hold what stands beside a row, keyed by its SEQ.
constexpr const char *kBesideTables[] = {"MyungSikPlace", "MyungSikNote",    "MyungSikField",
                                         "MyungSikHour",  "MyungSikContact", "MyungSikHistory",
                                         "MyungSikIndex", "MyungSikRevision"};

// A side row of table alias `t` counts only while the row at its SEQ is the person it was
// written for (or, for one written before the revision table bound it, while that row exists).
constexpr const char *kBoundJoin =
    " join MyungSik m on m.SEQ = t.SEQ left join MyungSikRevision r on r.SEQ = t.SEQ where "
    "(r.SEQ is null or " DAON_SAME_PERSON ")";

// The contact and the consultations are written with their revision row, always: one without
// it was left by a program that deleted the row knowing nothing of them, and counts for no one.
constexpr const char *kStrictJoin = " join MyungSik m on m.SEQ = t.SEQ join MyungSikRevision r on "
                                    "r.SEQ = t.SEQ where " DAON_SAME_PERSON;

// A MyungSikHour row (alias `t`, its MyungSik row `m`) says the hour is unknown only while BIRTH
// still holds noon: a row another program has given an hour since is read with it.
constexpr const char *kHourUnknown = " and t.KNOWN = 0 and substr(m.BIRTH, 9) = '1200'";

constexpr const char *kInsert = "Insert into MyungSik (name,birth,yangum,sex,yaja,jungjong,dosi) "
                                "values (:name,:birth,:yangum,:sex,:yaja,:jungjong,:dosi)";

constexpr const char *kSelectColumns =
    "select NAME,BIRTH,SEQ,YANGUM,SEX,YAJA,JUNGJONG,DOSI,REG_DATE from MyungSik";

// The merge: a row is added unless a row equal to it in every stored column but SEQ and REG_DATE
// is already in the table as it stood before the statement; so re-importing a backup adds
// nothing, and another person of the same name is kept. The columns are compared as one key,
// each value written with its length (NULL as "-"), so that the test is exact and SQLite looks
// the keys up in an index it builds once for the statement.
QString mergeKey() {
  QStringList parts;
  for (const char *c : {"NAME", "BIRTH", "YANGUM", "SEX", "YAJA", "JUNGJONG", "DOSI"})
    parts << QStringLiteral("coalesce(length(%1) || ':' || %1, '-')").arg(QLatin1String(c));
  return parts.join(QStringLiteral(" || "));
}

QString mergeStatement() {
  return QStringLiteral("INSERT INTO MyungSik (NAME,BIRTH,YANGUM,SEX,YAJA,JUNGJONG,DOSI,REG_DATE) "
                        "select NAME,BIRTH,YANGUM,SEX,YAJA,JUNGJONG,DOSI,REG_DATE from rMyungSik "
                        "WHERE %1 NOT IN (select %1 from MyungSik) ORDER BY IDX")
      .arg(mergeKey());
}

// The positions in the file of the rows the merge will add, in the order they get their SEQs.
QString mergedRowsStatement() {
  return QStringLiteral("select IDX from rMyungSik WHERE %1 NOT IN (select %1 from MyungSik) "
                        "ORDER BY IDX")
      .arg(mergeKey());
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

// A transaction that rolls back unless committed, so that a write of several tables is whole or
// absent whatever throws on the way (a full disk at COMMIT too). It takes the write lock as it
// begins: a transaction that read first and then wrote would fail at once, without the busy wait,
// while another connection (the worker's import or push, another program) was writing.
class Transaction {
public:
  Transaction(sqlite3 *db, const QString &what) : db_(db) {
    execute(db, QStringLiteral("BEGIN IMMEDIATE"), what);
  }
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;
  ~Transaction() {
    if (db_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void commit(const QString &what) {
    execute(db_, QStringLiteral("COMMIT"), what);
    db_ = nullptr;
  }

private:
  sqlite3 *db_;
};

qint64 integerOf(sqlite3 *db, const QString &sql, const QString &what) {
  Statement q(db, sql, what);
  if (sqlite3_step(q.get()) != SQLITE_ROW) q.fail(what);
  return sqlite3_column_int64(q.get(), 0);
}

void dropStrays(sqlite3 *db, const QString &what);

// A MyungSikPlace made before a field of the place group existed gains its column (empty in the
// rows it holds, which read as the field's default).
void addMissingPlaceColumns(sqlite3 *db) {
  const QString what = QStringLiteral("MyungSikPlace 테이블을 준비할 수 없습니다");
  for (const PlaceFieldInfo &f : kPlaceFields) {
    Statement q(db,
                QStringLiteral("select count(*) from pragma_table_info('MyungSikPlace') where "
                               "name = ?"),
                what);
    q.bind(1, latin(f.column));
    if (sqlite3_step(q.get()) != SQLITE_ROW) q.fail(what);
    if (sqlite3_column_int64(q.get(), 0) == 0)
      execute(db,
              QStringLiteral("ALTER TABLE MyungSikPlace ADD COLUMN %1 %2")
                  .arg(latin(f.column), placeColumnType(f)),
              what);
  }
}

// Column i of the current row as text (a NULL as an empty, null QString).
QString columnText(sqlite3_stmt *st, int i) {
  const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
  return t ? QString::fromUtf8(t, sqlite3_column_bytes(st, i)) : QString();
}

QString textOf(sqlite3_value *v) {
  const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
  return t ? QString::fromUtf8(t, sqlite3_value_bytes(v)) : QString();
}

// The search's comparisons as SQL functions of the connection, with Qt's case folding (SQLite's
// lower() folds ASCII only), so that a statement narrows the rows exactly as BookQuery compares:
// daon_contains(TEXT, PART), daon_starts(TEXT, PREFIX), daon_tag(TAGS, TAG).
void registerSearchFunctions(sqlite3 *db) {
  constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function_v2(
      db, "daon_contains", 2, flags, nullptr,
      [](sqlite3_context *c, int, sqlite3_value **v) {
        sqlite3_result_int(c, textOf(v[0]).contains(textOf(v[1]), Qt::CaseInsensitive));
      },
      nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(
      db, "daon_starts", 2, flags, nullptr,
      [](sqlite3_context *c, int, sqlite3_value **v) {
        sqlite3_result_int(c, textOf(v[0]).startsWith(textOf(v[1]), Qt::CaseInsensitive));
      },
      nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(
      db, "daon_tag", 2, flags, nullptr,
      [](sqlite3_context *c, int, sqlite3_value **v) {
        const QString tag = textOf(v[1]);
        bool found = false;
        for (const QString &t : textOf(v[0]).split(QChar(' '), Qt::SkipEmptyParts))
          found = found || t.compare(tag, Qt::CaseInsensitive) == 0;
        sqlite3_result_int(c, found);
      },
      nullptr, nullptr, nullptr);
  // daon_phone(PHONE, DIGITS): the phone number holds those digits, blanks and hyphens aside.
  sqlite3_create_function_v2(
      db, "daon_phone", 2, flags, nullptr,
      [](sqlite3_context *c, int, sqlite3_value **v) {
        sqlite3_result_int(c, phoneDigits(textOf(v[0])).contains(textOf(v[1])));
      },
      nullptr, nullptr, nullptr);
}

} // namespace

namespace {

// One row of kSelectColumns. A NULL text stays a null QString, so that it is written back as
// NULL; the one-character codes share a few strings instead of allocating 400,000 of them.
// Reads rows of kSelectColumns one after another.
class RowReader {
public:
  void read(sqlite3_stmt *stmt, RecordRow &r);

private:
  QByteArray lastRegBytes_;
  QString lastRegText_;
};

void RowReader::read(sqlite3_stmt *stmt, RecordRow &r) {
  auto text = [stmt](int i) {
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL) return QString();
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
    return QString::fromUtf8(p, sqlite3_column_bytes(stmt, i));
  };
  static const QString digits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  auto code = [&](int i) {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
    if (p && sqlite3_column_bytes(stmt, i) == 1 && p[0] >= '0' && p[0] <= '9')
      return digits[p[0] - '0'];
    return text(i);
  };
  r.NAME = text(0);
  // A birth is 12 ASCII digits: no UTF-8 to decode.
  if (const auto *b = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1));
      b && sqlite3_column_bytes(stmt, 1) == 12)
    r.BIRTH = QString::fromLatin1(b, 12);
  else
    r.BIRTH = text(1);
  r.SEQ = sqlite3_column_int64(stmt, 2);
  r.YANGUM = code(3);
  r.SEX = code(4);
  r.YAJA = code(5);
  r.JUNGJONG = code(6);
  if (sqlite3_column_type(stmt, 7) != SQLITE_NULL) r.DOSI = sqlite3_column_int(stmt, 7);
  // Most rows of an import share one REG_DATE: the same bytes as the row before give the same
  // string, neither decoded nor allocated again.
  const auto *reg = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 8));
  const int regSize = sqlite3_column_bytes(stmt, 8);
  if (reg && lastRegBytes_.size() == regSize &&
      std::memcmp(lastRegBytes_.constData(), reg, regSize) == 0 && !lastRegText_.isNull()) {
    r.REG_DATE = lastRegText_;
  } else {
    r.REG_DATE = text(8);
    lastRegBytes_ = reg ? QByteArray(reg, regSize) : QByteArray();
    lastRegText_ = r.REG_DATE;
  }
}

RecordRow readRow(sqlite3_stmt *stmt) {
  RecordRow r;
  RowReader().read(stmt, r);
  return r;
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

RecordStore::RecordStore(const QString &dataDir, const Sky &sky, OpenCheck openCheck)
    : dataDir_(dataDir), sky_(&sky) {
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
  const int rc =
      sqlite3_open_v2(QFile::encodeName(databasePath()).constData(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  db_.reset(db); // closed on every way out, even when the open failed
  if (rc != SQLITE_OK)
    throw RecordsError(QStringLiteral("데이터베이스를 열 수 없습니다 (%1): %2")
                           .arg(databasePath(), QString::fromUtf8(sqlite3_errmsg(db))));
  // Another program may hold a short lock on the same file: wait for it instead of failing.
  sqlite3_busy_timeout(db, 5000);
  // A damaged file is not written to (not even the tables made below): a write could spread the
  // damage, and the newest good backup is to be put in its place instead.
  if (openCheck == OpenCheck::Quick) {
    if (const QString damage = damageFound(db, CheckDepth::Quick); !damage.isEmpty())
      throw DamagedDatabaseError(databasePath(), damage);
  }
  registerSearchFunctions(db);
  execute(db, QString::fromLatin1(kCreateTable),
          QStringLiteral("MyungSik 테이블을 준비할 수 없습니다"));
  execute(db, createPlaceTable(), QStringLiteral("MyungSikPlace 테이블을 준비할 수 없습니다"));
  addMissingPlaceColumns(db);
  const QString what = QStringLiteral("명식 부속 테이블을 준비할 수 없습니다");
  for (const char *sql : {kCreateNoteTable, kCreateFieldTable, kCreateHourTable, kCreateIndexTable,
                          kCreateIndexInfoTable, kCreateRevisionTable, kCreateContactTable,
                          kCreateHistoryTable, kCreateHistoryIndex})
    execute(db, QString::fromLatin1(sql), what);
  // A place or note written without a revision row (by an earlier version, or before this table
  // existed) is bound now to the row that holds its SEQ, so that it cannot pass to the next
  // person who gets that SEQ. Looked for in the few side rows, not the whole table.
  if (integerOf(db,
                QStringLiteral("select exists (select 1 from MyungSikPlace t where not exists "
                               "(select 1 from MyungSikRevision r where r.SEQ = t.SEQ)) or exists "
                               "(select 1 from MyungSikNote t where not exists (select 1 from "
                               "MyungSikRevision r where r.SEQ = t.SEQ)) or exists (select 1 from "
                               "MyungSikContact t where not exists (select 1 from "
                               "MyungSikRevision r where r.SEQ = t.SEQ)) or exists (select 1 from "
                               "MyungSikHistory t where not exists (select 1 from "
                               "MyungSikRevision r where r.SEQ = t.SEQ))"),
                what) == 1) {
    Transaction transaction(db, what);
    dropStrays(db, what);
    transaction.commit(what);
  }
}

RecordStore::~RecordStore() = default;

void RecordStore::Close::operator()(sqlite3 *db) const {
  sqlite3_close_v2(db);
}

QString RecordStore::databasePath() const {
  return QDir(dataDir_).filePath(QString::fromLatin1(kDatabaseFile));
}

RecordRow recordOfRequest(const ChartRequest &r, const QString &memo, const QStringList &tags) {
  RecordRow row;
  row.memo = memo;
  row.tags = tags;
  row.NAME = nonNull(QString::fromStdString(r.Name));
  row.BIRTH = nonNull(QString::fromStdString(r.Birth));
  // An hour not known (8 digits, or a request that says so) is kept at noon of its day.
  if (!r.HourKnown || row.BIRTH.size() == 8) {
    row.hourKnown = false;
    if (row.BIRTH.size() == 8 || row.BIRTH.size() == 12)
      row.BIRTH = row.BIRTH.left(8) + QLatin1String(kUnknownHourClock);
  }
  for (const RequestFieldInfo &f : kRequestFields) setStoredCode(row, f, f.get(r));
  // The later reading of a doubled hour is kept with the place even without one: the correction
  // table knows doubled hours of its own.
  if (r.placed() || r.ClockFold == Fold::Later) row.place = placeOfRequest(r);
  return row;
}

ChartRequest requestOfRecord(const RecordRow &row) {
  ChartRequest r;
  r.Name = row.NAME.toStdString();
  r.Birth = row.BIRTH.toStdString();
  r.HourKnown = row.hourKnown;
  for (const RequestFieldInfo &f : kRequestFields)
    f.set(r, f.hasColumn() ? storedCodeText(row, f).toInt() : storedCode(row, f).value_or(0));
  if (row.place) applyPlace(*row.place, r);
  return r;
}

RecordPlace placeOfRequest(const ChartRequest &r) {
  RecordPlace p;
  for (const PlaceFieldInfo &f : kPlaceFields) {
    PlaceValue &v = p[f.field];
    switch (f.kind) {
    case ValueKind::Text:
      v.text = QString::fromStdString(r.*f.text);
      break;
    case ValueKind::Number:
      v.number = r.*f.number;
      break;
    case ValueKind::Choice:
      v.code = f.code(r);
      break;
    }
  }
  return p;
}

void applyPlace(const RecordPlace &p, ChartRequest &r) {
  for (const PlaceFieldInfo &f : kPlaceFields) {
    const PlaceValue &v = p[f.field];
    switch (f.kind) {
    case ValueKind::Text:
      r.*f.text = v.text.toStdString();
      break;
    case ValueKind::Number:
      r.*f.number = v.number;
      break;
    case ValueKind::Choice:
      f.setCode(r, f.accepts(v.code) ? v.code : 0); // a code outside the list: the default
      break;
    }
  }
}

namespace {

void insertPlace(sqlite3 *db, qint64 seq, const RecordPlace &place, const QString &what) {
  static const QString sql = [] {
    QString marks = QStringLiteral("?");
    for (size_t i = 0; i < kPlaceFieldCount; ++i) marks += QStringLiteral(",?");
    return QStringLiteral("insert or replace into MyungSikPlace (SEQ, %1) values (%2)")
        .arg(placeColumns({}), marks);
  }();
  Statement p(db, sql, what);
  p.bind(1, seq);
  int i = 2;
  for (const PlaceFieldInfo &f : kPlaceFields) {
    const PlaceValue &v = place[f.field];
    switch (f.kind) {
    case ValueKind::Text:
      p.bind(i, nonNull(v.text));
      break;
    case ValueKind::Number:
      if (v.number)
        sqlite3_bind_double(p.get(), i, *v.number);
      else
        p.bindNull(i);
      break;
    case ValueKind::Choice:
      p.bind(i, static_cast<qint64>(v.code));
      break;
    }
    ++i;
  }
  p.run(what);
}

void insertNote(sqlite3 *db, qint64 seq, const RecordRow &row, const QString &what) {
  if (row.memo.isEmpty() && row.tags.isEmpty()) return;
  Statement p(db, QStringLiteral("insert or replace into MyungSikNote values (?,?,?)"), what);
  p.bind(1, seq);
  p.bind(2, row.memo.isNull() ? QStringLiteral("") : row.memo);
  p.bind(3, row.tags.join(QChar(' ')));
  p.run(what);
}

void insertFields(sqlite3 *db, qint64 seq, const RecordRow &row, const QString &what) {
  if (row.fields.isEmpty()) return;
  Statement p(db, QStringLiteral("insert or replace into MyungSikField values (?,?,?)"), what);
  for (auto it = row.fields.begin(); it != row.fields.end(); ++it) {
    p.bind(1, seq);
    p.bind(2, it.key());
    p.bind(3, static_cast<qint64>(it.value()));
    p.run(what);
  }
}

void insertHour(sqlite3 *db, qint64 seq, const RecordRow &row, const QString &what) {
  if (row.hourKnown) return;
  Statement p(db, QStringLiteral("insert or replace into MyungSikHour values (?, 0)"), what);
  p.bind(1, seq);
  p.run(what);
}

void insertIndex(sqlite3 *db, qint64 seq, const BookIndexRow &x, const QString &what) {
  Statement p(db, QStringLiteral("insert or replace into MyungSikIndex values (?,?,?,?,?,?,?)"),
              what);
  p.bind(1, seq);
  for (int i = 0; i < 4; ++i) {
    if (x.pillars[static_cast<size_t>(i)] >= 0)
      p.bind(2 + i, static_cast<qint64>(x.pillars[static_cast<size_t>(i)]));
    else
      p.bindNull(2 + i);
  }
  p.bind(6, x.luckStart.isValid() ? x.luckStart.toString(Qt::ISODate) : QString());
  p.bind(7, static_cast<qint64>(x.luckYear));
  p.run(what);
}

void insertContact(sqlite3 *db, qint64 seq, const RecordRow &row, const QString &what) {
  if (row.phone.isEmpty() && row.email.isEmpty()) return;
  Statement p(db, QStringLiteral("insert or replace into MyungSikContact values (?,?,?)"), what);
  p.bind(1, seq);
  p.bind(2, nonNull(row.phone));
  p.bind(3, nonNull(row.email));
  p.run(what);
}

// The consultations of a row, oldest first, so that those of one day keep their order (ID).
void insertHistory(sqlite3 *db, qint64 seq, const std::vector<Consultation> &newestFirst,
                   const QString &what) {
  if (newestFirst.empty()) return;
  Statement p(db, QStringLiteral("insert into MyungSikHistory (SEQ, DAY, TEXT) values (?,?,?)"),
              what);
  for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
    p.bind(1, seq);
    p.bind(2, it->DAY);
    p.bind(3, it->TEXT);
    p.run(what);
  }
}

// What an edit leaves beside a row: its consultations always, its contact when none is given.
enum class Keep { Nothing, History, HistoryAndContact };

// Removes whatever stands beside SEQ: before a row takes a SEQ (which may have been another
// person's) and when its row goes; an edit keeps what `keep` names.
void clearBeside(sqlite3 *db, qint64 seq, const QString &what, Keep keep = Keep::Nothing) {
  for (const char *table : kBesideTables) {
    if (keep != Keep::Nothing && std::strcmp(table, "MyungSikHistory") == 0) continue;
    if (keep == Keep::HistoryAndContact && std::strcmp(table, "MyungSikContact") == 0) continue;
    Statement d(db, QStringLiteral("delete from %1 where SEQ = ?").arg(QLatin1String(table)), what);
    d.bind(1, seq);
    d.run(what);
  }
}

// Binds SEQ's side rows to `row` at revision `rev`.
void writeRevision(sqlite3 *db, qint64 seq, const RecordRow &row, qint64 rev, const QString &what) {
  Statement q(
      db,
      QStringLiteral("insert or replace into MyungSikRevision (NAME, BIRTH, YANGUM, SEX, "
                     "YAJA, JUNGJONG, DOSI, SEQ, REV, REG_DATE) values (?,?,?,?,?,?,?,?8,?9,"
                     "(select REG_DATE from MyungSik where SEQ = ?8))"),
      what);
  bindRow(q, row);
  q.bind(8, seq);
  q.bind(9, rev);
  q.run(what);
}

// What stands beside a saved row in the tables keyed by its SEQ: its place, note, index row and
// revision, written for this row (anything left there by a row that held the SEQ before goes).
void insertBesideRow(sqlite3 *db, qint64 seq, const RecordRow &row, qint64 rev,
                     const BookIndexRow &index, const QString &what, Keep keep = Keep::Nothing) {
  clearBeside(db, seq, what, keep);
  if (row.place) insertPlace(db, seq, *row.place, what);
  insertNote(db, seq, row, what);
  insertFields(db, seq, row, what);
  insertHour(db, seq, row, what);
  if (keep != Keep::HistoryAndContact) insertContact(db, seq, row, what);
  insertIndex(db, seq, index, what);
  writeRevision(db, seq, row, rev, what);
}

// Side rows left by rows that are gone, or written for a person whose SEQ another program has
// since given to someone else (its NAME or BIRTH differ), are removed; side rows written before
// the revision table existed are bound to the row that holds their SEQ now.
void dropStrays(sqlite3 *db, const QString &what) {
  static const QString strays = QStringLiteral(
      "select r.SEQ from MyungSikRevision r where not exists (select 1 from MyungSik m where "
      "m.SEQ = r.SEQ and " DAON_SAME_PERSON ")");
  for (const char *table : kBesideTables)
    execute(db,
            QStringLiteral("delete from %1 where SEQ in (%2) or SEQ not in (select SEQ from "
                           "MyungSik)")
                .arg(QLatin1String(table), strays),
            what);
  for (const char *table : {"MyungSikContact", "MyungSikHistory"})
    execute(db,
            QStringLiteral("delete from %1 where SEQ not in (select SEQ from MyungSikRevision)")
                .arg(QLatin1String(table)),
            what);
  for (const char *table : {"MyungSikPlace", "MyungSikNote"})
    execute(db,
            QStringLiteral(
                "insert into MyungSikRevision (SEQ, REV, NAME, BIRTH, YANGUM, SEX, "
                "YAJA, JUNGJONG, DOSI, REG_DATE) select m.SEQ, 0, m.NAME, m.BIRTH, m.YANGUM, "
                "m.SEX, m.YAJA, m.JUNGJONG, m.DOSI, m.REG_DATE from %1 t join MyungSik m on m.SEQ "
                "= t.SEQ where t.SEQ not in (select SEQ from MyungSikRevision)")
                .arg(QLatin1String(table)),
            what);
}

// The row a request is saved as; throws with WHAT and the reason when it may not be stored.
RecordRow storableRow(const ChartRequest &r, const QString &memo, const QStringList &tags,
                      const std::optional<Contact> &contact, const QString &what) {
  RecordRow row = recordOfRequest(r, memo, tags);
  if (contact) {
    row.phone = contact->phone;
    row.email = contact->email;
  }
  if (const QString problem = rowProblem(row); !problem.isEmpty())
    throw RecordsError(what + QStringLiteral(": ") + problem);
  return row;
}

// What the index rows were computed under: the digest of the sources that decide a chart's
// pillars and luck (made by the build from those files, so a changed engine re-indexes by
// itself) and the sky the program charts under.
QString indexKey(const Sky &sky) {
  // The lunar months too: they decide the solar date, so the pillars, of a lunar birth.
  return QStringLiteral("engine %1 sky %2 months %3")
      .arg(QLatin1String(kChartEngineDigest), QString::fromUtf8(skyName(sky.kind()).data()),
           QString::fromUtf8(lunarMonthsName(sky.lunarMonths()).data()));
}

} // namespace

void RecordStore::setSky(const Sky &sky) {
  sky_ = &sky;
}

qint64 RecordStore::insertRequest(const ChartRequest &r) {
  return insertRequest(r, {}, {});
}

qint64 RecordStore::insertRequest(const ChartRequest &r, const QString &memo,
                                  const QStringList &tags, const std::optional<Contact> &contact) {
  const QString what = QStringLiteral("저장할 수 없습니다");
  const RecordRow row = storableRow(r, memo, tags, contact, what);
  const BookIndexRow index = bookIndexOf(row, *sky_);
  sqlite3 *db = db_.get();
  // The row and what stands beside it together, or none of them.
  Transaction transaction(db, what);
  Statement q(db, QString::fromLatin1(kInsert), what);
  bindRow(q, row);
  q.run(what);
  const qint64 seq = sqlite3_last_insert_rowid(db);
  insertBesideRow(db, seq, row, 0, index, what);
  transaction.commit(what);
  return seq;
}

namespace {

// A row of MyungSikPlace (its columns in the order of kPlaceFields, from column `first` on): a
// NULL text reads as empty, a NULL number as none, a NULL code as 0.
RecordPlace readPlace(sqlite3_stmt *st, int first) {
  RecordPlace p;
  int i = first;
  for (const PlaceFieldInfo &f : kPlaceFields) {
    PlaceValue &v = p[f.field];
    switch (f.kind) {
    case ValueKind::Text: {
      const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
      v.text = t ? QString::fromUtf8(t, sqlite3_column_bytes(st, i)) : QStringLiteral("");
      break;
    }
    case ValueKind::Number:
      if (sqlite3_column_type(st, i) != SQLITE_NULL) v.number = sqlite3_column_double(st, i);
      break;
    case ValueKind::Choice:
      v.code = sqlite3_column_int(st, i);
      break;
    }
    ++i;
  }
  return p;
}

} // namespace

bool RecordStore::loadPlace(qint64 seq, ChartRequest &r) const {
  const QString what = QStringLiteral("출생지를 읽을 수 없습니다");
  Statement q(db_.get(),
              QStringLiteral("select %1 from MyungSikPlace t%2 and t.SEQ = ?")
                  .arg(placeColumns(QStringLiteral("t.")), QLatin1String(kBoundJoin)),
              what);
  q.bind(1, seq);
  const int rc = sqlite3_step(q.get());
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) q.fail(what);
  applyPlace(readPlace(q.get(), 0), r);
  return true;
}

std::unordered_map<qint64, RecordPlace> RecordStore::placeRows() const {
  const QString what = QStringLiteral("출생지를 읽을 수 없습니다");
  Statement q(db_.get(),
              QStringLiteral("select t.SEQ, %1 from MyungSikPlace t%2")
                  .arg(placeColumns(QStringLiteral("t.")), QLatin1String(kBoundJoin)),
              what);
  std::unordered_map<qint64, RecordPlace> out;
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
    out.emplace(sqlite3_column_int64(q.get(), 0), readPlace(q.get(), 1));
  if (rc != SQLITE_DONE) q.fail(what);
  return out;
}

std::unordered_map<qint64, ChartRequest> RecordStore::places() const {
  std::unordered_map<qint64, ChartRequest> out;
  for (const auto &[seq, place] : placeRows()) applyPlace(place, out[seq]);
  return out;
}

namespace {

// MEMO and TAGS of a MyungSikNote row from column `first` on.
std::pair<QString, QStringList> readNote(sqlite3_stmt *st, int first) {
  return {columnText(st, first), columnText(st, first + 1).split(QChar(' '), Qt::SkipEmptyParts)};
}

} // namespace

std::unordered_map<qint64, std::pair<QString, QStringList>> RecordStore::notes() const {
  const QString what = QStringLiteral("메모를 읽을 수 없습니다");
  Statement q(db_.get(),
              QStringLiteral("select t.SEQ, t.MEMO, t.TAGS from MyungSikNote t%1")
                  .arg(QLatin1String(kBoundJoin)),
              what);
  std::unordered_map<qint64, std::pair<QString, QStringList>> out;
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
    out.emplace(sqlite3_column_int64(q.get(), 0), readNote(q.get(), 1));
  if (rc != SQLITE_DONE) q.fail(what);
  return out;
}

std::unordered_map<qint64, QMap<QString, int>> RecordStore::fieldRows(qint64 seq) const {
  const QString what = QStringLiteral("명식을 읽을 수 없습니다");
  Statement q(
      db_.get(),
      QStringLiteral("select t.SEQ, t.FIELD, t.CODE from MyungSikField t%1%2")
          .arg(QLatin1String(kBoundJoin), seq >= 0 ? QStringLiteral(" and t.SEQ = ?") : QString()),
      what);
  if (seq >= 0) q.bind(1, seq);
  std::unordered_map<qint64, QMap<QString, int>> out;
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
    const auto *field = reinterpret_cast<const char *>(sqlite3_column_text(q.get(), 1));
    out[sqlite3_column_int64(q.get(), 0)].insert(QString::fromUtf8(field),
                                                 sqlite3_column_int(q.get(), 2));
  }
  if (rc != SQLITE_DONE) q.fail(what);
  return out;
}

std::unordered_set<qint64> RecordStore::hourlessRows(qint64 seq) const {
  const QString what = QStringLiteral("명식을 읽을 수 없습니다");
  Statement q(db_.get(),
              QStringLiteral("select t.SEQ from MyungSikHour t%1%2%3")
                  .arg(QLatin1String(kBoundJoin), QLatin1String(kHourUnknown),
                       seq >= 0 ? QStringLiteral(" and t.SEQ = ?") : QString()),
              what);
  if (seq >= 0) q.bind(1, seq);
  std::unordered_set<qint64> out;
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) out.insert(sqlite3_column_int64(q.get(), 0));
  if (rc != SQLITE_DONE) q.fail(what);
  return out;
}

RecordRows RecordStore::rowsWithExtras(RecordOrder order) const {
  RecordRows all = rows(order);
  const auto placed = placeRows();
  const auto noted = notes();
  const auto fielded = fieldRows();
  const auto hourless = hourlessRows();
  const auto reached = contacts();
  auto held = histories();
  if (!placed.empty() || !noted.empty() || !fielded.empty() || !hourless.empty() ||
      !reached.empty() || !held.empty())
    for (RecordRow &r : all) {
      if (hourless.count(r.SEQ)) r.hourKnown = false;
      if (const auto c = reached.find(r.SEQ); c != reached.end()) {
        r.phone = c->second.phone;
        r.email = c->second.email;
      }
      if (const auto h = held.find(r.SEQ); h != held.end()) r.history = std::move(h->second);
      if (const auto p = placed.find(r.SEQ); p != placed.end()) r.place = p->second;
      if (const auto n = noted.find(r.SEQ); n != noted.end()) {
        r.memo = n->second.first;
        r.tags = n->second.second;
      }
      if (const auto f = fielded.find(r.SEQ); f != fielded.end()) r.fields = f->second;
    }
  return all;
}

std::optional<RecordRow> RecordStore::record(qint64 seq) const {
  const QString what = QStringLiteral("명식을 읽을 수 없습니다");
  Statement q(db_.get(), QString::fromLatin1(kSelectColumns) + QStringLiteral(" where SEQ = ?"),
              what);
  q.bind(1, seq);
  const int rc = sqlite3_step(q.get());
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) q.fail(what);
  RecordRow r = readRow(q.get());
  if (ChartRequest placed; loadPlace(seq, placed)) r.place = placeOfRequest(placed);
  Statement n(db_.get(),
              QStringLiteral("select t.MEMO, t.TAGS from MyungSikNote t%1 and t.SEQ = ?")
                  .arg(QLatin1String(kBoundJoin)),
              what);
  n.bind(1, seq);
  if (sqlite3_step(n.get()) == SQLITE_ROW) std::tie(r.memo, r.tags) = readNote(n.get(), 0);
  if (auto fields = fieldRows(seq); !fields.empty()) r.fields = std::move(fields.begin()->second);
  r.hourKnown = hourlessRows(seq).empty();
  if (auto reached = contacts(seq); !reached.empty()) {
    r.phone = reached.begin()->second.phone;
    r.email = reached.begin()->second.email;
  }
  r.history = history(seq);
  return r;
}

std::unordered_map<qint64, Contact> RecordStore::contacts(qint64 seq) const {
  const QString what = QStringLiteral("연락처를 읽을 수 없습니다");
  Statement q(
      db_.get(),
      QStringLiteral("select t.SEQ, t.PHONE, t.EMAIL from MyungSikContact t%1%2")
          .arg(QLatin1String(kStrictJoin), seq >= 0 ? QStringLiteral(" and t.SEQ = ?") : QString()),
      what);
  if (seq >= 0) q.bind(1, seq);
  std::unordered_map<qint64, Contact> out;
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
    out.emplace(sqlite3_column_int64(q.get(), 0),
                Contact{columnText(q.get(), 1), columnText(q.get(), 2)});
  if (rc != SQLITE_DONE) q.fail(what);
  return out;
}

std::unordered_map<qint64, std::vector<Consultation>> RecordStore::histories(qint64 seq) const {
  const QString what = QStringLiteral("상담 기록을 읽을 수 없습니다");
  Statement q(
      db_.get(),
      QStringLiteral("select t.SEQ, t.DAY, t.TEXT from MyungSikHistory t%1%2 order by "
                     "t.SEQ, t.DAY desc, t.ID desc")
          .arg(QLatin1String(kStrictJoin), seq >= 0 ? QStringLiteral(" and t.SEQ = ?") : QString()),
      what);
  if (seq >= 0) q.bind(1, seq);
  std::unordered_map<qint64, std::vector<Consultation>> out;
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
    out[sqlite3_column_int64(q.get(), 0)].push_back(
        Consultation{columnText(q.get(), 1), columnText(q.get(), 2)});
  if (rc != SQLITE_DONE) q.fail(what);
  return out;
}

std::vector<Consultation> RecordStore::history(qint64 seq) const {
  auto all = histories(seq);
  return all.empty() ? std::vector<Consultation>() : std::move(all.begin()->second);
}

void RecordStore::addConsultation(qint64 seq, const QDate &day, const QString &text) {
  const QString what = QStringLiteral("상담 기록을 더할 수 없습니다");
  const Consultation c{day.toString(Qt::ISODate), text};
  if (const QString problem = consultationProblem(c); !problem.isEmpty())
    throw RecordsError(what + QStringLiteral(": ") + problem);
  sqlite3 *db = db_.get();
  Transaction transaction(db, what);
  if (!record(seq)) throw RecordsError(QStringLiteral("SEQ %1인 명식이 없습니다.").arg(seq));
  // What a former holder of the SEQ left goes, and the entry is bound to the person there now
  // (a row another program added has no revision row yet).
  dropStrays(db, what);
  {
    Statement bind(db,
                   QStringLiteral("insert into MyungSikRevision (SEQ, REV, NAME, BIRTH, YANGUM, "
                                  "SEX, YAJA, JUNGJONG, DOSI, REG_DATE) select m.SEQ, 0, m.NAME, "
                                  "m.BIRTH, m.YANGUM, m.SEX, m.YAJA, m.JUNGJONG, m.DOSI, "
                                  "m.REG_DATE from MyungSik m where m.SEQ = ? and m.SEQ not in "
                                  "(select SEQ from MyungSikRevision)"),
                   what);
    bind.bind(1, seq);
    bind.run(what);
  }
  if (integerOf(db, QStringLiteral("select count(*) from MyungSikHistory where SEQ = %1").arg(seq),
                what) >= kMaxConsultations)
    throw RecordsError(
        what + QStringLiteral(": 상담 기록은 %1개까지 둘 수 있습니다.").arg(kMaxConsultations));
  insertHistory(db, seq, {c}, what);
  transaction.commit(what);
}

qint64 RecordStore::revision(qint64 seq) const {
  Statement q(db_.get(),
              QStringLiteral("select r.REV from MyungSikRevision r join MyungSik m on m.SEQ = "
                             "r.SEQ and " DAON_SAME_PERSON " where r.SEQ = ?"),
              QStringLiteral("명식을 읽을 수 없습니다"));
  q.bind(1, seq);
  return sqlite3_step(q.get()) == SQLITE_ROW ? sqlite3_column_int64(q.get(), 0) : 0;
}

QString RecordStore::tagOf(const RecordRow &row, qint64 revision) {
  // Every column and what stands beside the row: a change made by a program that knows nothing
  // of revisions changes the tag too.
  const QByteArray content = QJsonDocument(recordObject(row, true)).toJson(QJsonDocument::Compact);
  return QStringLiteral("%1-%2").arg(revision).arg(QString::fromLatin1(
      QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().left(16)));
}

std::optional<QString> RecordStore::tag(qint64 seq) const {
  const std::optional<RecordRow> row = record(seq);
  if (!row) return std::nullopt;
  return tagOf(*row, revision(seq));
}

// Under the write lock: the chart as it stands, refused with StaleRecordError when it is no
// longer what `expected` names.
void RecordStore::checkTag(qint64 seq, const QString &expected, const QString &what) const {
  const std::optional<RecordRow> current = record(seq);
  if (!current) throw RecordsError(QStringLiteral("SEQ %1인 명식이 없습니다.").arg(seq));
  const qint64 rev = revision(seq);
  if (!expected.isEmpty() && expected != tagOf(*current, rev))
    throw StaleRecordError(what, *current, rev);
}

void RecordStore::updateRequest(qint64 seq, const ChartRequest &r, const QString &memo,
                                const QStringList &tags, const QString &expectedTag,
                                const std::optional<Contact> &contact) {
  const QString what = QStringLiteral("고칠 수 없습니다");
  const RecordRow row = storableRow(r, memo, tags, contact, what);
  const BookIndexRow index = bookIndexOf(row, *sky_);
  sqlite3 *db = db_.get();
  // The row, its place, its note, its index and its revision together, or none of them; what
  // was read to check the revision stays as read until the commit.
  Transaction transaction(db, what);
  checkTag(seq, expectedTag, what);
  // What it keeps must be this person's: what a former holder of the SEQ left goes first.
  dropStrays(db, what);
  const qint64 rev = revision(seq);
  Statement q(db,
              QStringLiteral("update MyungSik set NAME=?, BIRTH=?, YANGUM=?, SEX=?, YAJA=?, "
                             "JUNGJONG=?, DOSI=? where SEQ=?"),
              what);
  bindRow(q, row);
  q.bind(8, seq);
  q.run(what);
  // The consultations stay with the person, and the contact unless a new one is given.
  insertBesideRow(db, seq, row, rev + 1, index, what,
                  contact ? Keep::History : Keep::HistoryAndContact);
  transaction.commit(what);
}

bool RecordStore::indexInStep(const QString &key) const {
  const QString what = QStringLiteral("검색 색인을 만들 수 없습니다");
  sqlite3 *db = db_.get();
  QString built;
  {
    Statement q(db, QStringLiteral("select VALUE from MyungSikIndexInfo where NAME='revision'"),
                what);
    if (sqlite3_step(q.get()) == SQLITE_ROW)
      built = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q.get(), 0)));
  }
  if (built != key) return false;
  // Every row has an index row computed from it as it stands: its revision row holds the same
  // columns. One pass over the table by its key; no row is decoded.
  return integerOf(db,
                   QStringLiteral("select not exists (select 1 from MyungSik m left join "
                                  "MyungSikRevision r on r.SEQ = m.SEQ where r.SEQ is null or "
                                  "r.NAME is not m.NAME or r.BIRTH is not m.BIRTH or r.YANGUM is "
                                  "not m.YANGUM or r.SEX is not m.SEX or r.YAJA is not m.YAJA or "
                                  "r.JUNGJONG is not m.JUNGJONG or r.DOSI is not m.DOSI or not "
                                  "exists (select 1 from MyungSikIndex i where i.SEQ = m.SEQ))"),
                   what) == 1;
}

int RecordStore::ensureIndex() {
  const QString what = QStringLiteral("검색 색인을 만들 수 없습니다");
  sqlite3 *db = db_.get();
  const QString key = indexKey(*sky_);
  if (indexInStep(key)) return 0;
  // Rows without an index row computed from them as they stand: all of them under a new engine
  // or sky, else those another program added or changed in place (or a merge added).
  Transaction transaction(db, what);
  {
    Statement v(db, QStringLiteral("select VALUE from MyungSikIndexInfo where NAME='revision'"),
                what);
    if (sqlite3_step(v.get()) != SQLITE_ROW ||
        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(v.get(), 0))) != key) {
      sqlite3_reset(v.get());
      execute(db, QStringLiteral("delete from MyungSikIndex"), what);
      Statement w(db,
                  QStringLiteral("insert or replace into MyungSikIndexInfo values ('revision', ?)"),
                  what);
      w.bind(1, key);
      w.run(what);
    }
  }
  dropStrays(db, what);
  RecordRows missing;
  {
    const auto placed = placeRows();
    Statement q(db,
                QStringLiteral("select m.NAME,m.BIRTH,m.SEQ,m.YANGUM,m.SEX,m.YAJA,m.JUNGJONG,"
                               "m.DOSI,m.REG_DATE from MyungSik m left join MyungSikRevision r on "
                               "r.SEQ = m.SEQ where r.SEQ is null or r.NAME is not m.NAME or "
                               "r.BIRTH is not m.BIRTH or r.YANGUM is not m.YANGUM or r.SEX is "
                               "not m.SEX or r.YAJA is not m.YAJA or r.JUNGJONG is not m.JUNGJONG "
                               "or r.DOSI is not m.DOSI or m.SEQ not in (select SEQ from "
                               "MyungSikIndex)"),
                what);
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) missing.push_back(readRow(q.get()));
    if (rc != SQLITE_DONE) q.fail(what);
    const auto hourless = hourlessRows();
    for (RecordRow &r : missing) {
      if (const auto p = placed.find(r.SEQ); p != placed.end()) r.place = p->second;
      if (hourless.count(r.SEQ)) r.hourKnown = false; // no hour pillar to index
    }
  }
  {
    // The row as indexed, with the revision it had (a row another program added starts at 0).
    Statement rev(db,
                  // Every revision row left here is bound to its row (dropStrays went first), so
                  // a name or birth corrected in place is taken over with the codes.
                  QStringLiteral("insert into MyungSikRevision (NAME, BIRTH, YANGUM, SEX, YAJA, "
                                 "JUNGJONG, DOSI, SEQ, REV, REG_DATE) values (?,?,?,?,?,?,?,?8,0,"
                                 "(select REG_DATE from MyungSik where SEQ = ?8)) on "
                                 "conflict(SEQ) do update set NAME=excluded.NAME, "
                                 "BIRTH=excluded.BIRTH, YANGUM=excluded.YANGUM, "
                                 "SEX=excluded.SEX, YAJA=excluded.YAJA, "
                                 "JUNGJONG=excluded.JUNGJONG, DOSI=excluded.DOSI, "
                                 "REG_DATE=excluded.REG_DATE"),
                  what);
    for (const RecordRow &r : missing) {
      insertIndex(db, r.SEQ, bookIndexOf(r, *sky_), what);
      bindRow(rev, r);
      rev.bind(8, r.SEQ);
      rev.run(what);
    }
  }
  transaction.commit(what);
  return static_cast<int>(missing.size());
}

namespace {

// HOUR … LUCKYEAR of a MyungSikIndex row, from column 1 on (column 0 is its SEQ).
void readIndexRow(sqlite3_stmt *st, BookIndexRow &x) {
  for (int i = 0; i < 4; ++i)
    x.pillars[static_cast<size_t>(i)] =
        sqlite3_column_type(st, 1 + i) == SQLITE_NULL ? -1 : sqlite3_column_int(st, 1 + i);
  // yyyy-MM-dd, read by hand: QDate::fromString would cost a tenth of the whole read.
  if (const auto *d = reinterpret_cast<const char *>(sqlite3_column_text(st, 5));
      d && sqlite3_column_bytes(st, 5) == 10) {
    auto num = [d](int from, int n) {
      int v = 0;
      for (int i = from; i < from + n; ++i) v = v * 10 + (d[i] - '0');
      return v;
    };
    x.luckStart = QDate(num(0, 4), num(5, 2), num(8, 2));
  }
  x.luckYear = sqlite3_column_int(st, 6);
}

// " and t.SEQ in (…)" for the SEQs of `rows`, or nothing when there are so many that reading the
// whole side table is cheaper.
QString seqsOf(const std::vector<RecordRow> &rows) {
  if (rows.size() > 2000) return {};
  QString out = QStringLiteral(" and t.SEQ in (");
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) out += ',';
    out += QString::number(rows[i].SEQ);
  }
  return out + ')';
}

} // namespace

void RecordStore::addExtras(std::vector<RecordRow> &rows) const {
  if (rows.empty()) return;
  const QString only = seqsOf(rows);
  const QString bound = QLatin1String(kBoundJoin) + only;
  sqlite3 *db = db_.get();
  std::unordered_map<qint64, RecordRow *> bySeq;
  for (RecordRow &r : rows) bySeq.emplace(r.SEQ, &r);
  auto each = [&](const QString &sql, const QString &what, auto &&take) {
    Statement q(db, sql, what);
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
      if (const auto it = bySeq.find(sqlite3_column_int64(q.get(), 0)); it != bySeq.end())
        take(q.get(), *it->second);
    if (rc != SQLITE_DONE) q.fail(what);
  };
  each(QStringLiteral("select t.SEQ, %1 from MyungSikPlace t")
               .arg(placeColumns(QStringLiteral("t."))) +
           bound,
       QStringLiteral("출생지를 읽을 수 없습니다"),
       [](sqlite3_stmt *st, RecordRow &r) { r.place = readPlace(st, 1); });
  each(QStringLiteral("select t.SEQ, t.MEMO, t.TAGS from MyungSikNote t") + bound,
       QStringLiteral("메모를 읽을 수 없습니다"),
       [](sqlite3_stmt *st, RecordRow &r) { std::tie(r.memo, r.tags) = readNote(st, 1); });
  each(QStringLiteral("select t.SEQ, t.FIELD, t.CODE from MyungSikField t") + bound,
       QStringLiteral("명식을 읽을 수 없습니다"), [](sqlite3_stmt *st, RecordRow &r) {
         const auto *field = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
         r.fields.insert(QString::fromUtf8(field), sqlite3_column_int(st, 2));
       });
  each(QStringLiteral("select t.SEQ from MyungSikHour t") + bound + QLatin1String(kHourUnknown),
       QStringLiteral("명식을 읽을 수 없습니다"),
       [](sqlite3_stmt *, RecordRow &r) { r.hourKnown = false; });
  each(QStringLiteral("select t.SEQ, t.PHONE, t.EMAIL from MyungSikContact t") +
           QLatin1String(kStrictJoin) + only,
       QStringLiteral("연락처를 읽을 수 없습니다"), [](sqlite3_stmt *st, RecordRow &r) {
         r.phone = columnText(st, 1);
         r.email = columnText(st, 2);
       });
}

BookPage RecordStore::bookPage(const BookQuery &find, const QString &prefix, RecordOrder order,
                               qint64 offset, qint64 limit) {
  const QString what = QStringLiteral("목록을 읽을 수 없습니다");
  sqlite3 *db = db_.get();
  offset = std::max<qint64>(offset, 0);
  // Each word of the search as the condition a matching row meets, exactly as BookQuery::matches
  // decides it (the same comparisons, through the SQL functions above; the memo, tags and place
  // of a row only while they are that person's, as the book shows them), so that SQLite counts
  // and pages the matches itself. The texts are bound, never spliced into the statement.
  QStringList where;
  QStringList texts;
  std::vector<qint64> numbers;
  QString binds; // 't' a text, 'n' a number, in the order of the parameters
  auto text = [&](const QString &t) {
    texts << t;
    binds += 't';
  };
  auto number = [&](qint64 n) {
    numbers.push_back(n);
    binds += 'n';
  };
  const QString bound = QLatin1String(kBoundJoin);
  if (!prefix.isEmpty()) {
    where << QStringLiteral("daon_starts(NAME, ?)");
    text(prefix);
  }
  static const char *const pillarColumn[4] = {"HOUR", "DAY", "MONTH", "YEAR"};
  bool byIndex = false;
  for (const BookQuery::Term &t : find.terms_) {
    switch (t.kind) {
    case BookQuery::Kind::Tag:
      where << QStringLiteral("SEQ in (select t.SEQ from MyungSikNote t%1 and daon_tag(t.TAGS, ?))")
                   .arg(bound);
      text(t.text);
      break;
    case BookQuery::Kind::Pillar:
      byIndex = true;
      where << (t.position >= 0
                    ? QStringLiteral("SEQ in (select SEQ from MyungSikIndex where %1 = ?)")
                          .arg(QLatin1String(pillarColumn[t.position]))
                    : QStringLiteral("SEQ in (select SEQ from MyungSikIndex where ? in (HOUR, "
                                     "DAY, MONTH, YEAR))"));
      number(t.pillar);
      break;
    case BookQuery::Kind::Birth:
      // Seven digits or more may be a phone number too.
      if (t.text.size() >= BookQuery::kPhoneDigitsFound) {
        where << QStringLiteral("(substr(BIRTH, 1, %1) = ? or SEQ in (select t.SEQ from "
                                "MyungSikContact t%2 and daon_phone(t.PHONE, ?)))")
                     .arg(t.text.size())
                     .arg(QLatin1String(kStrictJoin));
        text(t.text);
      } else {
        where << QStringLiteral("substr(BIRTH, 1, %1) = ?").arg(t.text.size());
      }
      text(t.text);
      break;
    case BookQuery::Kind::LuckTurn:
      // The decades start every ten years from the first (see luckTurnIn): by 대운수 its year,
      // exactly the year of the exact start where it is known.
      byIndex = true;
      where << (find.rule_ == LuckStartRule::Exact
                    ? QStringLiteral("SEQ in (select SEQ from (select SEQ, case when "
                                     "length(LUCKDATE) = 10 then cast(substr(LUCKDATE, 1, 4) as "
                                     "integer) else LUCKYEAR end as FIRST from MyungSikIndex) "
                                     "where FIRST > 0 and ? - FIRST in "
                                     "(0,10,20,30,40,50,60,70,80,90))")
                    : QStringLiteral("SEQ in (select SEQ from MyungSikIndex where LUCKYEAR > 0 "
                                     "and ? - LUCKYEAR in (0,10,20,30,40,50,60,70,80,90))"));
      number(t.year);
      break;
    case BookQuery::Kind::Text:
      where << QStringLiteral("(daon_contains(NAME, ?) or SEQ in (select t.SEQ from MyungSikNote "
                              "t%1 and daon_contains(t.MEMO, ?)) or SEQ in (select t.SEQ from "
                              "MyungSikPlace t%1 and daon_contains(t.PLACE, ?)) or SEQ in (select "
                              "t.SEQ from MyungSikContact t%2 and (daon_contains(t.EMAIL, ?)%3)))")
                   .arg(bound, QLatin1String(kStrictJoin),
                        t.digits.isEmpty() ? QString()
                                           : QStringLiteral(" or daon_phone(t.PHONE, ?)"));
      text(t.text);
      text(t.text);
      text(t.text);
      text(t.text);
      if (!t.digits.isEmpty()) text(t.digits);
      break;
    }
  }
  // A search by pillars or decades reads the index, which must stand for every row as it is now:
  // looked at again only when the table (or the sky) changed since it was last found in step.
  if (byIndex) {
    const QString key = indexKey(*sky_);
    if (key != indexCheckedKey_ || tableState() != indexChecked_) {
      ensureIndex();
      indexChecked_ = tableState();
      indexCheckedKey_ = key;
    }
  }
  const QString condition =
      where.isEmpty() ? QString() : QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
  auto bindAll = [&](Statement &q) {
    int ti = 0, ni = 0;
    for (int i = 0; i < binds.size(); ++i) {
      if (binds[i] == 't')
        q.bind(i + 1, texts[ti++]);
      else
        q.bind(i + 1, numbers[static_cast<size_t>(ni++)]);
    }
    return static_cast<int>(binds.size());
  };
  BookPage page;
  Statement count(db, QStringLiteral("select count(*) from MyungSik") + condition, what);
  bindAll(count);
  if (sqlite3_step(count.get()) != SQLITE_ROW) count.fail(what);
  page.total = sqlite3_column_int64(count.get(), 0);
  Statement q(db,
              QStringLiteral("%1%2 order by %3, SEQ limit ? offset ?")
                  .arg(kSelectColumns, condition, orderColumn(order)),
              what);
  const int n = bindAll(q);
  q.bind(n + 1, limit);
  q.bind(n + 2, offset);
  RowReader reader;
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) reader.read(q.get(), page.rows.emplace_back());
  if (rc != SQLITE_DONE) q.fail(what);
  addExtras(page.rows);
  return page;
}

std::vector<BookEntry> RecordStore::book(RecordOrder order) {
  ensureIndex();
  const QString what = QStringLiteral("목록을 읽을 수 없습니다");
  // The index rows first, read in SEQ order (no sort) into an array by SEQ when the SEQs are
  // dense, else a hash; the notes and places (few rows) into hashes. The table is then read in
  // the list's order as it always was, and each row takes what is kept beside it: sorting the
  // narrow table alone costs SQLite half of sorting it joined.
  const qint64 rows = rowCount();
  const qint64 lastSeq =
      integerOf(db_.get(), QStringLiteral("select coalesce(max(SEQ), 0) from MyungSikIndex"), what);
  const bool dense = lastSeq <= 4 * rows + 1024;
  std::vector<BookIndexRow> byPosition(dense ? static_cast<size_t>(lastSeq) + 1 : 0);
  std::unordered_map<qint64, BookIndexRow> bySeq;
  {
    Statement q(db_.get(),
                QStringLiteral("select SEQ, HOUR, DAY, MONTH, YEAR, LUCKDATE, LUCKYEAR from "
                               "MyungSikIndex"),
                what);
    sqlite3_stmt *st = q.get();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const qint64 seq = sqlite3_column_int64(st, 0);
      readIndexRow(st, dense && seq >= 0 && seq <= lastSeq ? byPosition[static_cast<size_t>(seq)]
                                                           : bySeq[seq]);
    }
    if (rc != SQLITE_DONE) q.fail(what);
  }
  const auto placed = placeRows();
  const auto noted = notes();
  const auto fielded = fieldRows();
  const auto hourless = hourlessRows();
  const auto reached = contacts();
  const QString sql = QStringLiteral("%1 order by %2, SEQ").arg(kSelectColumns, orderColumn(order));
  Statement q(db_.get(), sql, what);
  std::vector<BookEntry> out;
  out.reserve(static_cast<size_t>(rows));
  RowReader reader;
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
    // Filled where it stands: a book entry is large, and 100,000 moves of it add up.
    BookEntry &e = out.emplace_back();
    reader.read(q.get(), e.row);
    const qint64 seq = e.row.SEQ;
    const BookIndexRow *x = nullptr;
    if (dense && seq >= 0 && seq <= lastSeq) {
      x = &byPosition[static_cast<size_t>(seq)];
    } else if (const auto it = bySeq.find(seq); it != bySeq.end()) {
      x = &it->second;
    }
    if (x) {
      e.pillars = x->pillars;
      e.luckStart = x->luckStart;
      e.luckYear = x->luckYear;
    }
    if (!noted.empty())
      if (const auto n = noted.find(seq); n != noted.end()) {
        e.row.memo = n->second.first;
        e.row.tags = n->second.second;
      }
    if (!placed.empty())
      if (const auto p = placed.find(seq); p != placed.end()) e.row.place = p->second;
    if (!fielded.empty())
      if (const auto f = fielded.find(seq); f != fielded.end()) e.row.fields = f->second;
    if (!hourless.empty() && hourless.count(seq)) e.row.hourKnown = false;
    if (!reached.empty())
      if (const auto c = reached.find(seq); c != reached.end()) {
        e.row.phone = c->second.phone;
        e.row.email = c->second.email;
      }
  }
  if (rc != SQLITE_DONE) q.fail(what);
  return out;
}

RecordRows RecordStore::rows(RecordOrder order) const {
  const QString sql = QStringLiteral("%1 order by %2, SEQ").arg(kSelectColumns, orderColumn(order));
  const QString what = QStringLiteral("목록을 읽을 수 없습니다");
  Statement q(db_.get(), sql, what);
  RecordRows out;
  out.reserve(static_cast<size_t>(rowCount()));
  RowReader reader;
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) reader.read(q.get(), out.emplace_back());
  if (rc != SQLITE_DONE) q.fail(what);
  return out;
}

qint64 RecordStore::rowCount() const {
  return integerOf(db_.get(), QStringLiteral("select count(*) from MyungSik"),
                   QStringLiteral("목록을 읽을 수 없습니다"));
}

bool RecordStore::deleteRow(qint64 seq, const QString &expectedTag) {
  const QString what = QStringLiteral("삭제할 수 없습니다");
  sqlite3 *db = db_.get();
  // The row and everything beside it, or nothing: a SEQ that comes back for someone else finds
  // nothing of this person.
  Transaction transaction(db, what);
  if (!expectedTag.isEmpty()) {
    if (!record(seq)) return false;
    checkTag(seq, expectedTag, what);
  }
  Statement q(db, QStringLiteral("delete from MyungSik where SEQ = ?"), what);
  q.bind(1, seq);
  q.run(what);
  const bool deleted = sqlite3_changes(db) > 0;
  clearBeside(db, seq, what);
  transaction.commit(what);
  return deleted;
}

int RecordStore::deleteAll() {
  const QString what = QStringLiteral("삭제할 수 없습니다");
  sqlite3 *db = db_.get();
  Transaction transaction(db, what);
  execute(db, QStringLiteral("delete from Myungsik"), what);
  const int deleted = sqlite3_changes(db);
  for (const char *table : kBesideTables)
    execute(db, QStringLiteral("delete from %1").arg(QLatin1String(table)), what);
  transaction.commit(what);
  return deleted;
}

void RecordStore::setCancel(const std::atomic<bool> *flag) {
  cancel_ = flag;
  // The long statements (the merge's INSERT … SELECT) look at the flag as they run: SQLite stops
  // one whose handler answers non-zero, and the transaction rolls back.
  if (!flag) {
    sqlite3_progress_handler(db_.get(), 0, nullptr, nullptr);
    return;
  }
  sqlite3_progress_handler(
      db_.get(), 10000,
      [](void *f) { return static_cast<const std::atomic<bool> *>(f)->load() ? 1 : 0; },
      const_cast<std::atomic<bool> *>(flag));
}

void RecordStore::throwIfCancelled() const {
  if (cancel_ && cancel_->load()) throw MergeCancelled();
}

MergeResult RecordStore::merge(const RecordRows &given, MergeOptions options) {
  throwIfCancelled();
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
  Transaction transaction(db, QStringLiteral("병합을 시작할 수 없습니다"));
  throwIfCancelled();   // (the lock may have been waited for)
  dropStrays(db, what); // the SEQs the rows get may have been someone else's
  execute(db,
          QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS rMyungSik (NAME text, BIRTH text, "
                         "YANGUM text, SEX text, YAJA text, JUNGJONG text, DOSI integer, "
                         "REG_DATE text, IDX integer)"),
          what);
  execute(db, QStringLiteral("delete from rMyungSik"), what);
  {
    Statement ins(db, QStringLiteral("insert into rMyungSik values (?,?,?,?,?,?,?,?,?)"), what);
    for (size_t i = 0; i < accepted.size(); ++i) {
      if (i % 1024 == 0) throwIfCancelled();
      bindRow(ins, accepted[i]);
      ins.bind(8, accepted[i].REG_DATE);
      ins.bind(9, static_cast<qint64>(i));
      ins.run(what);
    }
  }
  // Which rows will be added, in the order they get their SEQs, so that what belongs to a row
  // in tables of its own (its place) follows it.
  const bool anyPlace = std::any_of(accepted.begin(), accepted.end(), [](const RecordRow &r) {
    return r.place.has_value() || !r.memo.isEmpty() || !r.tags.isEmpty() || !r.fields.isEmpty() ||
           !r.hourKnown || !r.phone.isEmpty() || !r.email.isEmpty() || !r.history.empty();
  });
  std::vector<qint64> addedRows;
  qint64 lastSeq = 0;
  if (anyPlace) {
    static const QString which = mergedRowsStatement();
    Statement q(db, which, what);
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
      addedRows.push_back(sqlite3_column_int64(q.get(), 0));
    if (rc != SQLITE_DONE) q.fail(what);
    lastSeq = integerOf(db, QStringLiteral("select coalesce(max(SEQ), 0) from MyungSik"), what);
  }
  static const QString merge = mergeStatement();
  try {
    execute(db, merge, what);
  } catch (const RecordsError &) {
    throwIfCancelled(); // stopped by the flag: say so rather than the interrupt
    throw;
  }
  result.added = sqlite3_changes(db);
  if (anyPlace) {
    Statement q(db, QStringLiteral("select SEQ from MyungSik where SEQ > ? order by SEQ"), what);
    q.bind(1, lastSeq);
    size_t n = 0;
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW && n < addedRows.size()) {
      const RecordRow &r = accepted[static_cast<size_t>(addedRows[n++])];
      const qint64 seq = sqlite3_column_int64(q.get(), 0);
      // Bound to the row it came with; whatever a former holder of the SEQ left goes.
      clearBeside(db, seq, what);
      if (r.place) insertPlace(db, seq, *r.place, what);
      insertNote(db, seq, r, what);
      insertFields(db, seq, r, what);
      insertHour(db, seq, r, what);
      insertContact(db, seq, r, what);
      insertHistory(db, seq, r.history, what);
      writeRevision(db, seq, r, 0, what);
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) q.fail(what);
    if (n != addedRows.size() || n != static_cast<size_t>(result.added))
      throw RecordsError(what + QStringLiteral(": 추가된 행의 출생지를 맞출 수 없습니다"));
  }
  result.skipped = static_cast<int>(accepted.size()) - result.added;
  execute(db, QStringLiteral("delete from rMyungSik"), what);
  throwIfCancelled(); // the last moment a cancel undoes the import
  if (options.dryRun || (options.allOrNothing && result.refused > 0)) {
    result.written = false; // the transaction rolls back as it goes
    return result;
  }
  transaction.commit(what);
  return result;
}

QByteArray RecordStore::exportDocument() const {
  return writeRecordDocument(rowsWithExtras(RecordOrder::Name));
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
  const RecordRows all = rowsWithExtras(RecordOrder::Name);
  writeFileSafely(path, writeRecordDocument(all));
  return static_cast<int>(all.size());
}

SheetImport RecordStore::readSheetFile(const QString &path) const {
  QFile f(path);
  if (!QFileInfo::exists(path)) throw RecordsError(QStringLiteral("파일이 존재하지 않습니다."));
  if (!f.open(QIODevice::ReadOnly))
    throw RecordsError(QStringLiteral("%1: %2").arg(path, f.errorString()));
  return readClientCsv(f.readAll(), path, *sky_);
}

int RecordStore::exportSheet(const QString &path, SheetFormat format, const QDate &today) const {
  const RecordRows all = rowsWithExtras(RecordOrder::Name);
  const SheetTable table = clientSheet(all, *sky_, today);
  switch (format) {
  case SheetFormat::Csv:
    writeFileSafely(path, writeClientCsv(table));
    break;
  case SheetFormat::Xlsx:
    writeFileSafely(path, writeClientXlsx(table));
    break;
  case SheetFormat::RecordFile:
    writeFileSafely(path, writeRecordDocument(all));
    break;
  }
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
