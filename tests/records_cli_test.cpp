// The records, serve and sync commands, run as a user runs them: the daon program itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <csignal>
#include <cstdio>

#include "tests/daon_process.hpp"

namespace {

class RecordsCli : public testing::Test {
protected:
  QTemporaryDir dir;
  QStringList data(QStringList args) { return args << "--data-dir" << dir.path(); }
};

} // namespace

TEST_F(RecordsCli, AddListDeleteExportImport) {
  EXPECT_EQ(daon(data({"records", "add", "--name", "홍길동", "--birth", "197010210700"})).code, 0);
  EXPECT_EQ(
      daon(data({"records", "add", "--name", "윤달", "--birth", "202302011530", "--calendar", "2"}))
          .code,
      0);
  const ProcessRun rejected =
      daon(data({"records", "add", "--name", "x", "--birth", "198004310000"}));
  EXPECT_EQ(rejected.code, 1);
  EXPECT_EQ(rejected.err.trimmed(),
            "잘못 입력하셨습니다. 198010100700 과 같이 생년월일시를 정확히 입력해 주세요.");
  // A birth the chart window reads the first 12 digits of is not stored as typed; a refused
  // row prints nothing on stdout.
  const ProcessRun long17 =
      daon(data({"records", "add", "--name", "x", "--birth", "19900101120000999"}));
  EXPECT_EQ(long17.code, 1);
  EXPECT_EQ(long17.out, "");
  EXPECT_TRUE(long17.err.contains("12자리")) << long17.err.toStdString();
  // Validated under the sky asked for: the precise sky covers 1600..2400 only.
  EXPECT_EQ(daon(data({"records", "add", "--name", "옛", "--birth", "150001011200"})).code, 0);
  const ProcessRun precise =
      daon(data({"records", "add", "--name", "옛", "--birth", "150001011200", "--sky", "precise"}));
  EXPECT_EQ(precise.code, 1);
  EXPECT_TRUE(precise.err.contains("1600")) << precise.err.toStdString();
  daon(data({"records", "delete", "3"}));
  // SEQ first, as `records delete` needs it.
  EXPECT_EQ(
      daon(data({"records", "list"})).out,
      "2\t윤달\t2023년 02월 01일 15시 30분 \t윤\n1\t홍길동\t1970년 10월 21일 07시 00분 \t양\n");
  EXPECT_EQ(daon(data({"records", "list", "--order", "BIRTH"})).out.section('\t', 1, 1), "홍길동");
  EXPECT_EQ(daon(data({"records", "find", "홍"})).out.section('\t', 0, 1), "1\t홍길동");
  EXPECT_EQ(daon(data({"records", "find", "박"})).code, 1);

  const QString file = dir.filePath("backup.daon");
  EXPECT_EQ(daon(data({"records", "export", file})).out, "2 rows written to " + file + "\n");
  EXPECT_EQ(daon(data({"records", "import", file})).out, "0 rows added, 2 skipped\n");
  EXPECT_EQ(daon(data({"records", "delete-all"})).code, 2);
  EXPECT_EQ(daon(data({"records", "delete-all", "--yes"})).out, "2 rows deleted\n");
  EXPECT_EQ(daon(data({"records", "import", file})).out, "2 rows added, 0 skipped\n");
  EXPECT_EQ(daon(data({"records", "delete", "999"})).code, 1);
  const ProcessRun missing = daon(data({"records", "import", dir.filePath("none.daon")}));
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "파일이 존재하지 않습니다.\n");
  // DAON_DATA_DIR names the folder when --data-dir does not.
  QProcess p;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("DAON_DATA_DIR", dir.path());
  p.setProcessEnvironment(env);
  p.start(DAON_BINARY, {"records", "list"});
  p.waitForFinished(30000);
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).count('\n'), 2);
}

