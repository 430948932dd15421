// Backups of the records database on real files: made, rotated, checked and restored, and a
// database with a damaged page, which is not written to.
#include "tests/records_fixture.hpp"

#include <QCryptographicHash>
#include <QDirIterator>
#include <set>

#include "records/backup.hpp"
#include "tests/damaged_page.hpp"

namespace {

QByteArray digestOf(const QString &path, int from = 0) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll().mid(from), QCryptographicHash::Sha256);
}

RecordRows manyRows(int n) {
  RecordRows rows;
  for (int i = 0; i < n; ++i)
    rows.push_back({QStringLiteral("손님%1").arg(i), QStringLiteral("198001011200"), 0, "0", "1",
                    "0", "0", i % 15, "2026-01-01 00:00:00"});
  return rows;
}

QStringList namesIn(const QString &folder) {
  QStringList out;
  for (const BackupInfo &b : listBackups(folder)) out << QFileInfo(b.path).fileName();
  return out;
}

class Backups : public RecordsTest {
protected:
  QString folder() const { return dir.filePath("backup"); }
};

} // namespace

TEST_F(Backups, ABackupIsWholeCheckedPrivateAndListed) {
  dm->merge(manyRows(500));
  const BackupInfo made = makeBackup(dm->databasePath(), folder());
  EXPECT_EQ(made.rows, 500);
  EXPECT_EQ(QFileInfo(made.path).dir().path(), folder());
  EXPECT_TRUE(QFileInfo(made.path).fileName().startsWith("DAON-"));
  EXPECT_EQ(QFile::permissions(made.path) & (QFile::ReadGroup | QFile::ReadOther), 0);
  EXPECT_EQ(QFile::permissions(folder()) & (QFile::ReadGroup | QFile::ReadOther), 0);
  EXPECT_EQ(checkBackup(made.path), 500);
  // Nothing else was left in the folder, and the list shows it with its size and rows.
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  const std::vector<BackupInfo> listed = listBackups(folder());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].rows, 500);
  EXPECT_EQ(listed[0].size, QFileInfo(made.path).size());
  // Two in the same second both stay (the later named -2 and listed first), until the rotation
  // keeps the newest of the day.
  const QDateTime now = QDateTime::currentDateTime();
  const BackupInfo a = makeBackup(dm->databasePath(), folder(), now.addSecs(3600));
  dm->insertRequest(request("하나 더", "199001011200"));
  const BackupInfo b = makeBackup(dm->databasePath(), folder(), now.addSecs(3600));
  EXPECT_EQ(listBackups(folder()).front().path, b.path);
  EXPECT_EQ(listBackups(folder()).front().rows, 501);
  EXPECT_FALSE(QFileInfo::exists(a.path)); // the older of the same day
}

// A kept rotation: the newest backup of each of the last 7 days that have one, and before them the
// newest of each of the last 4 weeks; everything else goes, and only once a new backup is whole.
TEST_F(Backups, TheRotationKeepsSevenDaysAndFourWeeks) {
  dm->insertRequest(request("회전", "199001011200"));
  // Sixty days, two backups a day, and a few days with none.
  const QDateTime start(QDate(2026, 3, 2), QTime(9, 0)); // a Monday
  std::set<QDate> skipped = {start.date().addDays(55), start.date().addDays(40)};
  for (int day = 0; day < 60; ++day) {
    if (skipped.count(start.date().addDays(day))) continue;
    makeBackup(dm->databasePath(), folder(), start.addDays(day));
    makeBackup(dm->databasePath(), folder(), start.addDays(day).addSecs(8 * 3600));
  }
  const std::vector<BackupInfo> kept = listBackups(folder());
  ASSERT_EQ(kept.size(), static_cast<size_t>(kDailyKept + kWeeklyKept));
  QStringList expected;
  // Days 59 back to 53 but 55: the seven newest days that have a backup, each its evening one.
  for (int day : {59, 58, 57, 56, 54, 53, 52})
    expected << start.addDays(day).addSecs(8 * 3600).toString("'DAON-'yyyyMMdd-HHmmss'.s3db'");
  // Before day 52 (its week began on day 49, a Monday): the newest of each week, four of them:
  // days 51 (the rest of day 52's week), 48, 41 and 34.
  for (int day : {51, 48, 41, 34})
    expected << start.addDays(day).addSecs(8 * 3600).toString("'DAON-'yyyyMMdd-HHmmss'.s3db'");
  EXPECT_EQ(namesIn(folder()), expected);
  EXPECT_EQ(rotateBackups(folder()), 0); // a kept rotation is kept as it is
}

