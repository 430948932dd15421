#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "ganji/request.hpp"
#include "records/frame.hpp"
#include "records/phonelink.hpp"
#include "records/recordfile.hpp"
#include "records/tdm.hpp"
#include "tests/raw_sql.hpp"

using namespace daon;

namespace {

ChartRequest request(const std::string &name, const std::string &birth, int yangum = 0) {
  ChartRequest r;
  r.Name = name;
  r.Birth = birth;
  r.Yangum = static_cast<int16_t>(yangum);
  r.Sex = 1;
  r.Dosi = 2;
  return r;
}

QStringList names(const RecordRows &rows) {
  QStringList out;
  for (const auto &r : rows) out << r.NAME;
  return out;
}

// Runs `client` on a thread of its own while this thread's event loop serves.
void whileServing(const std::function<void()> &client) {
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::thread t([&] {
    try {
      client();
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  t.join();
  QCoreApplication::processEvents();
  if (failure) std::rethrow_exception(failure);
}

// Serves events until `condition` holds or `ms` have passed.
bool serveUntil(const std::function<bool()> &condition, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return condition();
}

void serveFor(int ms) {
  serveUntil([] { return false; }, ms);
}

QByteArray frame(const QByteArray &payload) {
  return QByteArray::fromStdString(makeFrame(payload.toStdString()));
}

QByteArray lengthOnly(int32_t n) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i)
    b[i] = static_cast<char>((static_cast<uint32_t>(n) >> (24 - 8 * i)) & 0xFF);
  return b;
}

// Reads one reply frame on a blocking socket.
QByteArray readReply(QTcpSocket &s, int timeoutMs = 5000) {
  FrameReader frames;
  std::string payload;
  while (frames.next(payload) != FrameReader::Status::Frame) {
    if (!s.waitForReadyRead(timeoutMs)) throw std::runtime_error("no reply");
    const QByteArray d = s.readAll();
    frames.append(d.constData(), static_cast<size_t>(d.size()));
  }
  return QByteArray::fromStdString(payload);
}

class RecordsTest : public testing::Test {
protected:
  QTemporaryDir dir;
  std::unique_ptr<TDM> dm;
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    dm = std::make_unique<TDM>(dir.path());
  }
  QString file(const QString &name) const { return dir.filePath(name); }
};

const std::string kTricky = "O'Brien \"<&>\" ; drop table MyungSik; --";

} // namespace

TEST_F(RecordsTest, FreshDatabaseSaveListDelete) {
  EXPECT_TRUE(QFile::exists(dir.filePath("DAON.s3db")));
  const qint64 a = dm->insertRequest(request("홍길동", "197010210700"));
  const qint64 b = dm->insertRequest(request("가나", "202302011530", 2));
  dm->insertRequest(request("가나", "202302011530", 2)); // the same request twice: two rows
  EXPECT_NE(a, b);
  const RecordRows rows = dm->rows(RecordOrder::Name);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(names(rows), (QStringList{"가나", "가나", "홍길동"}));
  EXPECT_EQ(rows[2].BIRTH, "197010210700");
  EXPECT_EQ(rows[2].YANGUM, "0");
  EXPECT_EQ(rows[2].SEX, "1");
  EXPECT_EQ(rows[2].DOSI.toInt(), 2);
  EXPECT_FALSE(rows[2].REG_DATE.isEmpty()); // the moment of insertion
  EXPECT_EQ(birthDisplayText(rows[2].BIRTH), "1970년 10월 21일 07시 00분 ");
  EXPECT_EQ(yangumDisplayText(rows[0].YANGUM), "윤");
  EXPECT_EQ(yangumDisplayText("1"), "음");
  EXPECT_EQ(yangumDisplayText(""), "");
  EXPECT_EQ(names(dm->rows(RecordOrder::Birth)), (QStringList{"홍길동", "가나", "가나"}));

  EXPECT_TRUE(dm->deleteRow(a));
  EXPECT_FALSE(dm->deleteRow(a));
  EXPECT_EQ(dm->rowCount(), 2);
  EXPECT_EQ(dm->deleteAll(), 2);
  EXPECT_EQ(dm->rowCount(), 0);
}