// `records list --find 대운전환:YEAR` follows when a decade starts: by 대운수 (the year), or
// exactly (the day) with --luck-start exact or the windows' setting in daon.ini.
TEST_F(RecordsCli, TheLuckTurnFollowsTheLuckStartRule) {
  // 1976 윤8월 15일 05:30, a woman: 대운수 10 (1985, 1995 …), exactly 1986-11-19 (…, 2026-11-19).
  ASSERT_EQ(
      daon(data({"records", "add", "--name", "을", "--birth", "197608150530", "--calendar", "2"}))
          .code,
      0);
  const ProcessRun age = daon(data({"records", "list", "--find", "대운전환:2025"}));
  EXPECT_EQ(age.code, 0) << age.err.toStdString();
  EXPECT_TRUE(age.out.startsWith("1\t을\t") && age.out.endsWith("\t2025\n"))
      << age.out.toStdString();
  EXPECT_EQ(daon(data({"records", "list", "--find", "대운전환:2026"})).code, 1);
  const ProcessRun exact =
      daon(data({"records", "list", "--find", "대운전환:2026", "--luck-start", "exact"}));
  EXPECT_TRUE(exact.out.contains("\t2026-11-19\n")) << exact.out.toStdString();
  QFile ini(dir.filePath("daon.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Readings]\nLuckStart=exact\n");
  ini.close();
  EXPECT_TRUE(
      daon(data({"records", "list", "--find", "대운전환:2026"})).out.contains("2026-11-19"));
  EXPECT_EQ(daon(data({"records", "list", "--find", "x", "--luck-start", "soon"})).code, 2);
}

TEST_F(RecordsCli, ServeSyncAndStopOnSignal) {
  daon(data({"records", "add", "--name", "서버", "--birth", "197010210700"}));
  QProcess server;
  server.start(DAON_BINARY,
               data({"serve", "--port", "0", "--http-port", "0", "--listen", "127.0.0.1"}));
  ASSERT_TRUE(server.waitForReadyRead(10000));
  const QString banner = QString::fromUtf8(server.readLine());
  const QString port = banner.section(' ', 5, 5);
  ASSERT_TRUE(banner.startsWith("phone link listening on port ")) << banner.toStdString();
  while (!server.canReadLine()) ASSERT_TRUE(server.waitForReadyRead(10000));
  const QString web = QString::fromUtf8(server.readLine()).trimmed();
  EXPECT_TRUE(QRegularExpression("^web: http://127\\.0\\.0\\.1:[0-9]+/\\?key=[0-9a-f]{32}$")
                  .match(web)
                  .hasMatch())
      << web.toStdString();

  const QString key = web.section("key=", 1);
  const QString host = "127.0.0.1:" + port;
  // "certificate: SHA-256 FP (https port P, phone link TLS port Q)"
  while (!server.canReadLine()) ASSERT_TRUE(server.waitForReadyRead(10000));
  const QRegularExpressionMatch certificate =
      QRegularExpression("^certificate: SHA-256 ([0-9A-F:]{95}) \\(https port [0-9]+, phone link "
                         "TLS port ([0-9]+)\\)$")
          .match(QString::fromUtf8(server.readLine()).trimmed());
  ASSERT_TRUE(certificate.hasMatch());
  const QString pinned = certificate.captured(1);
  const QString tlsHost = "127.0.0.1:" + certificate.captured(2);

  const QString fetched = dir.filePath("fetched.daon");
  EXPECT_EQ(daon({"sync", "fetch", host, "--key", key, fetched}).out,
            "1 rows written to " + fetched + "\n");
  EXPECT_EQ(QFile::permissions(fetched) & (QFile::ReadGroup | QFile::ReadOther), 0);
  // Fetched onto a full disk: the file that was there stays, and the command fails.
  const ProcessRun full = daonOnAFullDisk({"sync", "fetch", host, "--key", key, fetched}, 0);
  EXPECT_EQ(full.code, 1);
  EXPECT_EQ(daon({"records", "import", fetched, "--data-dir", dir.filePath("copy")}).out,
            "1 rows added, 0 skipped\n");
  const ProcessRun noKey = daon({"sync", "fetch", host});
  EXPECT_EQ(noKey.code, 2);
  const ProcessRun wrongKey = daon({"sync", "fetch", host, "--key", QString(32, '0')});
  EXPECT_EQ(wrongKey.code, 1);
  EXPECT_TRUE(wrongKey.err.contains("연결 키")) << wrongKey.err.toStdString();

  QTemporaryDir other;
  daon({"records", "add", "--name", "폰", "--birth", "199001011200", "--data-dir", other.path()});
  const QString phone = other.filePath("phone.daon");
  daon({"records", "export", phone, "--data-dir", other.path()});
  const ProcessRun pushed = daon({"sync", "push", host, "--key", key, phone});
  EXPECT_EQ(pushed.out, "{\"added\":1,\"skipped\":0}\n");
  EXPECT_EQ(pushed.code, 0);
  EXPECT_EQ(daon({"sync", "push", host, "--key", key, phone}).out, "{\"added\":0,\"skipped\":1}\n");
  // The reply came after the merge: the next fetch sees the row.
  EXPECT_TRUE(daon({"sync", "fetch", host, "--key", key}).out.contains("NAME=\"폰\""));
  EXPECT_EQ(daon({"sync", "fetch", "127.0.0.1:1", "--key", key}).code, 1);
  // Over TLS, to the computer holding the certificate of that fingerprint only.
  const ProcessRun overTls =
      daon({"sync", "fetch", tlsHost, "--key", key, "--fingerprint", pinned});
  EXPECT_EQ(overTls.code, 0) << overTls.err.toStdString();
  EXPECT_TRUE(overTls.out.contains("NAME=\"폰\""));
  QString otherPin = pinned;
  otherPin[0] = otherPin[0] == '0' ? '1' : '0';
  const ProcessRun elsewhere =
      daon({"sync", "push", tlsHost, "--key", key, "--fingerprint", otherPin, phone});
  EXPECT_EQ(elsewhere.code, 1);
  EXPECT_TRUE(elsewhere.err.contains("인증서 지문이 다릅니다")) << elsewhere.err.toStdString();

  // A push the server refuses: the reply is printed and the exit code says so.
  QFile bad(other.filePath("bad.daon"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write(
      "<daon-records><table><rows><row NAME=\"x\" BIRTH=\"1\"/></rows></table></daon-records>");
  bad.close();
  const ProcessRun refused = daon({"sync", "push", host, "--key", key, bad.fileName()});
  EXPECT_EQ(refused.code, 1);
  EXPECT_TRUE(refused.out.contains("\"refused\":1")) << refused.out.toStdString();

  ::kill(static_cast<pid_t>(server.processId()), SIGTERM);
  ASSERT_TRUE(server.waitForFinished(10000));
  EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(server.exitCode(), 0);
  EXPECT_TRUE(QString::fromUtf8(server.readAllStandardOutput()).contains("phone link stopped"));
}

// A browser paired with `daon serve` is still paired after the server stops and starts again:
// its session is kept in the data folder.
TEST_F(RecordsCli, PairingSurvivesARestartOfServe) {
  QStringList fingerprints;
  auto start = [&](QProcess &server) {
    server.start(DAON_BINARY,
                 data({"serve", "--port", "0", "--http-port", "0", "--listen", "127.0.0.1"}));
    QString web;
    while (!web.startsWith("web: ")) {
      while (!server.canReadLine())
        if (!server.waitForReadyRead(10000)) return QString();
      web = QString::fromUtf8(server.readLine()).trimmed();
    }
    // The certificate's fingerprint follows: the phone compares it with what its browser shows.
    while (!server.canReadLine())
      if (!server.waitForReadyRead(10000)) return QString();
    fingerprints << QString::fromUtf8(server.readLine()).trimmed();
    return web.mid(5); // http://127.0.0.1:PORT/?key=KEY
  };
  auto stop = [](QProcess &server) {
    ::kill(static_cast<pid_t>(server.processId()), SIGTERM);
    server.waitForFinished(10000);
  };
  // One request on its own connection; the whole answer back.
  auto call = [](const QUrl &url, const QByteArray &head) {
    QTcpSocket s;
    s.connectToHost(url.host(), static_cast<quint16>(url.port()));
    if (!s.waitForConnected(5000)) return QByteArray();
    s.write("GET " + url.path(QUrl::FullyEncoded).toLatin1() +
            (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded).toLatin1() : QByteArray()) +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + head + "\r\n");
    QByteArray reply;
    while (s.waitForReadyRead(5000)) reply += s.readAll();
    return reply;
  };
  QProcess first;
  const QUrl pairing(start(first));
  ASSERT_TRUE(pairing.isValid());
  const QByteArray paired = call(pairing, {});
  ASSERT_TRUE(paired.startsWith("HTTP/1.1 303")) << paired.toStdString();
  const QRegularExpressionMatch cookie =
      QRegularExpression("Set-Cookie: (daon_session=[0-9a-f]+)").match(QString::fromLatin1(paired));
  ASSERT_TRUE(cookie.hasMatch());
  stop(first);

  QProcess second;
  const QUrl again(start(second));
  ASSERT_TRUE(again.isValid());
  QUrl list = again;
  list.setQuery(QString());
  const QByteArray page = call(list, "Cookie: " + cookie.captured(1).toLatin1() + "\r\n");
  EXPECT_TRUE(page.startsWith("HTTP/1.1 200")) << page.left(200).toStdString();
  EXPECT_TRUE(call(list, {}).startsWith("HTTP/1.1 401")); // and without it, nothing
  stop(second);
  // The certificate made at the first start is kept (for the owner only) and served again: the
  // same fingerprint both times, that of the file in the data folder.
  const QString kept = dir.filePath("daon-web.crt");
  const QList<QSslCertificate> file = QSslCertificate::fromPath(kept);
  ASSERT_EQ(file.size(), 1);
  const QString fingerprint =
      QString::fromLatin1(file[0].digest(QCryptographicHash::Sha256).toHex(':').toUpper());
  ASSERT_EQ(fingerprints.size(), 2);
  for (const QString &line : fingerprints)
    EXPECT_TRUE(line.startsWith("certificate: SHA-256 " + fingerprint + " (https port "))
        << line.toStdString();
  for (const char *name : {"daon-web.crt", "daon-web.pem"})
    EXPECT_EQ(QFile::permissions(dir.filePath(QLatin1String(name))) &
                  (QFile::ReadGroup | QFile::ReadOther),
              0)
        << name;
}

// A new key made by another process (`daon key --renew`, as the desktop's button on the same
// folder) is seen by a running `daon serve` at once: the old key is refused, the new one works,
// the old session cookie is refused and a link connection paired with the old key is closed
// within a second.
TEST_F(RecordsCli, ANewKeyFromAnotherProcessEndsEverySessionAndLink) {
  daon(data({"records", "add", "--name", "키", "--birth", "197010210700"}));
  QProcess server;
  server.start(DAON_BINARY,
               data({"serve", "--port", "0", "--http-port", "0", "--listen", "127.0.0.1"}));
  ASSERT_TRUE(server.waitForReadyRead(10000));
  const quint16 linkPort =
      static_cast<quint16>(QString::fromUtf8(server.readLine()).section(' ', 5, 5).toUInt());
  while (!server.canReadLine()) ASSERT_TRUE(server.waitForReadyRead(10000));
  const QUrl web(QString::fromUtf8(server.readLine()).trimmed().mid(5));
  const QString oldKey = QUrlQuery(web).queryItemValue("key");
  ASSERT_EQ(daon(data({"key"})).out, oldKey + "\n");

  auto call = [&](const QByteArray &target, const QByteArray &head) {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(web.port()));
    if (!s.waitForConnected(5000)) return QByteArray();
    s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + head +
            "\r\n");
    QByteArray reply;
    while (s.waitForReadyRead(5000)) reply += s.readAll();
    return reply;
  };
  const QByteArray paired = call("/?key=" + oldKey.toLatin1(), {});
  const QRegularExpressionMatch cookie =
      QRegularExpression("Set-Cookie: (daon_session=[0-9a-f]+)").match(QString::fromLatin1(paired));
  ASSERT_TRUE(cookie.hasMatch()) << paired.toStdString();
  const QByteArray withCookie = "Cookie: " + cookie.captured(1).toLatin1() + "\r\n";
  ASSERT_TRUE(call("/api/records", withCookie).startsWith("HTTP/1.1 200"));

  // A phone's link connection, paired with the old key.
  QTcpSocket link;
  link.connectToHost(QStringLiteral("127.0.0.1"), linkPort);
  ASSERT_TRUE(link.waitForConnected(5000));
  const QByteArray hello = "KEY " + oldKey.toLatin1();
  QByteArray header(4, '\0');
  header[3] = static_cast<char>(hello.size());
  link.write(header + hello);
  QByteArray answer;
  while (answer.size() < 6 && link.waitForReadyRead(5000)) answer += link.readAll();
  ASSERT_EQ(answer, QByteArray("\0\0\0\2OK", 6));

  const ProcessRun renewed = daon(data({"key", "--renew"}));
  ASSERT_EQ(renewed.code, 0);
  const QString newKey = renewed.out.trimmed();
  ASSERT_EQ(newKey.size(), 32);
  ASSERT_NE(newKey, oldKey);
  EXPECT_EQ(daon(data({"key"})).out, newKey + "\n");
  QElapsedTimer t;
  t.start();
  const bool closed =
      link.state() == QAbstractSocket::UnconnectedState || link.waitForDisconnected(1000);
  EXPECT_TRUE(closed) << "the paired link connection is still open";
  std::printf("paired link connection closed %lld ms after the new key was written\n",
              static_cast<long long>(t.elapsed()));

  const QByteArray bearerOld = "Authorization: Bearer " + oldKey.toLatin1() + "\r\n";
  const QByteArray bearerNew = "Authorization: Bearer " + newKey.toLatin1() + "\r\n";
  EXPECT_TRUE(call("/api/records", bearerOld).startsWith("HTTP/1.1 401"));
  EXPECT_TRUE(call("/api/records", withCookie).startsWith("HTTP/1.1 401"));
  EXPECT_TRUE(call("/?key=" + oldKey.toLatin1(), {}).startsWith("HTTP/1.1 401"));
  EXPECT_TRUE(call("/api/records", bearerNew).startsWith("HTTP/1.1 200"));
  const QString host = QStringLiteral("127.0.0.1:%1").arg(linkPort);
  EXPECT_EQ(daon({"sync", "fetch", host, "--key", oldKey}).code, 1);
  EXPECT_TRUE(daon({"sync", "fetch", host, "--key", newKey}).out.contains("NAME=\"키\""));
  EXPECT_EQ(daon(data({"key", "extra"})).code, 2);

  ::kill(static_cast<pid_t>(server.processId()), SIGTERM);
  ASSERT_TRUE(server.waitForFinished(10000));
}

