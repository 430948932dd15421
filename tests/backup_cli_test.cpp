// `daon backup`, `daon restore` and `daon serve` stopping, run as a user runs them: the daon
// program itself, on real databases in a temporary folder, cut short by a full disk, kill -9 and
// SIGTERM.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/damaged_page.hpp"
#include "tests/daon_process.hpp"
#include "tests/raw_sql.hpp"

namespace {

class BackupCli : public testing::Test {
protected:
  QTemporaryDir dir;
  QStringList data(QStringList args) { return args << "--data-dir" << dir.path(); }
  QString database() const { return dir.filePath("DAON.s3db"); }
  QString folder() const { return dir.filePath("backup"); }
  // A book of `rows` clients with memos of `memoBytes`, written by another program's SQL after
  // daon made the tables.
  void fill(int rows, int memoBytes) {
    ASSERT_EQ(daon(data({"records", "add", "--name", "첫손님", "--birth", "198001011200"})).code,
              0);
    rawSql(database(),
           {QStringLiteral("with recursive c(i) as (select 1 union all select i + 1 from c where "
                           "i < %1) insert into MyungSik (NAME, BIRTH, YANGUM, SEX, YAJA, "
                           "JUNGJONG, DOSI) select '손님' || i, '198001011200', '0', '1', '0', "
                           "'0', i % 15 from c")
                .arg(rows - 1),
            QStringLiteral("insert into MyungSikNote (SEQ, MEMO, TAGS) select SEQ, "
                           "hex(randomblob(%1)), '' from MyungSik")
                .arg(memoBytes / 2)});
  }
  // The listed backups: date, size, rows, path.
  std::vector<QStringList> listed() {
    std::vector<QStringList> out;
    const ProcessRun r = daon(data({"backup", "list"}));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    for (const QString &line : r.out.split('\n', Qt::SkipEmptyParts))
      out.push_back(line.split('\t'));
    return out;
  }
  QStringList partials() const {
    return QDir(folder()).entryList({".DAON-*.partial"}, QDir::Files | QDir::Hidden);
  }
};

QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(BackupCli, BackUpListRestoreLatest) {
  fill(2000, 40);
  const ProcessRun made = daon(data({"backup"}));
  ASSERT_EQ(made.code, 0) << made.err.toStdString();
  EXPECT_TRUE(QRegularExpression("^백업을 만들었습니다: .*/backup/DAON-\\d{8}-\\d{6}\\.s3db "
                                 "\\(명식 2000개, \\d+바이트\\)\\n$")
                  .match(made.out)
                  .hasMatch())
      << made.out.toStdString();
  const auto list = listed();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                  .match(list[0][0])
                  .hasMatch());
  EXPECT_EQ(list[0][1].toLongLong(), QFileInfo(list[0][3]).size());
  EXPECT_EQ(list[0][2], "2000");

  // Changes after the backup: one added, one deleted.
  daon(data({"records", "add", "--name", "나중손님", "--birth", "199001011200"}));
  daon(data({"records", "delete", "1"}));
  const QString later = daon(data({"records", "list"})).out;
  const ProcessRun restored = daon(data({"restore", "latest"}));
  ASSERT_EQ(restored.code, 0) << restored.err.toStdString();
  EXPECT_TRUE(restored.out.startsWith("복원하였습니다: " + list[0][3] + " (명식 2000개)\n"))
      << restored.out.toStdString();
  const QString aside =
      QRegularExpression("이전 데이터베이스는 (.*)에 두었습니다").match(restored.out).captured(1);
  EXPECT_TRUE(QFileInfo(aside).fileName().startsWith("DAON-before-restore-"))
      << aside.toStdString();
  const QString now = daon(data({"records", "list"})).out;
  EXPECT_TRUE(now.contains("\t첫손님\t"));
  EXPECT_FALSE(now.contains("나중손님"));
  // The database as it was before the restore, restored in turn, gives the later list back.
  ASSERT_EQ(daon(data({"restore", aside})).code, 0);
  EXPECT_EQ(daon(data({"records", "list"})).out, later);

  // Usage: one word or none.
  EXPECT_EQ(daon(data({"backup", "now"})).code, 2);
  EXPECT_EQ(daon(data({"restore"})).code, 2);
  const ProcessRun none = daon({"restore", "latest", "--data-dir", dir.filePath("empty")});
  EXPECT_EQ(none.code, 1);
  EXPECT_TRUE(none.err.contains("복원할 수 있는 백업이 없습니다")) << none.err.toStdString();
}

