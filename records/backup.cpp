#include "records/backup.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <set>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace daon {
namespace {

constexpr const char *kStampFormat = "yyyyMMdd-HHmmss";
// Pages copied in one step of the online backup: between steps other connections may write (the
// backup then starts over from the new state, so it is always one consistent state).
constexpr int kPagesPerStep = 1024;
// How long a backup or restore waits, all told, for another connection's write lock.
constexpr int kBusyWaitMs = 30000;

const QRegularExpression &backupName() {
  static const QRegularExpression re(QStringLiteral("^DAON-(\\d{8}-\\d{6})(?:-(\\d+))?\\.s3db$"));
  return re;
}

// A backup under way: ".DAON-<stamp>-<random>.partial", locked (flock) by the process writing it,
// so that a later backup removes only the ones whose writer is gone.
constexpr const char *kPartialPrefix = ".DAON-";
constexpr const char *kPartialSuffix = ".partial";

QString sqliteError(sqlite3 *db) {
  return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

struct CloseDb {
  void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

// Opens PATH; on failure returns null and the reason in `why`. `flags` as sqlite3_open_v2's.
Db openDb(const QString &path, int flags, QString &why) {
  sqlite3 *raw = nullptr;
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                                 flags | SQLITE_OPEN_NOMUTEX, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) {
    why = sqliteError(raw);
    return nullptr;
  }
  sqlite3_busy_timeout(raw, 5000);
  return db;
}

// The rows of a one-column pragma or query as texts; false (and why) when it fails.
bool texts(sqlite3 *db, const char *sql, QStringList &out, QString &why) {
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    why = sqliteError(db);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW)
    out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    why = sqliteError(db);
    return false;
  }
  return true;
}

// Empty when the pragma (integrity_check or quick_check) answers "ok", else its first problems on
// one line.
QString check(sqlite3 *db, const char *pragma) {
  QStringList rows;
  QString why;
  if (!texts(db, pragma, rows, why)) return why;
  if (rows == QStringList{QStringLiteral("ok")}) return {};
  return rows.join(QStringLiteral("; ")).simplified();
}

// The saved charts in a database: -1 when it has no records table or cannot be read.
qint64 rowsOf(sqlite3 *db) {
  QStringList rows;
  QString why;
  if (!texts(db, "select count(*) from MyungSik", rows, why) || rows.isEmpty()) return -1;
  return rows.first().toLongLong();
}

// Copies every page of `from` into `to` with the online backup, waiting out other connections'
// locks; empty when it went through, else why not. The source is read as one state.
QString copyPages(sqlite3 *to, sqlite3 *from, int pagesPerStep) {
  sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
  if (!b) return sqliteError(to);
  int waited = 0, restarts = 0, remaining = -1;
  int rc;
  for (;;) {
    rc = sqlite3_backup_step(b, pagesPerStep);
    if (rc == SQLITE_OK) {
      // Another connection wrote between two steps, and the copy started over: after a few such
      // restarts the rest is copied in one step, under one read lock (writers wait for it), so
      // that a busy book is still backed up.
      const int left = sqlite3_backup_remaining(b);
      if (remaining >= 0 && left > remaining && ++restarts >= 3) pagesPerStep = -1;
      remaining = left;
      continue;
    }
    if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited < kBusyWaitMs) {
      sqlite3_sleep(50);
      waited += 50;
      continue;
    }
    break;
  }
  sqlite3_backup_finish(b);
  if (rc == SQLITE_DONE) return {};
  return QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(" (") + sqliteError(to) +
         QLatin1Char(')');
}

// Whether SQLite reads the file as no database at all (its header is gone).
bool notADatabase(sqlite3 *db) {
  QStringList rows;
  QString why;
  return !texts(db, "select count(*) from sqlite_master", rows, why) &&
         sqlite3_errcode(db) == SQLITE_NOTADB;
}

void syncFolder(const QString &folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A new file in FOLDER named "<prefix><random><suffix>", 0600 and locked with flock; its
// descriptor and name, or -1 (errno set).
int createLocked(const QString &folder, const QString &prefix, const QString &suffix,
                 QString &name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    QString random;
    for (int i = 0; i < 8; ++i)
      random += QLatin1Char(
          kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))]);
    name = QDir(folder).filePath(prefix + random + suffix);
    const int fd =
        ::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Removes the partial backups whose writer is gone (killed, or its machine went down).
void removeAbandoned(const QString &folder) {
  const QStringList partials =
      QDir(folder).entryList({QString::fromLatin1(kPartialPrefix) + QLatin1Char('*') +
                              QString::fromLatin1(kPartialSuffix)},
                             QDir::Files | QDir::Hidden);
  for (const QString &name : partials) {
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.constData());
    ::close(fd);
  }
}

// An unused name in FOLDER for a backup made at `stamp` ("DAON-<stamp>.s3db", or with -2, -3 …).
QString freeName(const QString &folder, const QString &stamp, const QString &prefix) {
  const QDir dir(folder);
  QString name = prefix + stamp + QStringLiteral(".s3db");
  for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n)
    name = prefix + stamp + QStringLiteral("-%1.s3db").arg(n);
  return dir.filePath(name);
}