// `records edit` reads the newest revision and writes over it: edits one after another, and after
// a change by another program, all go through.
TEST_F(RecordsCli, EditWritesOverTheNewestRevision) {
  ASSERT_EQ(
      daon(data({"records", "add", "--name", "편집", "--birth", "197010210700", "--memo", "처음"}))
          .out,
      "saved SEQ 1\n");
  EXPECT_EQ(daon(data({"records", "edit", "1", "--memo", "둘째"})).out, "edited SEQ 1\n");
  QProcess sqlite;
  sqlite.start("sqlite3", {dir.filePath("DAON.s3db"), "update MyungSik set SEX='0' where SEQ=1"});
  const bool changed = sqlite.waitForFinished(10000) && sqlite.exitCode() == 0;
  const ProcessRun third = daon(data({"records", "edit", "1", "--tags", "단골"}));
  EXPECT_EQ(third.out, "edited SEQ 1\n") << third.err.toStdString();
  const QString shown = daon(data({"records", "show", "1"})).out;
  EXPECT_TRUE(shown.contains("\"memo\": \"둘째\"")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("단골"));
  if (changed) {
    EXPECT_TRUE(shown.contains("\"sex\": 0")) << shown.toStdString();
  }
}

// A client's phone and e-mail (add, edit: one given replaces that one only) and consultations
// (history, history --add), found by the search, shown by show.
TEST_F(RecordsCli, ContactsAndConsultations) {
  ASSERT_EQ(daon(data({"records", "add", "--name", "연락", "--birth", "197010210700", "--phone",
                       " 010-1234-5678 ", "--email", "hong@example.kr"}))
                .out,
            "saved SEQ 1\n");
  const ProcessRun badPhone =
      daon(data({"records", "add", "--name", "x", "--birth", "197010210700", "--phone", "12-34"}));
  EXPECT_EQ(badPhone.code, 2);
  EXPECT_TRUE(badPhone.err.contains("7자리")) << badPhone.err.toStdString();
  const ProcessRun badEmail = daon(data({"records", "edit", "1", "--email", "hong.example.kr"}));
  EXPECT_EQ(badEmail.code, 2);
  EXPECT_TRUE(badEmail.err.contains("이메일")) << badEmail.err.toStdString();

  EXPECT_EQ(daon(data({"records", "history", "1"})).out, "");
  EXPECT_EQ(
      daon(data({"records", "history", "1", "--add", "첫 상담\\n둘째 줄", "--date", "2026-03-01"}))
          .out,
      "added to SEQ 1 on 2026-03-01\n");
  EXPECT_EQ(daon(data({"records", "history", "1", "--add", "최근", "--date", "2026-12-01"})).code,
            0);
  const ProcessRun today = daon(data({"records", "history", "1", "--add", "오늘"}));
  EXPECT_EQ(today.out, "added to SEQ 1 on " + QDate::currentDate().toString(Qt::ISODate) + "\n");
  for (const QStringList &bad :
       {QStringList{"history", "1", "--add", "x", "--date", "2026-02-30"},
        QStringList{"history", "1", "--date", "2026-02-01"}, QStringList{"history"}})
    EXPECT_EQ(daon(data(QStringList{"records"} + bad)).code, 2) << bad.join(' ').toStdString();
  EXPECT_EQ(daon(data({"records", "history", "1", "--add", "  "})).code, 1);
  const ProcessRun none = daon(data({"records", "history", "9"}));
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.err, "daon: records: no record with SEQ 9\n");

  // The edit keeps the history, and the contact it does not give.
  EXPECT_EQ(daon(data({"records", "edit", "1", "--phone", "02-123-4567", "--memo", "메모"})).out,
            "edited SEQ 1\n");
  const QString expected = QDate::currentDate().toString(Qt::ISODate) +
                           "\t오늘\n2026-12-01\t최근\n2026-03-01\t첫 상담\\n둘째 줄\n";
  if (QDate::currentDate() >= QDate(2026, 12, 1))
    EXPECT_EQ(daon(data({"records", "history", "1"})).out, expected);
  const QString shown = daon(data({"records", "show", "1"})).out;
  EXPECT_TRUE(shown.contains("\"phone\": \"02-123-4567\"")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("\"email\": \"hong@example.kr\""));
  EXPECT_TRUE(shown.contains("\"text\": \"최근\""));
  EXPECT_EQ(daon(data({"records", "list", "--find", "-4567"})).out.section('\t', 0, 0), "1");
  EXPECT_EQ(daon(data({"records", "list", "--find", "hong@"})).out.section('\t', 0, 0), "1");
  // "" removes it.
  daon(data({"records", "edit", "1", "--email", ""}));
  EXPECT_FALSE(daon(data({"records", "show", "1"})).out.contains("email"));
  // Exported and imported elsewhere, they go with the row.
  ASSERT_EQ(daon(data({"records", "export", dir.filePath("c.daon")})).code, 0);
  QTemporaryDir other;
  EXPECT_EQ(daon({"records", "import", dir.filePath("c.daon"), "--data-dir", other.path()}).out,
            "1 rows added, 0 skipped\n");
  EXPECT_EQ(daon({"records", "history", "1", "--data-dir", other.path()}).out,
            daon(data({"records", "history", "1"})).out);
}

