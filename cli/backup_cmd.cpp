#include "cli/backup_cmd.hpp"

#include <QDir>
#include <QFileInfo>

#include "cli/named_options.hpp"
#include "cli/qtapp.hpp"
#include "records/backup.hpp"
#include "records/recordstore.hpp"

namespace daon {

const char *const kBackupUsage = "daon backup [list] [--folder DIR] [--data-dir DIR]";
const char *const kBackupHelp =
    "Makes a backup of DATA_DIR/DAON.s3db now, with SQLite's online backup (a program using the\n"
    "database meanwhile is not disturbed), checks it (PRAGMA integrity_check) and keeps it as\n"
    "BACKUPS/DAON-yyyyMMdd-HHmmss.s3db, readable by you only; then removes the backups the\n"
    "rotation does not keep (the newest of each of the last 7 days with one, and before them of\n"
    "each of the last 4 weeks). Prints the new backup's path, rows and size. A backup that\n"
    "cannot be made whole (a full disk, a damaged database) exits 1 and leaves the folder as it\n"
    "was. The desktop program and `daon serve` make one by themselves after a day's first change\n"
    "and when they close.\n"
    "  list        the backups, newest first: date and time, size in bytes, saved charts and\n"
    "              path, tab-separated, one a line\n"
    "BACKUPS is --folder, else the folder set in DATA_DIR/daon.ini (Backup/Folder, the desktop\n"
    "program's 설정 → 백업), else DATA_DIR/backup.";

namespace {

using cli::Args;
using cli::Context;
using cli::NamedValues;
using cli::UsageError;

const cli::OptionTable<NamedValues> kBackupOptions = {
    {"--folder", "DIR", "", "", NamedValues::store}};

} // namespace

int cmdBackup(Args args, Context &ctx) {
  NamedValues o;
  const cli::Parsed p = cli::parseNamed(kBackupOptions, args, o);
  if (p.positional.size() > 1 || (p.positional.size() == 1 && p.positional[0] != "list"))
    throw UsageError("takes nothing or 'list'");
  cli::qtApp();
  const QString dataDir = resolveDataDir(QString::fromStdString(ctx.dataDir));
  const QString folder =
      p.has("--folder") ? QString::fromStdString(o.get("--folder")) : backupFolderOf(dataDir);
  if (!p.positional.empty()) {
    const std::vector<BackupInfo> all = listBackups(folder);
    if (all.empty()) ctx.err << "백업이 없습니다: " << folder.toStdString() << '\n';
    for (const BackupInfo &b : all)
      ctx.out << b.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString() << '\t'
              << b.size << '\t' << (b.rows < 0 ? std::string("?") : std::to_string(b.rows)) << '\t'
              << b.path.toStdString() << '\n';
    return 0;
  }
  const BackupInfo made =
      makeBackup(QDir(dataDir).filePath(QString::fromLatin1(RecordStore::kDatabaseFile)), folder);
  ctx.out << "백업을 만들었습니다: " << made.path.toStdString() << " (명식 " << made.rows << "개, "
          << made.size << "바이트)\n";
  return 0;
}

} // namespace daon