// The database's pages written under a temporary name in FOLDER, checked, and renamed to a free
// name made of `prefix` and the time; returns the final path. Throws with `failed`'s message.
struct Copied {
  QString path;
  qint64 rows = -1;
};
Copied copyChecked(sqlite3 *source, const QString &folder, const QString &prefix,
                   const QDateTime &now, bool mustPass,
                   const std::function<RecordsError(const QString &)> &failed) {
  const QString stamp = now.toString(QString::fromLatin1(kStampFormat));
  QString temp;
  const int fd = createLocked(folder, QString::fromLatin1(kPartialPrefix) + stamp + '-',
                              QString::fromLatin1(kPartialSuffix), temp);
  if (fd < 0) throw failed(QString::fromLocal8Bit(std::strerror(errno)));
  auto abandon = [&](const QString &why) {
    ::unlink(QFile::encodeName(temp).constData());
    ::close(fd);
    return failed(why);
  };
  Copied out;
  {
    QString why;
    const Db copy = openDb(temp, SQLITE_OPEN_READWRITE, why);
    if (!copy) throw abandon(why);
    // The file is a scratch copy until it is renamed: no journal; it is synced once, whole.
    sqlite3_exec(copy.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                 nullptr);
    why = copyPages(copy.get(), source, kPagesPerStep);
    if (!why.isEmpty()) throw abandon(why);
    why = damageFound(copy.get(), CheckDepth::Full);
    if (!why.isEmpty() && mustPass) throw abandon(QStringLiteral("무결성 검사 실패: ") + why);
    out.rows = rowsOf(copy.get());
  }
  if (::fsync(fd) != 0) throw abandon(QString::fromLocal8Bit(std::strerror(errno)));
  out.path = freeName(folder, stamp, prefix);
  if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(out.path).constData()) != 0)
    throw abandon(QString::fromLocal8Bit(std::strerror(errno)));
  syncFolder(folder);
  ::close(fd);
  return out;
}

bool makeFolder(const QString &folder) {
  if (QFileInfo(folder).isDir()) return true;
  if (!QDir().mkpath(QFileInfo(folder).absolutePath())) return false;
  // The backups hold people's births: the folder is the owner's alone.
  return ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || QFileInfo(folder).isDir();
}

} // namespace

QString damagedMessage(const QString &databasePath, const QString &damage) {
  return QStringLiteral("%1: 데이터베이스가 손상되어 쓰지 않습니다 (%2). 'daon restore latest'로 "
                        "가장 최근의 온전한 백업을 복원할 수 있습니다.")
      .arg(databasePath, damage);
}

QString backupFolderOf(const QString &dataDir) {
  const QSettings s(QDir(dataDir).filePath(QStringLiteral("daon.ini")), QSettings::IniFormat);
  const QString set = s.value(QLatin1String(kBackupFolderKey)).toString();
  if (!set.isEmpty()) return set;
  return QDir(dataDir).filePath(QString::fromLatin1(kDefaultBackupFolder));
}

QString damageFound(sqlite3 *db, CheckDepth depth) {
  return check(db,
               depth == CheckDepth::Quick ? "PRAGMA quick_check(3)" : "PRAGMA integrity_check(3)");
}

BackupInfo makeBackup(const QString &databasePath, const QString &folder, const QDateTime &now) {
  const auto failed = [&](const QString &why) {
    return RecordsError(
        QStringLiteral("%1: 백업을 만들지 못했습니다 (%2). 이전 백업은 그대로입니다.")
            .arg(folder, why));
  };
  if (!QFileInfo::exists(databasePath))
    throw failed(QStringLiteral("데이터베이스가 없습니다: ") + databasePath);
  if (!makeFolder(folder)) throw failed(QString::fromLocal8Bit(std::strerror(errno)));
  removeAbandoned(folder);
  QString why;
  const Db source = openDb(databasePath, SQLITE_OPEN_READONLY, why);
  if (!source) throw failed(why);
  const Copied copied =
      copyChecked(source.get(), folder, QStringLiteral("DAON-"), now, true, failed);
  rotateBackups(folder);
  BackupInfo info;
  info.path = copied.path;
  info.made = now;
  info.size = QFileInfo(copied.path).size();
  info.rows = copied.rows;
  return info;
}

std::vector<BackupInfo> listBackups(const QString &folder, bool countRows) {
  std::vector<BackupInfo> out;
  const QDir dir(folder);
  for (const QString &name : dir.entryList({QStringLiteral("DAON-*.s3db")}, QDir::Files)) {
    const QRegularExpressionMatch m = backupName().match(name);
    if (!m.hasMatch()) continue;
    BackupInfo b;
    b.path = dir.filePath(name);
    b.made = QDateTime::fromString(m.captured(1), QString::fromLatin1(kStampFormat));
    if (!b.made.isValid()) continue;
    b.size = QFileInfo(b.path).size();
    QString why;
    if (countRows)
      if (const Db db = openDb(b.path, SQLITE_OPEN_READONLY, why)) b.rows = rowsOf(db.get());
    out.push_back(std::move(b));
  }
  // Newest first; of two made in the same second, the later name (-2 after none).
  std::sort(out.begin(), out.end(), [](const BackupInfo &a, const BackupInfo &b) {
    if (a.made != b.made) return a.made > b.made;
    const auto suffix = [](const QString &p) {
      return backupName().match(QFileInfo(p).fileName()).captured(2).toInt();
    };
    return suffix(a.path) > suffix(b.path);
  });
  return out;
}