// On a full disk a good backup stays as it was, and the command says it failed.
TEST_F(RecordsCli, AFullDiskLeavesTheOldFileAndFails) {
  QString rows;
  for (int i = 0; i < 2000; ++i)
    rows += QStringLiteral("<row NAME=\"사람%1\" BIRTH=\"199001011200\" YANGUM=\"0\" SEX=\"1\" "
                           "YAJA=\"0\" JUNGJONG=\"0\" DOSI=\"0\"/>")
                .arg(i);
  QFile in(dir.filePath("in.daon"));
  ASSERT_TRUE(in.open(QIODevice::WriteOnly));
  in.write(("<daon-records><table><rows>" + rows + "</rows></table></daon-records>").toUtf8());
  in.close();
  ASSERT_EQ(daon(data({"records", "import", in.fileName()})).out, "2000 rows added, 0 skipped\n");
  const QString backup = dir.filePath("backup.daon");
  ASSERT_EQ(daon(data({"records", "export", backup})).code, 0);
  QFile b(backup);
  ASSERT_TRUE(b.open(QIODevice::ReadOnly));
  const QByteArray good = b.readAll();
  b.close();
  ASSERT_GT(good.size(), 200 * 1024);
  daon(data({"records", "add", "--name", "하나더", "--birth", "199001011200"}));
  for (int limit : {0, 100}) {
    const ProcessRun r = daonOnAFullDisk(data({"records", "export", backup}), limit);
    EXPECT_EQ(r.code, 1) << limit;
    EXPECT_EQ(r.out, "") << limit;
    EXPECT_TRUE(r.err.contains("backup.daon")) << r.err.toStdString();
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), good) << limit;
    b.close();
  }
  // A chart image too.
  const QString png = dir.filePath("c.png");
  const ProcessRun chart = daonOnAFullDisk({"chart", "--birth", "199001011200", "--out", png}, 0);
  EXPECT_EQ(chart.code, 1);
  EXPECT_FALSE(QFile::exists(png));
}

