// The phone link on 127.0.0.1: the key, fetch and push, bad frames, floods and limits.
#include "tests/records_fixture.hpp"

#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

#include "records/certificate.hpp"

class PhoneLinkTest : public RecordsTest {
protected:
  std::unique_ptr<PairingKey> key;
  std::unique_ptr<PhoneLinkServer> server;
  quint16 port = 0;
  void SetUp() override {
    RecordsTest::SetUp();
    dm->insertRequest(request(kTricky, "197010210700"));
    dm->insertRequest(request("홍길동", "202302011530", 2));
    key = std::make_unique<PairingKey>(dir.path());
    server = std::make_unique<PhoneLinkServer>(*dm, *key);
    PhoneLinkLimits limits;
    limits.stallTimeoutMs = 400;
    server->setLimits(limits);
    ASSERT_TRUE(server->start(0, QHostAddress::LocalHost)) << server->errorString().toStdString();
    port = server->port();
  }
  void TearDown() override { server.reset(); }
  QString keyText() const { return key->key(); }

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
  // Shows the key, as every client must first.
  void pair(QTcpSocket &s) const {
    send(s, frame("KEY " + keyText().toLatin1()));
    if (readReply(s) != "OK") throw std::runtime_error("key not accepted");
  }
  static bool closedWithin(QTcpSocket &s, int ms) {
    return s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(ms);
  }
  QByteArray fetch() {
    QByteArray out;
    whileServing([&] { out = fetchRecords("127.0.0.1", port, keyText(), 10000); });
    return out;
  }
  PushReply push(const QByteArray &doc) {
    PushReply out;
    whileServing([&] { out = pushRecords("127.0.0.1", port, keyText(), doc, 10000); });
    return out;
  }
};

// Nothing is read or written for a client that has not shown the pairing key; wrong keys count
// against the address like wrong keys on the web pages.
TEST_F(PhoneLinkTest, TheKeyComesFirst) {
  const QByteArray wrongKey = "KEY " + QByteArray(32, '0');
  const struct {
    const char *what;
    QByteArray first;
  } refused[] = {
      {"a request", frame("")},
      {"a push", frame(writeRecordDocument({}))},
      {"a wrong key", frame(wrongKey)},
      {"the key without its word", frame(keyText().toLatin1())},
      {"a key frame too long to be one", lengthOnly(100000) + QByteArray(100, 'K')},
  };
  for (const auto &r : refused) {
    QByteArray got;
    bool closed = false;
    client([&](QTcpSocket &s) {
      send(s, r.first);
      closed = closedWithin(s, 3000);
      got = s.readAll();
    });
    EXPECT_TRUE(closed) << r.what;
    EXPECT_TRUE(got.isEmpty()) << r.what;
  }
  EXPECT_EQ(readRecordDocument(fetch(), "f").size(), 2u); // the right key is served
  EXPECT_EQ(dm->rowCount(), 2);

  // Ten wrong keys within a minute: now even the right key is refused from this address.
  for (int i = 0; i < PairingKey::kFailuresPerMinute; ++i)
    client([&](QTcpSocket &s) {
      send(s, frame(wrongKey));
      closedWithin(s, 3000);
    });
  EXPECT_THROW(fetch(), RecordsError);
  try {
    whileServing([&] { fetchRecords("127.0.0.1", port, QString(32, 'f'), 3000); });
  } catch (const RecordsError &e) {
    EXPECT_TRUE(e.message().contains("연결 키")) << e.what();
  }
}

TEST_F(PhoneLinkTest, RequestsOfZeroToTenBytesGetTheTable) {
  const QByteArray expected = dm->exportDocument();
  client([&](QTcpSocket &s) {
    pair(s);
    for (const QByteArray &payload : {QByteArray(), QByteArray("0123456789")}) {
      send(s, frame(payload));
      if (readReply(s) != expected) throw std::runtime_error("reply differs");
    }
  });
  const RecordRows rows = readRecordDocument(fetch(), "fetch");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].NAME.toStdString(), kTricky);
}