TEST(RecordList, FindByNamePrefixIgnoringCase) {
  RecordRows rows(3);
  rows[0].NAME = "Alice";
  rows[1].NAME = "bob";
  rows[2].NAME = "홍길동";
  EXPECT_EQ(findNamePrefix(rows, "B"), 1);
  EXPECT_EQ(findNamePrefix(rows, "aL"), 0);
  EXPECT_EQ(findNamePrefix(rows, "홍길"), 2);
  EXPECT_EQ(findNamePrefix(rows, "z"), -1);
  EXPECT_EQ(findNamePrefix(rows, ""), -1);
}

TEST_F(RecordsTest, ExistingTableIsUsedAsItIs) {
  dm.reset();
  const QString path = dir.filePath("other");
  QDir().mkpath(path);
  {
    auto db = QSqlDatabase::addDatabase("QSQLITE", "setup");
    db.setDatabaseName(path + "/DAON.s3db");
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("create table MyungSik (NAME varchar(20), BIRTH char(12), SEQ integer "
                       "primary key autoincrement, YANGUM char(1), SEX char(1), YAJA char(1), "
                       "JUNGJONG char(1), DOSI smallint, REG_DATE datetime, NOTE text)"));
    ASSERT_TRUE(
        q.exec("insert into MyungSik (NAME, BIRTH, NOTE) values ('기존', '199001011200', 'x')"));
  }
  QSqlDatabase::removeDatabase("setup");
  TDM existing(path);
  ASSERT_EQ(existing.rows().size(), 1u);
  EXPECT_EQ(existing.rows()[0].NAME, "기존");
  EXPECT_TRUE(existing.rows()[0].REG_DATE.isNull());
  existing.insertRequest(request("새", "199001011200"));
  EXPECT_EQ(existing.rowCount(), 2);
}

TEST_F(RecordsTest, MergeByName) {
  dm->insertRequest(request("있음", "199001011200"));
  RecordRow same{"있음", "200001011200", 99, "0", "0", "0", "0", 1, "2020-01-01 00:00:00"};
  RecordRow fresh{"새이름", "200101011200", 7, "1", "1", "1", "1", 14, "2019-05-05 05:05:05"};
  RecordRow twin = fresh;
  twin.BIRTH = "200202021200";
  const MergeResult m = dm->merge({same, fresh, twin});
  EXPECT_EQ(m.added, 2); // both rows with the same new name
  EXPECT_EQ(m.skipped, 1);
  const RecordRows rows = dm->rows();
  ASSERT_EQ(rows.size(), 3u);
  for (const auto &r : rows) {
    if (r.NAME != "새이름") continue;
    EXPECT_NE(r.SEQ, 7);
    EXPECT_EQ(r.REG_DATE, "2019-05-05 05:05:05");
    EXPECT_EQ(r.DOSI.toInt(), 14);
  }
  EXPECT_EQ(rows[0].BIRTH, "200101011200");
}

TEST_F(RecordsTest, ExportAndImport) {
  dm->insertRequest(request(kTricky, "197010210700"));
  dm->insertRequest(request("홍길동", "202302011530", 2));
  dm->insertRequest(request("", "199912312358"));
  EXPECT_EQ(dm->exportToFile(file("all.daon")), 3);
  EXPECT_EQ(dm->importFile(file("all.daon")).added, 0); // every name is already there

  TDM empty(dir.filePath("empty"));
  const MergeResult m = empty.importFile(file("all.daon"));
  EXPECT_EQ(m.added, 3);
  const RecordRows before = dm->rows(), after = empty.rows();
  ASSERT_EQ(after.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(after[i].NAME, before[i].NAME); // byte for byte, quotes, brackets and SQL text
    EXPECT_EQ(after[i].BIRTH, before[i].BIRTH);
    EXPECT_EQ(after[i].REG_DATE, before[i].REG_DATE);
    EXPECT_EQ(after[i].YANGUM, before[i].YANGUM);
  }
  EXPECT_EQ(QString::fromStdString(kTricky), after[1].NAME);
  EXPECT_EQ(defaultExportName().size(), 13);
  EXPECT_TRUE(defaultExportName().endsWith(".daon"));
}