// A file-size limit (ulimit -f) with SIGXFSZ left as the shell has it: the program ignores the
// signal itself, so the write fails with its reason instead of ending the program, the cut file
// is removed and the old one stays.
TEST_F(RecordsCli, AFileSizeLimitFailsTheWriteAndEndsNothing) {
  for (int i = 0; i < 50; ++i)
    ASSERT_EQ(daon(data({"records", "add", "--name", QStringLiteral("사람%1").arg(i), "--birth",
                         "199001011200"}))
                  .code,
              0);
  const QString backup = dir.filePath("backup.daon"), chart = dir.filePath("chart.svg");
  const QStringList writes[] = {data({"records", "export", backup}),
                                {"chart", "--birth", "199001011200", "--out", chart}};
  for (const QStringList &args : writes) {
    const QString path = args.contains(backup) ? backup : chart;
    ASSERT_EQ(daon(args).code, 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    ASSERT_GT(good.size(), 2048);
    QStringList quoted;
    for (const QString &a : QStringList{DAON_BINARY} + args) quoted << "'" + a + "'";
    QProcess p;
    p.start("bash", {"-c", "trap - XFSZ; ulimit -f 1; exec " + quoted.join(' ')});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const std::string what = args[0].toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << what;
    EXPECT_EQ(p.exitCode(), 1) << what;
    EXPECT_TRUE(err.contains(QFileInfo(path).fileName()) && err.contains("File too large"))
        << err.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), good) << what;
    f.close();
    EXPECT_EQ(QDir(dir.path()).entryList({QFileInfo(path).fileName() + ".*"}, QDir::Files),
              QStringList{})
        << what;
  }
}

