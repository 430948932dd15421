// Backups of the records database: whole copies made with SQLite's online backup (so a database
// in use by the windows, `daon serve` or another program is copied as one consistent state),
// checked, and kept as a rotation in a folder of their own. A backup is written under a temporary
// name and takes its listed name only once it is whole and checked: a backup cut short (a full
// disk, a killed process) is never listed, and never pushes an older good one out.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "records/record.hpp"

struct sqlite3;

namespace daon {

// The settings key (in DATA_DIR/daon.ini) of the backup folder; empty or absent: kDefaultFolder
// beside the database.
inline constexpr const char *kBackupFolderKey = "Backup/Folder";
inline constexpr const char *kDefaultBackupFolder = "backup";

// How many backups the rotation keeps: the newest of each of the last kDailyKept days that have
// one, and before those the newest of each of the last kWeeklyKept weeks (Monday to Sunday).
inline constexpr int kDailyKept = 7;
inline constexpr int kWeeklyKept = 4;

struct BackupInfo {
  QString path;
  QDateTime made; // local time, from the file's name
  qint64 size = 0;
  qint64 rows = -1; // saved charts; -1 when the file could not be read
};

// Its message, one line: the file, what the check found and how to restore.
QString damagedMessage(const QString &databasePath, const QString &damage);

// A database that fails its integrity check: nothing is written to it until it is restored.
class DamagedDatabaseError : public RecordsError {
public:
  DamagedDatabaseError(const QString &path, const QString &damage)
      : RecordsError(damagedMessage(path, damage)), path(path), damage(damage) {}
  QString path;
  QString damage; // what SQLite's check found
};

// The backup folder of a data folder: the setting in DATA_DIR/daon.ini, else DATA_DIR/backup.
QString backupFolderOf(const QString &dataDir);

// What SQLite's check of an open database finds: empty when it is sound, else its first problems
// on one line. Quick: `PRAGMA quick_check` (every page and record readable, without comparing the
// indexes with their tables); Full: `PRAGMA integrity_check`.
enum class CheckDepth { Quick, Full };
QString damageFound(sqlite3 *db, CheckDepth depth);

// Copies the database at DATABASE into FOLDER (made if need be) as DAON-yyyyMMdd-HHmmss.s3db,
// readable by the owner only, checked with `PRAGMA integrity_check`, and then prunes the folder to
// the rotation. Throws RecordsError (naming the file) when the copy or its check fails: then the
// folder holds what it held before. `now` names the backup and places it in the rotation.
BackupInfo makeBackup(const QString &databasePath, const QString &folder,
                      const QDateTime &now = QDateTime::currentDateTime());

// The backups in FOLDER, newest first (only whole, checked ones: the names makeBackup gives).
// Without `countRows` each is named only (rows -1), without opening it.
std::vector<BackupInfo> listBackups(const QString &folder, bool countRows = true);

// Removes the backups the rotation does not keep; returns how many it removed.
int rotateBackups(const QString &folder);

// Checks a backup as restore does (integrity_check, and the records table is there); throws
// RecordsError saying why it may not be restored, else returns its saved charts.
qint64 checkBackup(const QString &backupPath);

// The newest backup in FOLDER that passes checkBackup; the newer ones that fail it are named in
// `skipped` with why.
std::optional<BackupInfo> newestGoodBackup(const QString &folder, QStringList *skipped = nullptr);

struct RestoreResult {
  QString restored; // the backup that now stands in the database
  QString setAside; // where the database as it was is kept (empty when there was none)
  qint64 rows = 0;
};

// Puts the backup in place of the database at DATABASE: the backup is checked first (a damaged
// one is refused and nothing changes), the database as it stands is kept beside it as
// DAON-before-restore-yyyyMMdd-HHmmss.s3db, and the backup's pages are written into the database
// through SQLite, so that every program that has it open reads the restored records.
RestoreResult restoreBackup(const QString &databasePath, const QString &backupPath);

} // namespace daon