// The database with a damaged page: opening it checks it and writes nothing (not even the tables
// it would make); a backup of it is refused, and the older backups stay as they are.
TEST_F(Backups, ADamagedDatabaseIsNotWrittenToNorBackedUp) {
  dm->merge(manyRows(3000));
  const BackupInfo good = makeBackup(dm->databasePath(), folder());
  const QString path = dm->databasePath();
  dm.reset();
  damageAPage(path);
  const QByteArray before = digestOf(path);
  ASSERT_TRUE(QFile::copy(path, path + ".damaged"));
  try {
    RecordStore store(dir.path());
    ADD_FAILURE() << "a damaged database was opened";
  } catch (const DamagedDatabaseError &e) {
    EXPECT_TRUE(e.message().startsWith(path + ": 데이터베이스가 손상되어 쓰지 않습니다"))
        << e.message().toStdString();
    EXPECT_FALSE(e.message().contains('\n'));
  }
  EXPECT_EQ(digestOf(path), before);
  EXPECT_THROW(makeBackup(path, folder(), QDateTime::currentDateTime().addDays(1)), RecordsError);
  EXPECT_EQ(namesIn(folder()), QStringList{QFileInfo(good.path).fileName()});
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  EXPECT_EQ(digestOf(path), before);

  // Restored from the good backup: the damaged file is kept aside page for page, and the
  // database opens again with the backup's rows.
  const RestoreResult r = restoreBackup(path, newestGoodBackup(folder())->path);
  EXPECT_EQ(r.rows, 3000);
  // Every page as it was, after the header (whose change counter a copy sets).
  EXPECT_EQ(digestOf(r.setAside, 100), digestOf(path + ".damaged", 100));
  EXPECT_EQ(QFile::permissions(r.setAside) & (QFile::ReadGroup | QFile::ReadOther), 0);
  RecordStore store(dir.path());
  EXPECT_EQ(store.rowCount(), 3000);
}

// A backup that fails its check is never restored: the database stays as it was and nothing is
// set aside; the newest good one is the one before it.
TEST_F(Backups, ADamagedBackupIsRefused) {
  dm->merge(manyRows(3000));
  const BackupInfo older = makeBackup(dm->databasePath(), folder(), QDateTime::currentDateTime());
  dm->insertRequest(request("나중", "199001011200"));
  const BackupInfo newer =
      makeBackup(dm->databasePath(), folder(), QDateTime::currentDateTime().addDays(1));
  damageAPage(newer.path);
  dm->insertRequest(request("지금", "199001011200"));
  const QByteArray before = digestOf(dm->databasePath());
  try {
    restoreBackup(dm->databasePath(), newer.path);
    ADD_FAILURE() << "a damaged backup was restored";
  } catch (const RecordsError &e) {
    EXPECT_TRUE(e.message().contains("무결성 검사 실패")) << e.message().toStdString();
  }
  EXPECT_EQ(digestOf(dm->databasePath()), before);
  EXPECT_EQ(QDir(dir.path()).entryList({"DAON-before-restore-*"}).size(), 0);
  // A file that is no database at all is refused the same way.
  QFile junk(dir.filePath("junk.s3db"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(8192, 'x'));
  junk.close();
  EXPECT_THROW(restoreBackup(dm->databasePath(), junk.fileName()), RecordsError);
  EXPECT_EQ(digestOf(dm->databasePath()), before);

  QStringList skipped;
  const auto good = newestGoodBackup(folder(), &skipped);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->path, older.path);
  ASSERT_EQ(skipped.size(), 1);
  EXPECT_TRUE(skipped[0].startsWith(newer.path));
  // Restored while this connection is open: it reads the backup's rows at once, and the database
  // as it was (with "지금") is kept aside.
  const RestoreResult r = restoreBackup(dm->databasePath(), good->path);
  EXPECT_EQ(dm->rowCount(), 3000);
  RecordStore aside(dir.filePath("aside"));
  EXPECT_EQ(restoreBackup(aside.databasePath(), r.setAside).rows, 3002);
}