TEST_F(RecordsCli, PortTakenIsReported) {
  QProcess first;
  first.start(DAON_BINARY,
              data({"serve", "--port", "0", "--http-port", "0", "--listen", "127.0.0.1"}));
  ASSERT_TRUE(first.waitForReadyRead(10000));
  const QString port = QString::fromUtf8(first.readLine()).section(' ', 5, 5);
  const ProcessRun second =
      daon(data({"serve", "--port", port, "--http-port", "0", "--listen", "127.0.0.1"}));
  EXPECT_EQ(second.code, 1);
  EXPECT_FALSE(second.err.isEmpty());
  ::kill(static_cast<pid_t>(first.processId()), SIGINT);
  EXPECT_TRUE(first.waitForFinished(10000));
}

TEST_F(RecordsCli, WithoutADisplayTheWindowsSayWhatToDo) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  p.setProcessEnvironment(env);
  p.start(DAON_BINARY, data({}));
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 2);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
  EXPECT_TRUE(err.contains("xvfb-run daon")) << err.toStdString();
  EXPECT_TRUE(err.contains("daon report --birth")) << err.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath("DAON.s3db"))); // nothing was started
}

TEST_F(RecordsCli, ChartImagesWithoutAWindow) {
  const QString svg = dir.filePath("c.svg"), png = dir.filePath("c.png");
  const ProcessRun a = daon({"chart", "--birth", "199001011200", "--sex", "1", "--decade", "3",
                             "--year", "5", "--out", svg});
  EXPECT_EQ(a.code, 0) << a.err.toStdString();
  QFile f(svg);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.startsWith("<?xml"));
  EXPECT_TRUE(text.contains("甲") && text.contains("己")) << "the natal stems are drawn";
  // Noon on the corrected clock, an hour from either change of the hour pillar: no warnings.
  EXPECT_EQ(daon({"chart", "--birth", "199001011230", "--out", png, "--scale", "1.5"}).code, 0);
  const QSize calm = QImage(png).size();
  EXPECT_EQ(calm.width(), 486);
  EXPECT_GT(calm.height(), 1128); // the lines of the birth moment under the header
  // 11:30 corrected, half an hour after the hour turned: one line of warning more.
  EXPECT_EQ(daon({"chart", "--birth", "199001011200", "--out", png, "--scale", "1.5"}).code, 0);
  EXPECT_NEAR(QImage(png).height() - calm.height(), 22.5, 1);
  const ProcessRun rejected = daon({"chart", "--birth", "198004310000", "--out", svg});
  EXPECT_EQ(rejected.code, 1);
  EXPECT_EQ(rejected.err.trimmed(),
            "잘못 입력하셨습니다. 198010100700 과 같이 생년월일시를 정확히 입력해 주세요.");
  // A name is drawn as its characters: markup is not laid out, no file is read.
  QString nested;
  for (int i = 0; i < 20; ++i) nested += "<table><tr><td>";
  for (const QString &name : {nested, QStringLiteral("<img src=/dev/zero>")})
    EXPECT_EQ(daon({"chart", "--birth", "199001011200", "--name", name, "--out", png}).code, 0)
        << name.toStdString();
  for (const QStringList &bad :
       {QStringList{"chart", "--birth", "199001011200", "--out", "x.gif"},
        QStringList{"chart", "--birth", "199001011200"}, QStringList{"chart", "--out", svg},
        QStringList{"chart", "--birth", "199001011200", "--out", png, "--scale", "100"}})
    EXPECT_EQ(daon(bad).code, 2) << bad.join(' ').toStdString();
}

