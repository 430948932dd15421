#include "cli/restore_cmd.hpp"

#include <QDir>

#include "cli/named_options.hpp"
#include "cli/qtapp.hpp"
#include "records/backup.hpp"
#include "records/recordstore.hpp"

namespace daon {

const char *const kRestoreUsage = "daon restore FILE|latest [--folder DIR] [--data-dir DIR]";
const char *const kRestoreHelp =
    "Puts a backup in place of DATA_DIR/DAON.s3db: FILE, or `latest`, the newest backup in the\n"
    "backup folder that passes its check (see `daon backup`; newer ones that fail it are named\n"
    "on stderr). The backup is checked first (PRAGMA integrity_check, and the saved charts'\n"
    "table): a damaged one is refused and nothing changes. The database as it stands is kept\n"
    "beside it as DATA_DIR/DAON-before-restore-yyyyMMdd-HHmmss.s3db, then the backup is written\n"
    "into it through SQLite, so that a program that has it open (the desktop program, `daon\n"
    "serve`) reads the restored charts. Prints what was restored and where the old database is.\n"
    "A database damaged at open (every command that uses it then stops with one line and exit\n"
    "status 1) is restored the same way.";

namespace {

using cli::Args;
using cli::Context;
using cli::NamedValues;
using cli::UsageError;

const cli::OptionTable<NamedValues> kRestoreOptions = {
    {"--folder", "DIR", "", "", NamedValues::store}};

} // namespace

int cmdRestore(Args args, Context &ctx) {
  NamedValues o;
  const cli::Parsed p = cli::parseNamed(kRestoreOptions, args, o);
  if (p.positional.size() != 1) throw UsageError("needs FILE or 'latest'");
  cli::qtApp();
  const QString dataDir = resolveDataDir(QString::fromStdString(ctx.dataDir));
  QString file = QString::fromStdString(p.positional[0]);
  if (file == QStringLiteral("latest")) {
    const QString folder =
        p.has("--folder") ? QString::fromStdString(o.get("--folder")) : backupFolderOf(dataDir);
    QStringList skipped;
    const std::optional<BackupInfo> newest = newestGoodBackup(folder, &skipped);
    for (const QString &why : skipped) ctx.err << why.toStdString() << '\n';
    if (!newest)
      throw RecordsError(
          QStringLiteral("%1: 복원할 수 있는 백업이 없습니다. 아무것도 바꾸지 않았습니다.")
              .arg(folder));
    file = newest->path;
  }
  const RestoreResult r =
      restoreBackup(QDir(dataDir).filePath(QString::fromLatin1(RecordStore::kDatabaseFile)), file);
  ctx.out << "복원하였습니다: " << r.restored.toStdString() << " (명식 " << r.rows << "개)\n";
  if (!r.setAside.isEmpty())
    ctx.out << "이전 데이터베이스는 " << r.setAside.toStdString() << "에 두었습니다.\n";
  return 0;
}

} // namespace daon