// A push is answered with what it did; a request after it on the same connection sees its rows.
TEST_F(PhoneLinkTest, APushIsAnsweredWithWhatItDid) {
  const QByteArray pushed = writeRecordDocument(
      {RecordRow{"새 사람 <&>", "199001011200", 0, "0", "1", "0", "0", 3, "2001-01-01 01:01:01"},
       RecordRow{"홍길동", "199901011200", 0, "0", "1", "0", "0", 3, ""}});
  client([&](QTcpSocket &s) {
    pair(s);
    send(s, frame("x"));
    readReply(s);
    send(s, frame(pushed));
    if (readReply(s) != R"({"added":2,"skipped":0})") throw std::runtime_error("push reply");
    send(s, frame(""));
    const RecordRows after = readRecordDocument(readReply(s), "after");
    if (after.size() != 4) throw std::runtime_error("push not merged before the next request");
  });
  EXPECT_EQ(dm->rowCount(), 4);
  EXPECT_EQ(names(dm->rows()).count("홍길동"), 2); // another 홍길동, another birth

  PushReply again = push(pushed);
  EXPECT_TRUE(again.ok);
  EXPECT_EQ(again.merged.added, 0);
  EXPECT_EQ(again.merged.skipped, 2);

  // Rows that may not be stored are refused by name; the good ones go in.
  const PushReply mixed = push(writeRecordDocument(
      {RecordRow{"셋", "199001011200", 0, "0", "1", "0", "0", 3, ""},
       RecordRow{QString(5000, 'x'), "199001011200", 0, "0", "1", "0", "0", 3, ""},
       RecordRow{"넷", "x", 0, "7", "9", "0", "0", -999999, ""}}));
  EXPECT_TRUE(mixed.ok);
  EXPECT_EQ(mixed.merged.added, 1);
  EXPECT_EQ(mixed.merged.refused, 2);
  EXPECT_EQ(mixed.merged.problems.size(), 2);
  EXPECT_EQ(dm->rowCount(), 5);

  // A place goes with its row both ways.
  RecordRow placed{"오사카", "199001011200", 0, "0", "1", "0", "0", 0, ""};
  placed.place = storedPlace("오사카", "Asia/Tokyo", 135.50218, 34.69374, 2, 0);
  EXPECT_EQ(push(writeRecordDocument({placed})).merged.added, 1);
  const RecordRows fetched = readRecordDocument(fetch(), "fetch");
  const auto osaka = std::find_if(fetched.begin(), fetched.end(),
                                  [](const RecordRow &r) { return r.NAME == "오사카"; });
  ASSERT_NE(osaka, fetched.end());
  EXPECT_EQ(osaka->place, placed.place);
  EXPECT_EQ(dm->rowCount(), 6);

  // A document that is none, or more rows than one push may hold: an error, nothing stored.
  PhoneLinkLimits few = server->limits();
  few.maxPushRows = 2;
  server->setLimits(few);
  for (const QByteArray &doc :
       {QByteArray("0123456789A"),
        writeRecordDocument({RecordRow{"1", "199001011200", 0, "0", "1", "0", "0", 3, ""},
                             RecordRow{"2", "199001011200", 0, "0", "1", "0", "0", 3, ""},
                             RecordRow{"3", "199001011200", 0, "0", "1", "0", "0", 3, ""}})}) {
    const PushReply r = push(doc);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(r.json.startsWith(R"({"error":)")) << r.json.toStdString();
  }
  EXPECT_EQ(dm->rowCount(), 6);
}

// A push into a database another program keeps locked is answered with the error, not silence.
TEST_F(PhoneLinkTest, APushIntoALockedDatabaseSaysSo) {
  QSqlDatabase lock = QSqlDatabase::addDatabase("QSQLITE", "lock");
  lock.setDatabaseName(dm->databasePath());
  ASSERT_TRUE(lock.open());
  QSqlQuery q(lock);
  ASSERT_TRUE(q.exec("BEGIN EXCLUSIVE"));
  const PushReply r =
      push(writeRecordDocument({RecordRow{"잠김", "199001011200", 0, "0", "1", "0", "0", 3, ""}}));
  q.exec("COMMIT");
  q = QSqlQuery();
  lock.close();
  lock = QSqlDatabase();
  QSqlDatabase::removeDatabase("lock");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains("locked")) << r.error.toStdString();
  EXPECT_EQ(dm->rowCount(), 2);
}