int rotateBackups(const QString &folder) {
  const std::vector<BackupInfo> all = listBackups(folder, false);
  std::set<QDate> days;
  std::set<std::pair<int, int>> weeks;
  int removed = 0;
  for (const BackupInfo &b : all) {
    const QDate day = b.made.date();
    bool keep = false;
    if (days.size() < static_cast<size_t>(kDailyKept) || days.count(day)) {
      keep = days.insert(day).second; // the newest of its day
    } else if (!days.count(day)) {
      int year = 0;
      const int week = day.weekNumber(&year);
      if (weeks.size() < static_cast<size_t>(kWeeklyKept)) keep = weeks.insert({year, week}).second;
    }
    if (!keep && QFile::remove(b.path)) ++removed;
  }
  return removed;
}

qint64 checkBackup(const QString &backupPath) {
  const auto refused = [&](const QString &why) {
    return RecordsError(
        QStringLiteral("%1: 이 백업으로는 복원할 수 없습니다 (%2). 아무것도 바꾸지 않았습니다.")
            .arg(backupPath, why));
  };
  if (!QFileInfo(backupPath).isFile()) throw refused(QStringLiteral("파일이 없습니다"));
  QString why;
  const Db db = openDb(backupPath, SQLITE_OPEN_READONLY, why);
  if (!db) throw refused(why);
  why = damageFound(db.get(), CheckDepth::Full);
  if (!why.isEmpty()) throw refused(QStringLiteral("무결성 검사 실패: ") + why);
  const qint64 rows = rowsOf(db.get());
  if (rows < 0) throw refused(QStringLiteral("명식 테이블이 없습니다"));
  return rows;
}

std::optional<BackupInfo> newestGoodBackup(const QString &folder, QStringList *skipped) {
  for (BackupInfo b : listBackups(folder, false)) {
    try {
      b.rows = checkBackup(b.path);
      return b;
    } catch (const RecordsError &e) {
      if (skipped) *skipped << e.message();
    }
  }
  return std::nullopt;
}

RestoreResult restoreBackup(const QString &databasePath, const QString &backupPath) {
  const auto failed = [&](const QString &why) {
    return RecordsError(QStringLiteral("%1: 복원하지 못했습니다 (%2).").arg(databasePath, why));
  };
  RestoreResult result;
  result.restored = backupPath;
  result.rows = checkBackup(backupPath);
  if (QFileInfo(backupPath).canonicalFilePath() == QFileInfo(databasePath).canonicalFilePath())
    throw failed(QStringLiteral("백업이 데이터베이스 자신입니다"));
  const QString dataDir = QFileInfo(databasePath).absolutePath();
  removeAbandoned(dataDir); // copies set aside by a restore that was killed
  const QString beforePrefix = QStringLiteral("DAON-before-restore-");
  const QDateTime now = QDateTime::currentDateTime();
  QString why;
  if (QFileInfo::exists(databasePath)) {
    // The database as it stands is kept first, page for page (a damaged page too), so that the
    // restore can be undone.
    const Db current = openDb(databasePath, SQLITE_OPEN_READONLY, why);
    if (current && !notADatabase(current.get())) {
      result.setAside = copyChecked(current.get(), dataDir, beforePrefix, now, false, failed).path;
    } else {
      // Not a database SQLite can read at all (its header is gone): no program can be using it as
      // one, so the file itself is moved aside and a new one made.
      result.setAside =
          freeName(dataDir, now.toString(QString::fromLatin1(kStampFormat)), beforePrefix);
      if (::rename(QFile::encodeName(databasePath).constData(),
                   QFile::encodeName(result.setAside).constData()) != 0)
        throw failed(QString::fromLocal8Bit(std::strerror(errno)));
    }
  }
  if (!QFileInfo::exists(databasePath)) {
    const int fd = ::open(QFile::encodeName(databasePath).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  const Db backup = openDb(backupPath, SQLITE_OPEN_READONLY, why);
  if (!backup) throw failed(why);
  const Db live = openDb(databasePath, SQLITE_OPEN_READWRITE, why);
  if (!live) throw failed(why);
  // Written through SQLite in one transaction of the live database: a program that has it open
  // waits for it and then reads the restored records; a failure leaves it as it was.
  why = copyPages(live.get(), backup.get(), -1);
  if (!why.isEmpty()) throw failed(why);
  why = damageFound(live.get(), CheckDepth::Full);
  if (!why.isEmpty()) throw failed(QStringLiteral("무결성 검사 실패: ") + why);
  return result;
}

} // namespace daon