TEST_F(RecordsTest, BadFilesChangeNothing) {
  dm->insertRequest(request("하나", "197010210700"));
  auto write = [&](const char *name, const QByteArray &bytes) {
    QFile f(file(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return file(name);
  };
  const QByteArray good =
      writeRecordDocument({RecordRow{"둘", "197010210700", 1, "0", "0", "0", "0", 0, ""}});
  QByteArray noBirth = good;
  noBirth.replace("BIRTH=\"197010210700\"", "");
  QByteArray badDosi = good;
  badDosi.replace("DOSI=\"0\"", "DOSI=\"서울\"");
  const std::pair<const char *, QByteArray> bad[] = {
      {"garbage.daon", "garbage"},
      {"empty.daon", ""},
      {"html.daon", "<html><body/></html>"},
      {"truncated.daon", good.left(good.size() - 30)},
      {"nobirth.daon", noBirth},
      {"baddosi.daon", badDosi},
      {"notable.daon", "<daon-records version=\"1\"/>"},
  };
  for (const auto &[name, bytes] : bad) {
    const QString path = write(name, bytes);
    try {
      dm->importFile(path);
      ADD_FAILURE() << name;
    } catch (const RecordsError &e) {
      EXPECT_TRUE(e.message().startsWith(path)) << e.what();
    }
    EXPECT_EQ(dm->rowCount(), 1) << name;
  }
  try {
    dm->importFile(file("missing.daon"));
    ADD_FAILURE();
  } catch (const RecordsError &e) {
    EXPECT_EQ(e.message(), "파일이 존재하지 않습니다.");
  }
  // Attribute order and unknown elements and attributes are tolerated.
  const QString tolerant =
      write("tolerant.daon",
            "<?xml version=\"1.0\"?><daon-records><note/><table><columns/><extra a=\"1\"/><rows>"
            "<row SEX=\"1\" colour=\"red\" BIRTH=\"200001011200\" NAME=\"셋\"><child/></row></rows>"
            "</table></daon-records>");
  EXPECT_EQ(dm->importFile(tolerant).added, 1);
}

TEST_F(RecordsTest, ExportRefusesATextItCannotCarryAndWritesNothing) {
  dm->insertRequest(request("탭\t줄\n바꿈\r끝 😀", "197010210700"));
  // Tabs, line breaks and characters beyond the BMP round-trip byte for byte.
  EXPECT_EQ(dm->exportToFile(file("fine.daon")), 1);
  TDM other(dir.filePath("other"));
  other.importFile(file("fine.daon"));
  EXPECT_EQ(other.rows()[0].NAME, dm->rows()[0].NAME);

  // Another tool stored a name the XML of a record file cannot hold.
  rawSql(dm->databasePath(), {"insert into MyungSik (NAME, BIRTH) values ('제어' || char(1), "
                              "'199001011200')"});
  QFile existing(file("old.daon"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("kept");
  existing.close();
  for (const QString &target : {file("new.daon"), file("old.daon")}) {
    try {
      dm->exportToFile(target);
      ADD_FAILURE() << "export reported success";
    } catch (const RecordsError &e) {
      EXPECT_TRUE(e.message().contains("NAME")) << e.what();
      EXPECT_TRUE(e.message().contains("U+0001")) << e.what();
    }
  }
  EXPECT_FALSE(QFile::exists(file("new.daon")));
  QFile kept(file("old.daon"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "kept");
  EXPECT_THROW(dm->exportDocument(), RecordsError);
}

TEST(RecordText, CharactersARecordFileOrANameCannotHold) {
  const struct {
    QString text;
    qsizetype unwritable, unstorableInName;
  } cases[] = {
      {"홍길동", -1, -1},
      {"a\tb\nc\rd", -1, 1},
      {QString("x") + QChar(0x01), 1, 1},
      {QString("x") + QChar(0x7F), -1, 1},
      {QString("ab") + QChar(0xFFFE), 2, 2},
      {QString("😀"), -1, -1},
      {QString("a") + QChar(0xD83D), 1, 1}, // a lone high surrogate
      {QString("a") + QChar(0xDE00) + "b", 1, 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(firstUnwritableChar(c.text), c.unwritable) << c.text.toStdString();
    EXPECT_EQ(firstUnstorableNameChar(c.text), c.unstorableInName) << c.text.toStdString();
  }
}

// A file written by this version, committed: a change made to the writer and the reader at once
// would pass every round trip but break the files users keep.
TEST_F(RecordsTest, ACommittedRecordFileImportsToItsRows) {
  const MergeResult m = dm->importFile(DAON_TEST_DATA "/records-v1.daon");
  EXPECT_EQ(m.added, 6);
  const RecordRows rows = dm->rows();
  ASSERT_EQ(rows.size(), 6u);
  const RecordRow expected[] = {
      {"O'Brien \"<&>\"", "199001011200", 0, "1", "1", "0", "0", 14, "2026-12-12 16:20:02"},
      {"null codes", "196001010000", 0, {}, {}, {}, {}, {}, {}},
      {"윤달 아이", "202302011530", 0, "2", "0", "1", "1", 2, "2026-12-12 16:20:01"},
      {"탭\t줄\n바꿈\r끝", "200012312359", 0, "0", "0", "0", "1", 0, "2026-12-12 16:20:03"},
      {"홍길동", "197010210700", 0, "0", "1", "0", "0", 1, "2026-12-12 16:20:00"},
      {"😀 emoji", "185001010000", 0, "0", "1", "1", "0", 3, {}},
  };
  for (size_t i = 0; i < 6; ++i) {
    RecordRow got = rows[i];
    got.SEQ = 0; // new rows get new numbers
    EXPECT_EQ(got.NAME, expected[i].NAME);
    EXPECT_EQ(got, expected[i]) << "row " << i << " " << got.NAME.toStdString();
  }
}

// Both ways through SQLite give the same rows: straight through the library (when Qt's driver
// uses the same one, as on Debian) and through Qt's generic interface.
TEST_F(RecordsTest, DirectAndGenericSqliteAgree) {
  EXPECT_TRUE(dm->directAccess()) << "Debian's Qt links the system SQLite";
  TDM generic(dir.filePath("generic"));
  generic.setDirectAccess(false);
  EXPECT_FALSE(generic.directAccess());
  for (TDM *d : {dm.get(), &generic}) {
    d->importFile(DAON_TEST_DATA "/records-v1.daon");
    d->insertRequest(request(kTricky, "197010210700"));
    EXPECT_EQ(d->merge(d->rows()).added, 0);
  }
  for (RecordOrder order : {RecordOrder::Name, RecordOrder::Birth, RecordOrder::Yangum}) {
    RecordRows a = dm->rows(order), b = generic.rows(order);
    ASSERT_EQ(a.size(), 7u);
    for (auto *list : {&a, &b})
      for (auto &r : *list) r.REG_DATE = r.REG_DATE.isNull() ? QString() : "set"; // insert time
    EXPECT_EQ(a, b);
  }
}

TEST_F(RecordsTest, TwoConnectionsToOneFile) {
  TDM second(dir.path());
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    dm->insertRequest(request(n, "199001011200"));
    second.insertRequest(request(n, "199001011201"));
  }
  EXPECT_EQ(dm->rowCount(), 40);
}

TEST(Frames, SplitNegativeAndOversized) {
  FrameReader r;
  const std::string twoFrames = makeFrame("") + makeFrame("0123456789A");
  std::string payload;
  for (char c : twoFrames.substr(0, 6)) r.append(&c, 1);
  EXPECT_EQ(r.next(payload), FrameReader::Status::Frame);
  EXPECT_EQ(payload, "");
  EXPECT_EQ(r.next(payload), FrameReader::Status::NeedMore);
  EXPECT_TRUE(r.midFrame());
  r.append(twoFrames.data() + 6, twoFrames.size() - 6);
  EXPECT_EQ(r.next(payload), FrameReader::Status::Frame);
  EXPECT_EQ(payload, "0123456789A");
  EXPECT_FALSE(r.midFrame());
  for (int32_t n : {-1, INT32_MIN, 64 * 1024 * 1024 + 1}) {
    FrameReader bad;
    const QByteArray header = lengthOnly(n);
    bad.append(header.constData(), 4);
    EXPECT_EQ(bad.next(payload), FrameReader::Status::Bad) << n;
  }
}

class PhoneLinkTest : public RecordsTest {
protected:
  std::unique_ptr<PhoneLinkServer> server;
  quint16 port = 0;
  void SetUp() override {
    RecordsTest::SetUp();
    dm->insertRequest(request(kTricky, "197010210700"));
    dm->insertRequest(request("홍길동", "202302011530", 2));
    server = std::make_unique<PhoneLinkServer>(*dm);
    server->setStallTimeout(400);
    ASSERT_TRUE(server->start(0, QHostAddress::LocalHost)) << server->errorString().toStdString();
    port = server->port();
  }
  void TearDown() override { server.reset(); }

  // A raw client socket on its own thread.
  void client(const std::function<void(QTcpSocket &)> &work) {
    whileServing([&] {
      QTcpSocket s;
      s.connectToHost("127.0.0.1", port);
      if (!s.waitForConnected(5000)) throw std::runtime_error("connect");
      work(s);
    });
  }
  static void send(QTcpSocket &s, const QByteArray &bytes) {
    s.write(bytes);
    while (s.bytesToWrite() > 0) s.waitForBytesWritten(5000);
  }
};

TEST_F(PhoneLinkTest, RequestsOfZeroToTenBytesGetTheTable) {
  const QByteArray expected = dm->exportDocument();
  client([&](QTcpSocket &s) {
    for (const QByteArray &payload : {QByteArray(), QByteArray("0123456789")}) {
      send(s, frame(payload));
      if (readReply(s) != expected) throw std::runtime_error("reply differs");
    }
  });
  const QByteArray fetched = [&] {
    QByteArray out;
    whileServing([&] { out = fetchRecords("127.0.0.1", port); });
    return out;
  }();
  const RecordRows rows = readRecordDocument(fetched, "fetch");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].NAME.toStdString(), kTricky);
}

TEST_F(PhoneLinkTest, RequestThenPushOnOneConnection) {
  const QByteArray push = writeRecordDocument(
      {RecordRow{"새 사람 <&>", "199001011200", 0, "0", "1", "0", "0", 3, "2001-01-01 01:01:01"},
       RecordRow{"홍길동", "199901011200", 0, "0", "1", "0", "0", 3, ""}});
  client([&](QTcpSocket &s) {
    send(s, frame("x"));
    readReply(s);
    send(s, frame(push));
    send(s, frame(""));
    const RecordRows after = readRecordDocument(readReply(s), "after");
    if (after.size() != 3) throw std::runtime_error("push not merged before the next request");
  });
  ASSERT_EQ(dm->rowCount(), 3);
  EXPECT_EQ(names(dm->rows()).count("새 사람 <&>"), 1);
  // Pushing names that are all stored changes nothing and gets no reply.
  whileServing([&] { pushRecords("127.0.0.1", port, push); });
  serveFor(200);
  EXPECT_EQ(dm->rowCount(), 3);
}

TEST_F(PhoneLinkTest, BadFramesCloseTheConnectionAndChangeNothing) {
  const QByteArray valid =
      writeRecordDocument({RecordRow{"셋", "199001011200", 0, "0", "1", "0", "0", 3, ""}});
  const QByteArray cases[] = {
      lengthOnly(-5),
      lengthOnly(64 * 1024 * 1024 + 1),
      frame("0123456789A"), // 11 bytes of garbage: a push that is no document
      frame("<daon-records><table><rows><row NAME=\"x\"/></rows></table></daon-records>"),
      frame(valid.left(valid.size() / 2)), // malformed XML
  };
  for (const QByteArray &bytes : cases) {
    bool closed = false;
    client([&](QTcpSocket &s) {
      send(s, bytes);
      closed = s.waitForDisconnected(3000) || s.state() == QAbstractSocket::UnconnectedState;
    });
    EXPECT_TRUE(closed) << bytes.left(20).toHex().toStdString();
    EXPECT_EQ(dm->rowCount(), 2);
  }
  // A peer that disconnects mid-payload changes nothing.
  client([&](QTcpSocket &s) {
    send(s, frame(valid).left(valid.size() / 2));
    s.disconnectFromHost();
  });
  serveFor(200);
  EXPECT_EQ(dm->rowCount(), 2);
  // The server goes on serving.
  QByteArray fetched;
  whileServing([&] { fetched = fetchRecords("127.0.0.1", port); });
  EXPECT_EQ(readRecordDocument(fetched, "f").size(), 2u);
}

TEST_F(PhoneLinkTest, StalledClientIsClosedAndBlocksNoOne) {
  std::atomic<bool> othersServed{false};
  bool stalledClosed = false;
  whileServing([&] {
    QTcpSocket stalled;
    stalled.connectToHost("127.0.0.1", port);
    stalled.waitForConnected(5000);
    stalled.write(lengthOnly(1000) + QByteArray(10, 'x'));
    stalled.waitForBytesWritten(5000);
    std::thread other([&] {
      try {
        othersServed = readRecordDocument(fetchRecords("127.0.0.1", port, 5000), "f").size() == 2;
      } catch (...) {
      }
    });
    other.join();
    stalledClosed = stalled.waitForDisconnected(5000);
  });
  EXPECT_TRUE(othersServed);
  EXPECT_TRUE(stalledClosed);
  EXPECT_EQ(dm->rowCount(), 2);
}

// Nothing a peer sends may end the program: a database failure ends that connection only.
TEST_F(PhoneLinkTest, ADatabaseFailureClosesOnlyThatConnection) {
  rawSql(dm->databasePath(), {"drop table MyungSik"});
  bool closed = false;
  client([&](QTcpSocket &s) {
    send(s, frame(""));
    closed = s.waitForDisconnected(3000) || s.state() == QAbstractSocket::UnconnectedState;
  });
  EXPECT_TRUE(closed);
  EXPECT_TRUE(server->isListening());
  TDM(dir.path()).insertRequest(request("다시", "199001011200")); // creates the table again
  QByteArray fetched;
  whileServing([&] { fetched = fetchRecords("127.0.0.1", port); });
  EXPECT_EQ(names(readRecordDocument(fetched, "f")), QStringList{"다시"});
}

TEST_F(PhoneLinkTest, LimitsHoldAgainstAHostileClient) {
  PhoneLinkLimits limits;
  limits.maxConnections = 2;
  limits.maxBufferedBytes = 100 * 1024;
  limits.stallTimeoutMs = 5000;
  limits.frameDeadlineMs = 700;
  server->setLimits(limits);
  auto open = [&](QTcpSocket &s) {
    s.connectToHost("127.0.0.1", port);
    if (!s.waitForConnected(5000)) throw std::runtime_error("connect");
  };
  auto closedWithin = [](QTcpSocket &s, int ms) {
    return s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(ms);
  };

  // A third connection is closed at once; the first two are served.
  bool thirdClosed = false, firstServed = false;
  whileServing([&] {
    QTcpSocket a, b, c;
    open(a);
    open(b);
    QThread::msleep(100);
    open(c);
    thirdClosed = closedWithin(c, 3000);
    send(a, frame(""));
    firstServed = readRecordDocument(readReply(a), "a").size() == 2;
  });
  EXPECT_TRUE(thirdClosed);
  EXPECT_TRUE(firstServed);
  serveUntil([&] { return server->connectionCount() == 0; });

  // Unfinished frames may hold 100 KiB in all: the connection that goes past it is closed.
  bool firstKept = false, secondClosed = false;
  whileServing([&] {
    QTcpSocket a, b;
    open(a);
    open(b);
    send(a, lengthOnly(1 << 20) + QByteArray(60 * 1024, 'x'));
    QThread::msleep(200);
    send(b, lengthOnly(1 << 20) + QByteArray(60 * 1024, 'y'));
    secondClosed = closedWithin(b, 3000);
    firstKept = a.state() == QAbstractSocket::ConnectedState && !a.waitForDisconnected(100);
  });
  EXPECT_TRUE(secondClosed);
  EXPECT_TRUE(firstKept);
  serveUntil([&] { return server->connectionCount() == 0; });

  // A frame trickled a byte at a time never stalls, but must be whole within its deadline.
  bool trickleClosed = false;
  int sentBytes = 0;
  whileServing([&] {
    QTcpSocket s;
    open(s);
    send(s, lengthOnly(1000));
    for (; sentBytes < 40 && s.state() == QAbstractSocket::ConnectedState; ++sentBytes) {
      send(s, "x");
      if (s.waitForDisconnected(100)) break;
    }
    trickleClosed = closedWithin(s, 100);
  });
  EXPECT_TRUE(trickleClosed);
  EXPECT_LT(sentBytes, 40); // closed by the deadline, well before the 4 s the bytes would take
  EXPECT_EQ(dm->rowCount(), 2);
}

TEST_F(PhoneLinkTest, PortTakenFailsClearly) {
  PhoneLinkServer second(*dm);
  EXPECT_FALSE(second.start(port, QHostAddress::LocalHost));
  EXPECT_FALSE(second.errorString().isEmpty());
}

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