// A damaged database: every command that would open it prints one line and exits 1, and writes
// nothing; `daon backup` refuses it (the good backups stay); `restore latest` skips a damaged
// backup and puts the newest good one in place.
TEST_F(BackupCli, ADamagedDatabaseStopsEveryCommandUntilRestored) {
  fill(3000, 40);
  ASSERT_EQ(daon(data({"backup"})).code, 0);
  QThread::sleep(1); // the next backup gets a name of its own second
  daon(data({"records", "add", "--name", "둘째", "--birth", "199001011200"}));
  ASSERT_EQ(daon(data({"backup"})).code, 0);
  const auto two = listed();
  ASSERT_EQ(two.size(), 1u); // the same day: the rotation keeps the newer
  damageAPage(two[0][3]);
  damageAPage(database());
  const QByteArray damaged = bytesOf(database());
  for (const QStringList &args :
       {QStringList{"records", "list"},
        QStringList{"records", "add", "--name", "x", "--birth", "199001011200"},
        QStringList{"serve", "--port", "0", "--http-port", "0"}}) {
    const ProcessRun r = daon(data(args));
    EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
    // One line of ours (Qt may add its own notes about the environment before it).
    QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString &l) { return l.startsWith("QStandardPaths: "); });
    EXPECT_EQ(lines.size(), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("데이터베이스가 손상되어 쓰지 않습니다")) << r.err.toStdString();
  }
  const ProcessRun backup = daon(data({"backup"}));
  EXPECT_EQ(backup.code, 1);
  EXPECT_TRUE(backup.err.contains("이전 백업은 그대로입니다")) << backup.err.toStdString();
  EXPECT_EQ(bytesOf(database()), damaged);
  ASSERT_EQ(listed().size(), 1u);

  // The one backup is damaged too: nothing to restore, nothing changes.
  const ProcessRun refused = daon(data({"restore", two[0][3]}));
  EXPECT_EQ(refused.code, 1);
  EXPECT_TRUE(refused.err.contains("무결성 검사 실패")) << refused.err.toStdString();
  EXPECT_EQ(daon(data({"restore", "latest"})).code, 1);
  EXPECT_EQ(bytesOf(database()), damaged);
  EXPECT_TRUE(QDir(dir.path()).entryList({"DAON-before-restore-*"}).isEmpty());

  // A good backup from another folder (--folder) is restored; the damaged database is kept aside.
  QTemporaryDir other;
  ASSERT_EQ(daon({"records", "add", "--name", "다른곳", "--birth", "199001011200", "--data-dir",
                  other.path()})
                .code,
            0);
  ASSERT_EQ(daon({"backup", "--folder", dir.filePath("good"), "--data-dir", other.path()}).code, 0);
  const ProcessRun restored = daon(data({"restore", "latest", "--folder", dir.filePath("good")}));
  ASSERT_EQ(restored.code, 0) << restored.err.toStdString();
  EXPECT_EQ(daon(data({"records", "list"})).out.section('\t', 1, 1), "다른곳");
  const QStringList aside = QDir(dir.path()).entryList({"DAON-before-restore-*"});
  ASSERT_EQ(aside.size(), 1);
  // Every page as it was, after the header (whose change counter a copy sets).
  EXPECT_EQ(bytesOf(dir.filePath(aside[0])).mid(100), damaged.mid(100));
}

// The backup folder on a full disk (a file-size limit the copy runs into): the backup fails with
// its reason, nothing half-written is left or listed, and the older backups stay as they were.
TEST_F(BackupCli, AFullDiskKeepsTheOldBackups) {
  fill(5000, 200);
  ASSERT_EQ(daon(data({"backup"})).code, 0);
  const auto before = listed();
  ASSERT_EQ(before.size(), 1u);
  const QByteArray old = bytesOf(before[0][3]);
  ASSERT_GT(old.size(), 1024 * 1024);
  daon(data({"records", "add", "--name", "새손님", "--birth", "199001011200"}));
  for (int kib : {0, 64, 900}) {
    const ProcessRun r = daonOnAFullDisk(data({"backup"}), kib);
    EXPECT_EQ(r.code, 1) << kib;
    EXPECT_EQ(r.out, "") << kib;
    EXPECT_TRUE(r.err.contains("백업을 만들지 못했습니다") &&
                r.err.contains("이전 백업은 그대로입니다"))
        << r.err.toStdString();
    const auto after = listed();
    ASSERT_EQ(after.size(), 1u) << kib;
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(bytesOf(before[0][3]), old);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 1) << kib;
  }
}