// An 8-digit birth on each command: the chart and the report of three pillars, a record kept at
// noon with "시간 모름" in the list and "hourKnown": false in its JSON, an edit that gives the hour
// back; the image draws the hour column as unknown. The default text of `daon match` stays the
// flat list; --format summary is the grouped one, and its JSON gains "summary".
TEST_F(RecordsCli, ABirthWithoutItsHourOnEveryCommand) {
  struct Case {
    QStringList args;
    int code;
    QString has; // in stdout
  };
  const QString svg = dir.filePath("h.svg");
  const Case cases[] = {
      {{"report", "--birth", "19870314"}, 0, "1987년 03월 14일 시간 모름 출생"},
      {{"report", "--birth", "19870314", "--format", "json"}, 0, "\"hourKnown\": false"},
      {{"report", "--birth", "1987031412"}, 1, ""},
      {data({"records", "add", "--name", "삼주", "--birth", "19870314"}), 0, "saved SEQ 1"},
      {data({"records", "list"}), 0, "1\t삼주\t1987년 03월 14일 시간 모름 \t양\n"},
      {data({"records", "show", "1"}), 0, "\"hourKnown\": false"},
      {data({"records", "show", "1"}), 0, "\"birth\": \"198703141200\""},
      {{"chart", "--birth", "19870314", "--out", svg}, 0, ""},
      {{"match", "--birth", "19870314", "--with-birth", "198010210700"}, 0, "관계:\n"},
      {{"match", "--birth", "19870314", "--with-birth", "198010210700", "--format", "summary"},
       0,
       "A: 시간 모름 (시주 없이 세 기둥)"},
      {{"match", "--birth", "19870314", "--with-birth", "198010210700", "--format", "json"},
       0,
       "\"summary\": {"},
  };
  for (const Case &c : cases) {
    const ProcessRun r = daon(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(c.has)) << c.args.join(' ').toStdString() << "\n"
                                       << r.out.toStdString();
  }
  QFile f(svg);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains("시간 모름"));
  // The edit: a birth of 12 digits gives the hour back; 8 digits take it away again.
  EXPECT_EQ(daon(data({"records", "edit", "1", "--birth", "198703140930"})).code, 0);
  EXPECT_FALSE(daon(data({"records", "show", "1"})).out.contains("hourKnown"));
  EXPECT_EQ(daon(data({"records", "edit", "1", "--name", "새이름"})).code, 0);
  EXPECT_TRUE(daon(data({"records", "show", "1"})).out.contains("198703140930"));
  EXPECT_EQ(daon(data({"records", "edit", "1", "--birth", "19870315"})).code, 0);
  EXPECT_TRUE(daon(data({"records", "show", "1"})).out.contains("\"hourKnown\": false"));
  EXPECT_EQ(daon(data({"records", "edit", "1", "--name", "또"})).code, 0); // stays without it
  EXPECT_TRUE(daon(data({"records", "show", "1"})).out.contains("\"hourKnown\": false"));
  // The flat list of `daon match` as it always was: the summary only when asked for.
  const ProcessRun flat =
      daon({"match", "--birth", "199001011200", "--sex", "1", "--with-birth", "198010210700"});
  EXPECT_TRUE(flat.out.startsWith("A (남) 1990-01-01 12:00 (양)  甲午 丙寅 丙子 己巳\n"))
      << flat.out.toStdString();
  EXPECT_FALSE(flat.out.contains("요약"));
  EXPECT_EQ(daon({"match", "--birth", "199001011200", "--with-birth", "198010210700", "--format",
                  "table"})
                .code,
            2);
}

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