TEST_F(PhoneLinkTest, BadFramesCloseTheConnectionAndChangeNothing) {
  const QByteArray valid =
      writeRecordDocument({RecordRow{"셋", "199001011200", 0, "0", "1", "0", "0", 3, ""}});
  for (const QByteArray &bytes : {lengthOnly(-5), lengthOnly(64 * 1024 * 1024 + 1)}) {
    bool closed = false;
    client([&](QTcpSocket &s) {
      pair(s);
      send(s, bytes);
      closed = closedWithin(s, 3000);
    });
    EXPECT_TRUE(closed) << bytes.toHex().toStdString();
  }
  // A peer that disconnects mid-payload changes nothing.
  client([&](QTcpSocket &s) {
    pair(s);
    send(s, frame(valid).left(valid.size() / 2));
    s.disconnectFromHost();
  });
  serveFor(200);
  EXPECT_EQ(dm->rowCount(), 2);
  // A push cut off by the limit on unfinished frames gets no reply: the client says so.
  PhoneLinkLimits small = server->limits();
  small.maxBufferedBytes = 1024;
  server->setLimits(small);
  try {
    push(writeRecordDocument(
        RecordRows(100, RecordRow{"많이", "199001011200", 0, "0", "1", "0", "0", 3, ""})));
    ADD_FAILURE() << "a dropped push reported success";
  } catch (const RecordsError &e) {
    EXPECT_TRUE(e.message().contains("저장되지 않았을")) << e.what();
  }
  EXPECT_EQ(dm->rowCount(), 2);
}

// Nothing a peer sends may end the program: a database failure ends that connection only.
TEST_F(PhoneLinkTest, ADatabaseFailureClosesOnlyThatConnection) {
  rawSql(dm->databasePath(), {"drop table MyungSik"});
  bool closed = false;
  client([&](QTcpSocket &s) {
    pair(s);
    send(s, frame(""));
    closed = closedWithin(s, 3000);
  });
  EXPECT_TRUE(closed);
  EXPECT_TRUE(server->isListening());
  RecordStore(dir.path()).insertRequest(request("다시", "199001011200")); // creates the table again
  EXPECT_EQ(names(readRecordDocument(fetch(), "f")), QStringList{"다시"});
}

// The reply to a fetch is built once for each state of the table and shared by every reader.
TEST_F(PhoneLinkTest, OneFetchReplyIsSharedUntilTheTableChanges) {
  const QByteArray first = dm->sharedExportDocument();
  EXPECT_EQ(dm->sharedExportDocument().constData(), first.constData());
  dm->insertRequest(request("셋", "199001011200"));
  const QByteArray afterOwnChange = dm->sharedExportDocument();
  EXPECT_EQ(readRecordDocument(afterOwnChange, "f").size(), 3u);
  RecordStore(dir.path()).insertRequest(request("넷", "199001011200")); // another connection
  EXPECT_EQ(readRecordDocument(dm->sharedExportDocument(), "f").size(), 4u);
}