// kill -9 while `daon backup` copies and checks a big book: whatever moment it dies, no half
// backup is listed (the list shows only whole, checked ones), and the next backup clears what the
// killed ones left.
TEST_F(BackupCli, AKilledBackupIsNeverListed) {
  fill(60000, 1000); // about 70 MB
  ASSERT_EQ(daon(data({"backup"})).code, 0);
  const auto first = listed();
  ASSERT_EQ(first.size(), 1u);
  QThread::sleep(1);
  int killed = 0;
  for (int delayMs : {0, 20, 80, 200, 500}) {
    QProcess p;
    p.start(DAON_BINARY, data({"backup"}));
    ASSERT_TRUE(p.waitForStarted());
    QElapsedTimer t;
    t.start();
    while (partials().isEmpty() && p.state() == QProcess::Running && t.elapsed() < 20000)
      QThread::usleep(500);
    QThread::msleep(static_cast<unsigned long>(delayMs));
    if (p.state() == QProcess::Running) {
      ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
      ++killed;
    }
    p.waitForFinished(30000);
    // Every listed backup is whole: its rows are read, its size is the file's.
    for (const QStringList &b : listed()) {
      EXPECT_EQ(b[2], "60000") << b.join(' ').toStdString();
      EXPECT_EQ(b[1].toLongLong(), QFileInfo(b[3]).size());
      EXPECT_TRUE(QFileInfo(b[3]).fileName().startsWith("DAON-"));
    }
  }
  EXPECT_GE(killed, 3); // the copy and check of 70 MB outlast most of the delays
  ASSERT_EQ(daon(data({"backup"})).code, 0);
  EXPECT_TRUE(partials().isEmpty()) << partials().join(' ').toStdString();
  EXPECT_EQ(listed().size(), 1u); // today's newest
}

namespace {

// One POST /api/records on a connection of its own; the new SEQ, or -1 when the server did not
// answer 201 (it stopped).
qint64 postRecord(quint16 port, const QByteArray &key, int i) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  qint64 seq = -1;
  if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
    const QByteArray body =
        QStringLiteral("{\"name\":\"종료%1\",\"birth\":\"199001011200\",\"calendar\":0,\"sex\":1}")
            .arg(i)
            .toUtf8();
    const QByteArray request = "POST /api/records HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: "
                               "Bearer " +
                               key + "\r\nContent-Type: application/json\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
                               body;
    if (::send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL) ==
        request.size()) {
      QByteArray reply;
      char buf[4096];
      ssize_t n;
      while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<int>(n));
      const QRegularExpressionMatch m =
          QRegularExpression("^HTTP/1.1 201.*\\{\"seq\":(\\d+)\\}",
                             QRegularExpression::DotMatchesEverythingOption)
              .match(QString::fromUtf8(reply));
      if (m.hasMatch()) seq = m.captured(1).toLongLong();
    }
  }
  ::close(fd);
  return seq;
}

} // namespace

// `daon serve --hide-key` stopped by SIGTERM (systemd's stop) while phones add clients: the server
// finishes the write under way, makes its closing backup and exits 0; every add it answered is in
// the database and in that backup.
TEST_F(BackupCli, SigtermDuringWritesLosesNothing) {
  fill(200, 40);
  QProcess server;
  // As the service runs it: the log gets the address without the key, which `daon key` shows.
  server.start(DAON_BINARY, data({"serve", "--port", "0", "--http-port", "0", "--listen",
                                  "127.0.0.1", "--hide-key"}));
  QString web;
  while (!web.startsWith("web: ")) {
    while (!server.canReadLine()) ASSERT_TRUE(server.waitForReadyRead(10000));
    web = QString::fromUtf8(server.readLine()).trimmed();
  }
  EXPECT_TRUE(
      QRegularExpression("^web: http://127\\.0\\.0\\.1:[0-9]+/\\?key=…$").match(web).hasMatch())
      << web.toStdString();
  const auto port = static_cast<quint16>(QUrl(web.mid(5)).port());
  const QByteArray key = daon(data({"key"})).out.trimmed().toLatin1();
  ASSERT_EQ(key.size(), 32);

  std::mutex m;
  std::vector<qint64> acked;
  std::atomic<bool> stop{false};
  std::vector<std::thread> phones;
  for (int t = 0; t < 3; ++t)
    phones.emplace_back([&, t] {
      for (int i = 0; !stop; ++i) {
        const qint64 seq = postRecord(port, key, t * 100000 + i);
        if (seq < 0) {
          if (::kill(static_cast<pid_t>(server.processId()), 0) != 0) return;
          QThread::msleep(1);
          continue;
        }
        const std::lock_guard lock(m);
        acked.push_back(seq);
      }
    });
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 20000) {
    {
      const std::lock_guard lock(m);
      if (acked.size() >= 60) break;
    }
    QThread::msleep(5);
  }
  ::kill(static_cast<pid_t>(server.processId()), SIGTERM);
  ASSERT_TRUE(server.waitForFinished(30000));
  stop = true;
  for (auto &p : phones) p.join();
  EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(server.exitCode(), 0) << server.readAllStandardError().toStdString();
  EXPECT_TRUE(QString::fromUtf8(server.readAllStandardOutput()).contains("phone link stopped"));

  ASSERT_GE(acked.size(), 60u);
  QSet<qint64> stored;
  const QString list = daon(data({"records", "list"})).out;
  for (const QString &line : list.split('\n', Qt::SkipEmptyParts))
    stored.insert(line.section('\t', 0, 0).toLongLong());
  for (qint64 seq : acked) EXPECT_TRUE(stored.contains(seq)) << seq;
  // The backup made as it stopped holds every row.
  const auto backups = listed();
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0][2].toLongLong(), stored.size());
}