TEST_F(PhoneLinkTest, LimitsHoldAgainstAHostileClient) {
  PhoneLinkLimits limits;
  limits.maxConnections = 3;
  limits.maxPerAddress = 2;
  limits.maxBufferedBytes = 100 * 1024;
  limits.stallTimeoutMs = 5000;
  limits.frameDeadlineMs = 700;
  limits.handshakeTimeoutMs = 600;
  server->setLimits(limits);
  auto open = [&](QTcpSocket &s) {
    s.connectToHost("127.0.0.1", port);
    if (!s.waitForConnected(5000)) throw std::runtime_error("connect");
  };

  // A third connection from the address closes its longest idle one, not a paired one; the
  // newcomer is served.
  bool idleClosed = false, pairedKept = false, newcomerServed = false;
  ServerCheck check;
  whileServing(
      [&] {
        QTcpSocket paired, idle, newcomer;
        open(paired);
        pair(paired);
        open(idle);
        // The idle one is the server's before the newcomer comes.
        if (!check.waitFor([&] { return server->connectionCount() == 2; }))
          throw std::runtime_error("the server never saw the idle connection");
        open(newcomer);
        idleClosed = closedWithin(idle, 3000);
        pair(newcomer);
        send(newcomer, frame(""));
        newcomerServed = readRecordDocument(readReply(newcomer), "n").size() == 2;
        send(paired, frame(""));
        pairedKept = readRecordDocument(readReply(paired), "p").size() == 2;
      },
      &check);
  EXPECT_TRUE(idleClosed);
  EXPECT_TRUE(newcomerServed);
  EXPECT_TRUE(pairedKept);
  serveUntil([&] { return server->connectionCount() == 0; });

  // A connection that never shows the key is closed after the handshake's time.
  bool silentClosed = false;
  whileServing([&] {
    QTcpSocket s;
    open(s);
    send(s, lengthOnly(100) + "KEY"); // half a key frame, then nothing
    silentClosed = closedWithin(s, 3000);
  });
  EXPECT_TRUE(silentClosed);

  // Unfinished frames may hold 100 KiB in all: the connection that goes past it is closed.
  bool firstKept = false, secondClosed = false;
  whileServing(
      [&] {
        QTcpSocket a, b;
        open(a);
        open(b);
        pair(a);
        pair(b);
        send(a, lengthOnly(1 << 20) + QByteArray(60 * 1024, 'x'));
        // The first one's bytes are held before the second one's come.
        if (!check.waitFor([&] { return server->bufferedBytes() >= 60 * 1024; }))
          throw std::runtime_error("the server never held the first frame");
        send(b, lengthOnly(1 << 20) + QByteArray(60 * 1024, 'y'));
        secondClosed = closedWithin(b, 3000);
        firstKept = a.state() == QAbstractSocket::ConnectedState && !a.waitForDisconnected(100);
      },
      &check);
  EXPECT_TRUE(secondClosed);
  EXPECT_TRUE(firstKept);
  serveUntil([&] { return server->connectionCount() == 0; });

  // A frame trickled a byte at a time never stalls, but must be whole within its deadline.
  bool trickleClosed = false;
  int sentBytes = 0;
  whileServing([&] {
    QTcpSocket s;
    open(s);
    pair(s);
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

// 1,100 connections from this machine that send nothing or half a frame, reconnecting when closed,
// do not keep a real client of the same address from being served.
TEST_F(PhoneLinkTest, ARealClientIsServedDuringAFloodFromItsAddress) {
  std::atomic<bool> stop{false};
  // How many connections the flood has opened, and whether it found no server to connect to.
  std::mutex floodMutex;
  std::condition_variable floodGrew;
  int opened = 0;
  bool unreachable = false;
  auto flood = [&](bool half) {
    std::deque<int> held;
    while (!stop) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        // Out of ports or files: give back the oldest connection held and try again. With none
        // held, nothing listens.
        if (held.empty()) {
          {
            const std::lock_guard lock(floodMutex);
            unreachable = true;
          }
          floodGrew.notify_all();
          break;
        }
        ::close(held.front());
        held.pop_front();
        continue;
      }
      if (half) {
        const QByteArray partial = lengthOnly(200) + "KEY 0";
        [[maybe_unused]] auto n = ::send(fd, partial.constData(), partial.size(), MSG_NOSIGNAL);
      }
      held.push_back(fd);
      {
        const std::lock_guard lock(floodMutex);
        ++opened;
      }
      floodGrew.notify_all();
      if (held.size() > 400) {
        ::close(held.front());
        held.pop_front();
      }
    }
    for (int fd : held) ::close(fd);
  };
  QByteArray fetched;
  std::string failure;
  whileServing([&] {
    std::thread idle(flood, false), halves(flood, true);
    bool flooded = false;
    {
      std::unique_lock lock(floodMutex);
      floodGrew.wait(lock, [&] { return opened >= 1100 || unreachable; });
      flooded = !unreachable;
    }
    try {
      if (!flooded) throw std::runtime_error("the flood found no server");
      fetched = fetchRecords("127.0.0.1", port, keyText(), 10000);
    } catch (const std::exception &e) {
      failure = e.what();
    }
    stop = true;
    idle.join();
    halves.join();
  });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(readRecordDocument(fetched, "f").size(), 2u);
  EXPECT_LE(server->connectionCount(), server->limits().maxPerAddress);
}

TEST_F(PhoneLinkTest, PortTakenFailsClearly) {
  PhoneLinkServer second(*dm, *key);
  EXPECT_FALSE(second.start(port, QHostAddress::LocalHost));
  EXPECT_FALSE(second.errorString().isEmpty());
}

// The frames over TLS with the folder's certificate: a phone that trusts it shows the key and
// fetches the table as over the plain port; one that trusts another certificate gets nothing.
// Once TLS is served, the plain port still serves this computer (the command line's sync).
TEST_F(PhoneLinkTest, TheFramesOverTls) {
  const ServerCertificate own = ServerCertificates::ofFolder(dir.path());
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificateChain(QSslCertificate::fromData(own.certificatePem));
  tls.setPrivateKey(QSslKey(own.keyPem, QSsl::Ec));
  ASSERT_TRUE(server->startTls(0, QHostAddress::LocalHost, tls))
      << server->errorString().toStdString();
  auto overTls = [&](const QList<QSslCertificate> &trusted, QByteArray &table, QString &error) {
    whileServing([&] {
      QSslSocket s;
      QSslConfiguration c = QSslConfiguration::defaultConfiguration();
      c.setCaCertificates(trusted);
      s.setSslConfiguration(c);
      s.setPeerVerifyName("localhost");
      s.connectToHostEncrypted("127.0.0.1", server->tlsPort());
      if (!s.waitForEncrypted(10000)) {
        error = s.errorString();
        return;
      }
      send(s, frame("KEY " + keyText().toLatin1()));
      if (readReply(s) != "OK") return;
      send(s, frame(""));
      table = readReply(s);
    });
  };
  QByteArray table;
  QString error;
  overTls(QSslCertificate::fromData(own.certificatePem), table, error);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_TRUE(table.contains("홍길동"));
  QDir().mkpath(dir.filePath("other"));
  const ServerCertificate other = ServerCertificates::ofFolder(dir.filePath("other"));
  table.clear();
  error.clear();
  overTls(QSslCertificate::fromData(other.certificatePem), table, error);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(table.isEmpty());
  EXPECT_TRUE(fetch().contains("홍길동")); // plain, from this computer

  // The command line's side: the certificate named by its fingerprint (colons or not, either
  // case) is spoken to; another is refused before the key goes out; a fingerprint that is no
  // SHA-256 is refused as such.
  const auto fetchPinned = [&](const QString &fingerprint, QString &error) {
    QByteArray out;
    whileServing([&] {
      try {
        out = fetchRecords("127.0.0.1", server->tlsPort(), keyText(), 10000, fingerprint);
      } catch (const RecordsError &e) {
        error = e.message();
      }
    });
    return out;
  };
  for (const QString &pin : {own.fingerprint, own.fingerprint.toLower().remove(':')}) {
    error.clear();
    EXPECT_TRUE(fetchPinned(pin, error).contains("홍길동")) << error.toStdString();
  }
  error.clear();
  EXPECT_TRUE(fetchPinned(other.fingerprint, error).isEmpty());
  EXPECT_TRUE(error.contains("인증서 지문이 다릅니다")) << error.toStdString();
  EXPECT_TRUE(error.contains(own.fingerprint)) << "names the fingerprint it got";
  error.clear();
  EXPECT_TRUE(fetchPinned("AB:CD", error).isEmpty());
  EXPECT_TRUE(error.contains("64자리")) << error.toStdString();
}
