// The web pages and their API, served for real on 127.0.0.1 with a database in a temp folder.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QXmlStreamReader>
#include <atomic>
#include <chrono>
#include <clocale>
#include <deque>
#include <functional>
#include <thread>

#include "files/skychoice.hpp"
#include "ganji/request.hpp"
#include "records/certificate.hpp"
#include "records/pairingkey.hpp"
#include "records/recordstore.hpp"
#include "tests/browser.hpp"
#include "tests/http_client.hpp"
#include "tests/raw_sql.hpp"
#include "tests/serving.hpp"
#include "web/gate.hpp"
#include "web/webserver.hpp"

using namespace daon;

namespace {

using Http = HttpReply;

// One request from a thread of its own while this one serves.
Http request(quint16 port, const QByteArray &head, const QByteArray &body = {}) {
  Http out;
  whileServing([&] { out = httpRequest(port, head + body); });
  return out;
}

QByteArray get(const QByteArray &path, const QByteArray &extra = {}) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n";
}

QByteArray post(const QByteArray &path, const QByteArray &body, const QByteArray &extra) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
         "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\n" + extra + "\r\n";
}

class Web : public testing::Test {
protected:
  QTemporaryDir dir;
  std::unique_ptr<RecordStore> dm;
  std::unique_ptr<PairingKey> key;
  std::unique_ptr<WebServer> server;
  quint16 port = 0;
  QByteArray bearer;

  void SetUp() override { start({}); }
  void start(WebLimits limits) {
    server.reset();
    dm = std::make_unique<RecordStore>(dir.path());
    key = std::make_unique<PairingKey>(dir.path());
    server = std::make_unique<WebServer>(dm.get(), *key, limits);
    ASSERT_TRUE(server->start(0, QHostAddress::LocalHost)) << server->errorString().toStdString();
    port = server->port();
    bearer = "Authorization: Bearer " + server->key().key().toLatin1() + "\r\n";
  }
  Http call(const QByteArray &head, const QByteArray &body = {}) {
    return request(port, head, body);
  }
  void sql(const QString &statement) { rawSql(dm->databasePath(), {statement}); }
};

constexpr const char *kXss = "<img src=x onerror=alert(1)>";

} // namespace

TEST_F(Web, WithoutKeyOrSessionEveryPathIs401) {
  dm->insertRequest([] {
    ChartRequest r;
    r.Name = "비밀";
    r.Birth = "199001011200";
    return r;
  }());
  for (const char *path :
       {"/", "/chart", "/add", "/app.js", "/api/records", "/api/chart?birth=199001011200",
        "/chart.svg?birth=199001011200", "/nothing", "/?key=0123"}) {
    const Http r = call(get(path));
    EXPECT_EQ(r.status, 401) << path;
    EXPECT_TRUE(QString::fromUtf8(r.body).contains("연결 키가 필요합니다")) << path;
    EXPECT_FALSE(r.body.contains("비밀")) << path;
    EXPECT_EQ(r.header("Content-Security-Policy"), "default-src 'self'") << path;
  }
  EXPECT_EQ(call(get("/api/records", "Authorization: Bearer 00000000000000000000000000000000\r\n"))
                .status,
            401);
  // The key is kept for the owner only.
  const QFile::Permissions p = QFile::permissions(dir.filePath(PairingKey::kFileName));
  EXPECT_EQ(p & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
  EXPECT_EQ(server->key().key().size(), 32); // 128 bits in hex
}

TEST_F(Web, PairingByCookieOrBearerAndANewKey) {
  const Http paired = call(get("/?key=" + server->key().key().toLatin1()));
  EXPECT_EQ(paired.status, 303);
  EXPECT_EQ(paired.header("Location"), "/");
  const QByteArray cookie = paired.header("Set-Cookie");
  EXPECT_TRUE(cookie.contains("HttpOnly"));
  EXPECT_TRUE(cookie.contains("SameSite=Strict"));
  const QByteArray session = "Cookie: " + cookie.left(cookie.indexOf(';')) + "\r\n";
  const Http page = call(get("/", session));
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(page.body.contains("<script src=\"/app.js\""));
  EXPECT_FALSE(page.body.contains("<script>")); // nothing inline: the policy forbids it
  EXPECT_EQ(page.header("Content-Security-Policy"), "default-src 'self'");
  EXPECT_EQ(call(get("/app.css", session)).status, 200);
  EXPECT_EQ(call(get("/api/records", bearer)).status, 200);
  // The cookie lives as long as the session: 90 days.
  EXPECT_TRUE(cookie.contains("Max-Age=7776000")) << cookie.toStdString();
  // The session outlives this program: another one on the same data folder (a restart, or
  // `daon serve` beside the desktop) knows it; the file holds its hash only.
  const QByteArray value =
      cookie.mid(cookie.indexOf('=') + 1, cookie.indexOf(';') - cookie.indexOf('=') - 1);
  EXPECT_TRUE(PairingKey(dir.path()).validSession(value));
  {
    QFile f(dir.filePath(PairingKey::kSessionsFileName));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains(value));
    EXPECT_EQ(QFile::permissions(f.fileName()) & (QFile::ReadGroup | QFile::ReadOther), 0);
  }
  const QByteArray next =
      call(get("/?key=" + server->key().key().toLatin1() + "&next=/chart%3Fbirth%3D1"))
          .header("Location");
  EXPECT_EQ(next, "/chart?birth=1");
  EXPECT_EQ(call(get("/?key=" + server->key().key().toLatin1() + "&next=//evil.example/"))
                .header("Location"),
            "/");

  const QByteArray oldBearer = bearer;
  server->key().renew();
  EXPECT_EQ(call(get("/", session)).status, 401);
  EXPECT_EQ(call(get("/api/records", oldBearer)).status, 401);
  EXPECT_EQ(
      call(get("/api/records", "Authorization: Bearer " + server->key().key().toLatin1() + "\r\n"))
          .status,
      200);
  // The new key is what the next start reads.
  EXPECT_EQ(PairingKey(dir.path()).key(), server->key().key());
}

TEST_F(Web, WrongKeysAreLimitedPerAddress) {
  for (int i = 0; i < PairingKey::kFailuresPerMinute; ++i)
    EXPECT_EQ(call(get("/?key=ffffffffffffffffffffffffffffffff")).status, 401);
  EXPECT_EQ(call(get("/?key=ffffffffffffffffffffffffffffffff")).status, 429);
  EXPECT_EQ(call(get("/?key=" + server->key().key().toLatin1())).status, 429);
}

TEST_F(Web, LimitsHoldBeforeAnythingIsBuffered) {
  // A body over 64 KiB is refused from its head: nothing of it is sent here.
  const Http big = call(post("/api/records", QByteArray(), bearer)
                            .replace("Content-Length: 0", "Content-Length: 70000"));
  EXPECT_EQ(big.status, 413);
  EXPECT_EQ(call("PATCH /api/records HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").status, 405);
  EXPECT_EQ(call("GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n").status, 411);
  EXPECT_EQ(call(get("/" + QByteArray(17000, 'a'))).status, 431);
  // A body within the limit is read whole.
  const QByteArray json = R"({"name":"가","birth":"199001011200","sex":1})";
  EXPECT_EQ(call(post("/api/records", json, bearer), json).status, 201);

  // The gate's own refusals carry the headers every reply carries.
  for (const QByteArray &head :
       {QByteArray("PUT / HTTP/1.1\r\nHost: x\r\n\r\n"),
        QByteArray("GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"),
        QByteArray("GET / HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n")}) {
    const Http r = call(head);
    EXPECT_GE(r.status, 400) << head.toStdString();
    EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff") << head.toStdString();
    EXPECT_EQ(r.header("Referrer-Policy"), "no-referrer") << head.toStdString();
    EXPECT_EQ(r.header("Cache-Control"), "no-store") << head.toStdString();
  }
}

// Idle sockets and refused requests cannot hold the connection cap: the longest idle connection
// goes to admit a new one, and a refused request ends its connection.
TEST_F(Web, IdleSocketsCannotLockARealBrowserOut) {
  WebLimits few;
  few.maxConnections = 8;
  few.maxPerAddress = 4;
  start(few);
  bool refusedClosed = false;
  int idleClosed = 0;
  Http real;
  whileServing([&] {
    // A request without the key is answered 401 and its connection closed.
    QTcpSocket refused;
    refused.connectToHost("127.0.0.1", port);
    refused.waitForConnected(5000);
    refused.write(get("/api/records").replace("Connection: close\r\n", ""));
    refused.waitForBytesWritten(5000);
    refusedClosed = refused.waitForDisconnected(5000);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 64; ++i) {
      idle.push_back(std::make_unique<QTcpSocket>());
      idle.back()->connectToHost("127.0.0.1", port);
      idle.back()->waitForConnected(5000);
    }
    real = httpRequest(port, get("/api/records", bearer));
    for (auto &s : idle)
      if (s->state() == QAbstractSocket::UnconnectedState || s->waitForDisconnected(10))
        ++idleClosed;
  });
  EXPECT_TRUE(refusedClosed);
  EXPECT_EQ(real.status, 200);
  EXPECT_GE(idleClosed, 64 - few.maxPerAddress);
  EXPECT_LE(server->findChild<HttpGate *>()->connectionCount(), few.maxPerAddress);
}

// A client that says it is done (Connection: close, in any case, among other tokens) gets its
// answer and then its connection closed, not held for the idle time; one that does not say so
// keeps its connection for the next request.
TEST_F(Web, ConnectionCloseEndsTheConnectionAfterTheAnswer) {
  const QByteArray plain = get("/api/records", bearer).replace("Connection: close\r\n", "");
  const struct {
    QByteArray header;
    bool closes;
  } cases[] = {{"Connection: close\r\n", true},
               {"connection: CLOSE\r\n", true},
               {"Connection: keep-alive, close\r\n", true},
               {"Connection: keep-alive\r\n", false},
               {"", false}};
  for (const auto &c : cases) {
    const QByteArray head = QByteArray(plain).replace("\r\n\r\n", "\r\n" + c.header + "\r\n");
    Http first, second;
    bool closed = false;
    whileServing([&] {
      QTcpSocket s;
      s.connectToHost("127.0.0.1", port);
      s.waitForConnected(5000);
      s.write(head);
      s.waitForBytesWritten(5000);
      first = readHttpReply(s);
      closed = s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(2000);
      if (!closed) {
        s.write(head);
        s.waitForBytesWritten(5000);
        second = readHttpReply(s);
      }
    });
    const std::string what = c.header.toStdString();
    EXPECT_EQ(first.status, 200) << what;
    EXPECT_EQ(closed, c.closes) << what;
    if (c.closes)
      EXPECT_EQ(first.header("Connection").toLower(), "close") << what;
    else
      EXPECT_EQ(second.status, 200) << what;
  }
  EXPECT_TRUE(serveUntil([&] { return server->findChild<HttpGate *>()->connectionCount() == 0; }))
      << "every slot is free again";
}

TEST_F(Web, RecordsAndChartsThroughTheApi) {
  auto add = [&](const QByteArray &json, const QByteArray &extra = {}) {
    return call(post("/api/records", json, bearer + extra), json);
  };
  const Http added = add(
      R"({"name":"홍길동","birth":"199001011200","calendar":0,"sex":1,"yaja":0,"method":0,"region":2})");
  ASSERT_EQ(added.status, 201) << added.body.toStdString();
  const qint64 seq = QJsonDocument::fromJson(added.body).object().value("seq").toInteger();
  EXPECT_GT(seq, 0);
  const struct {
    QByteArray json;
    QString error;
  } rejected[] = {
      {R"({"name":"x","birth":"198004310000"})",
       "잘못 입력하셨습니다. 198010100700 과 같이 생년월일시를 정확히 입력해 주세요."},
      {R"({"name":"x","birth":"199001011200","sex":2})", "성별 값이 잘못되었습니다. (2)"},
      {R"({"name":"x","birth":"199001011200","region":"서울"})",
       "출생 지역 값이 잘못되었습니다. (서울)"},
      {R"({"name":"이름이스무자를넘는아주긴이름입니다요요요요","birth":"199001011200"})",
       "성명은 20자까지 입력할 수 있습니다."},
      {R"({"name":"a\u0001b","birth":"199001011200"})",
       "성명에 쓸 수 없는 문자(제어 문자)가 있습니다."},
      {R"({"birth":"199001011200"})", "성명과 생년월일시를 입력해 주세요."},
  };
  for (const auto &r : rejected) {
    const Http h = add(r.json);
    EXPECT_EQ(h.status, 422) << r.json.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(h.body).object().value("error").toString(), r.error);
  }
  EXPECT_EQ(add("not json").status, 400);
  // A place and basis are kept with the row and listed with it.
  const Http savedPlace = add(
      R"({"name":"진태양","birth":"202402041200","sex":1,"place":"서울","zone":"Asia/Seoul","longitude":126.9784,"basis":"true-solar"})");
  ASSERT_EQ(savedPlace.status, 201) << savedPlace.body.toStdString();
  EXPECT_EQ(add(R"({"name":"틈","birth":"198805080230","zone":"Asia/Seoul"})").status, 422);
  // Each place field is read from the body by its kind; a value of the wrong kind is refused
  // under its key.
  for (const char *bad :
       {R"("basis":"sidereal")", R"("fold":1)", R"("fold":"late")", R"("longitude":"east")",
        R"("longitude":true)", R"("zone":["Asia/Seoul"])"}) {
    const Http r = add(QByteArray(R"({"name":"틈","birth":"199001011200",)") + bad + "}");
    EXPECT_EQ(r.status, 422) << bad;
    EXPECT_TRUE(QJsonDocument::fromJson(r.body)["error"].toString().contains("값이 잘못되었습니다"))
        << bad << r.body.toStdString();
  }
  bool listed = false;
  for (const QJsonValue v :
       QJsonDocument::fromJson(call(get("/api/records", bearer)).body).array()) {
    const QJsonObject row = v.toObject();
    if (row.value("name").toString() != "진태양") continue;
    listed = true;
    const QJsonObject place = row.value("place").toObject();
    EXPECT_EQ(place.value("zone").toString(), "Asia/Seoul");
    EXPECT_EQ(place.value("basis").toString(), "true-solar");
    EXPECT_DOUBLE_EQ(place.value("longitude").toDouble(), 126.9784);
  }
  EXPECT_TRUE(listed);
  // A longitude keeps every digit sent (the body is read as numbers, not through text).
  const Http precise = add(
      R"({"name":"정밀","birth":"199001011200","zone":"Asia/Seoul","longitude":126.97840123456789})");
  ASSERT_EQ(precise.status, 201) << precise.body.toStdString();
  const qint64 preciseSeq = QJsonDocument::fromJson(precise.body)["seq"].toInteger();
  EXPECT_EQ((*dm->record(preciseSeq)->place)[PlaceField::Longitude].number, 126.97840123456789);
  EXPECT_TRUE(dm->deleteRow(preciseSeq));
  EXPECT_TRUE(QJsonDocument::fromJson(call(get("/api/records?prefix=%ED%99%8D", bearer)).body)
                  .array()
                  .at(0)
                  .toObject()
                  .value("place")
                  .isUndefined());
  // The row goes, and its place with it.
  const QByteArray placeSeq = QByteArray::number(
      QJsonDocument::fromJson(savedPlace.body).object().value("seq").toInteger());
  EXPECT_EQ(call("DELETE /api/records/" + placeSeq +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + bearer + "\r\n")
                .status,
            204);
  ChartRequest none;
  EXPECT_FALSE(dm->loadPlace(placeSeq.toLongLong(), none));
  // Validated under the sky the client names.
  EXPECT_EQ(add(R"({"name":"옛","birth":"150001011200","sky":"precise"})").status, 422);
  EXPECT_EQ(add(R"({"name":"옛","birth":"199001011200","sky":"x"})").status, 422);
  // The add page's lists are the request field table's.
  const QByteArray page = call(get("/add", bearer)).body;
  EXPECT_TRUE(page.contains(
      "<select name=\"sex\" data-code=\"0\"><option value=\"0\" selected>여성</option>"
      "<option value=\"1\">남성</option></select>"))
      << page.toStdString();
  EXPECT_TRUE(
      page.contains("<label>같은 시각 두 번 <select name=\"fold\"><option value=\"earlier\" "
                    "selected>앞의 시각(기본)</option><option value=\"later\">뒤의 "
                    "시각</option></select></label>"))
      << page.toStdString();
  EXPECT_TRUE(page.contains("<select name=\"basis\"><option value=\"standard\" selected>"));
  EXPECT_TRUE(page.contains("<input name=\"place\" list=\"places\""));
  EXPECT_EQ(add(R"({"name":"y","birth":"199001011200"})", "Origin: http://evil.example\r\n").status,
            403);
  EXPECT_EQ(add(R"({"name":"y","birth":"199001011200"})", "Origin: http://127.0.0.1\r\n").status,
            201);

  const QJsonArray list = QJsonDocument::fromJson(call(get("/api/records", bearer)).body).array();
  ASSERT_EQ(list.size(), 2);
  const QJsonObject first = list[1].toObject(); // ordered by name: y, 홍길동
  EXPECT_EQ(first.value("name").toString(), "홍길동");
  EXPECT_EQ(first.value("birth").toString(), "199001011200");
  EXPECT_EQ(first.value("sex").toInt(), 1);
  EXPECT_EQ(first.value("region").toInt(), 2);
  EXPECT_FALSE(first.value("regDate").toString().isEmpty());
  EXPECT_EQ(QJsonDocument::fromJson(call(get("/api/records?prefix=%ED%99%8D", bearer)).body)
                .array()
                .size(),
            1);
  EXPECT_EQ(QJsonDocument::fromJson(call(get("/api/records?prefix=Y", bearer)).body).array().size(),
            1);

  const Http chart = call(get("/api/chart?birth=199001011200&sex=1&decade=2&year=3", bearer));
  ASSERT_EQ(chart.status, 200);
  const QJsonObject doc = QJsonDocument::fromJson(chart.body).object();
  EXPECT_EQ(doc.value("pillars").toArray().size(), 4);
  EXPECT_EQ(doc.value("selectedDecade").toInt(), 2);
  EXPECT_EQ(doc.value("sky").toString(), "mean");
  // The pillars that hang on minutes: the program's uncertainty (30), or the query's.
  EXPECT_EQ(doc.value("boundaries").toArray().size(), 8);
  EXPECT_EQ(doc.value("warnings").toArray().size(), 1);
  const QJsonObject tight =
      QJsonDocument::fromJson(
          call(get("/api/chart?birth=199001011200&uncertainty=10", bearer)).body)
          .object();
  EXPECT_TRUE(tight.value("warnings").toArray().isEmpty());
  // A place and a basis, as the command line takes them.
  const QJsonObject placed =
      QJsonDocument::fromJson(call(get("/api/chart?birth=202402041200&zone=Asia/Seoul&longitude="
                                       "126.9784&basis=true-solar&place=%EC%84%9C%EC%9A%B8",
                                       bearer))
                                  .body)
          .object();
  EXPECT_EQ(placed.value("pillarMoment").toString(), "2024-02-04 11:14");
  EXPECT_EQ(placed.value("place").toObject().value("name").toString(), "서울");
  for (const char *bad :
       {"/api/chart?birth=19900101120000999", "/api/report?birth=1990010112001",
        "/chart.svg?birth=19900101120000999", "/api/chart?birth=199001011200&basis=sidereal",
        "/api/chart?birth=199001011200&zone=Asia/Atlantis",
        "/api/chart?birth=199001011200&longitude=east",
        "/api/chart?birth=198805080230&zone=Asia/Seoul"})
    EXPECT_EQ(call(get(bad, bearer)).status, 422) << bad;
  const Http bad = call(get("/api/chart?birth=1990", bearer));
  EXPECT_EQ(bad.status, 422);
  EXPECT_FALSE(QJsonDocument::fromJson(bad.body).object().value("error").toString().isEmpty());
  EXPECT_TRUE(QString::fromUtf8(call(get("/api/report?birth=199001011200&sex=1", bearer)).body)
                  .startsWith("1990년 01월 01일"));

  const QByteArray del = "DELETE /api/records/" + QByteArray::number(seq) +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + bearer + "\r\n";
  EXPECT_EQ(call(del).status, 204);
  EXPECT_EQ(call(del).status, 404);
  EXPECT_EQ(dm->rowCount(), 1);
}

// The phone reads the years and months as the desktop does: ten gods, twelve stage and the
// relations to the chart for each; the decades carry their start years by the rule asked for
// (luckStart, else the program's setting); today's decade and year are named for the page to
// open; its 텍스트 is the readable summary, the compact report staying at /api/report.
TEST_F(Web, TheLuckOnThePhoneIsReadAsOnTheDesktop) {
  const QJsonObject doc =
      QJsonDocument::fromJson(
          call(get("/api/chart?birth=199001011200&sex=1&decade=3&year=5", bearer)).body)
          .object();
  // A member of a member: "stem" → "tenGod".
  auto at = [](const QJsonValue &v, const char *a, const char *b = nullptr) {
    const QJsonValue x = v.toObject().value(QLatin1String(a));
    return b ? x.toObject().value(QLatin1String(b)) : x;
  };
  const QJsonArray years = doc["years"].toArray();
  ASSERT_EQ(years.size(), 10);
  for (const auto y : years) {
    EXPECT_FALSE(at(y, "stem", "tenGod").toString().isEmpty());
    EXPECT_FALSE(at(y, "branch", "tenGod").toString().isEmpty());
    EXPECT_FALSE(at(y, "branch", "stage").toString().isEmpty());
    EXPECT_TRUE(at(y, "relations").isArray());
  }
  // Year 5 of decade 3 is 壬子 (the desktop draws it with 삼형): its 子 clashes the hour's 午.
  EXPECT_EQ(at(years[5], "pillar").toString(), "壬子");
  bool clash = false;
  for (const auto r : at(years[5], "relations").toArray())
    clash |= at(r, "kind").toString() == "충" && at(r, "chars").toString().contains("午");
  EXPECT_TRUE(clash);
  const QJsonArray months = doc["months"].toArray();
  ASSERT_EQ(months.size(), 12);
  EXPECT_EQ(at(months[0], "pillar").toString(), "辛丑");
  for (const auto m : months) {
    EXPECT_FALSE(at(m, "stem", "tenGod").toString().isEmpty());
    EXPECT_FALSE(at(m, "stage").toString().isEmpty());
    EXPECT_TRUE(at(m, "relations").isArray());
  }
  // The decades' start years: by 대운수 8 from 1997, exactly from 1998-04-29.
  EXPECT_EQ(doc["decades"][0]["startYear"].toInt(), 1997);
  EXPECT_EQ(doc["readingOptions"]["luckStart"].toString(), "age");
  const QJsonObject exact =
      QJsonDocument::fromJson(
          call(get("/api/chart?birth=199001011200&sex=1&decade=3&luckStart=exact", bearer)).body)
          .object();
  EXPECT_EQ(exact["decades"][0]["startYear"].toInt(), 1998);
  EXPECT_EQ(exact["years"][0]["year"].toInt(), 2028);
  EXPECT_EQ(exact["readingOptions"]["luckStart"].toString(), "exact");
  // Today's decade and year, for the page to open on first view.
  const QJsonObject now = doc["currentLuck"].toObject();
  ASSERT_TRUE(now.contains("decade"));
  EXPECT_TRUE(doc["decades"][now["decade"].toInt()]["current"].toBool());
  const QJsonObject opened =
      QJsonDocument::fromJson(
          call(get(QStringLiteral("/api/chart?birth=199001011200&sex=1&decade=%1")
                       .arg(now["decade"].toInt())
                       .toUtf8(),
                   bearer))
              .body)
          .object();
  EXPECT_EQ(opened["years"][now["year"].toInt()]["year"].toInt(), QDate::currentDate().year());
  // 텍스트: the summary for people; the compact report without a format, as it always was.
  const QString summary = QString::fromUtf8(
      call(get("/api/report?birth=199001011200&sex=1&name=%ED%99%8D&format=summary", bearer)).body);
  EXPECT_TRUE(summary.startsWith("사주 명식 요약: 홍 (남성)\n")) << summary.left(60).toStdString();
  EXPECT_TRUE(summary.contains("8 | 1997 | 乙亥"));
  EXPECT_TRUE(QString::fromUtf8(call(get("/api/report?birth=199001011200&sex=1", bearer)).body)
                  .startsWith("1990년 01월 01일 12시 00분 출생, 양력 \n남성,연해자평식"));
}

// The add page's place box asks for the places whose name begins with what is typed.
TEST_F(Web, PlacesForTheAddPage) {
  EXPECT_TRUE(QJsonDocument::fromJson(call(get("/api/places?q=%ED%8F%89%EC%96%91", bearer)).body)
                  .array()
                  .isEmpty()); // no place list given to this server
  server->setPlaces([]() -> const PlaceIndex & {
    static const PlaceIndex places;
    return places;
  });
  const QJsonArray found =
      QJsonDocument::fromJson(call(get("/api/places?q=%ED%8F%89%EC%96%91", bearer)).body).array();
  ASSERT_FALSE(found.isEmpty());
  const QJsonObject first = found.at(0).toObject();
  EXPECT_EQ(first.value("name").toString(), "평양직할시");
  EXPECT_EQ(first.value("zone").toString(), "Asia/Pyongyang");
  EXPECT_NEAR(first.value("longitude").toDouble(), 125.75, 0.01);
  EXPECT_LE(QJsonDocument::fromJson(call(get("/api/places?q=a", bearer)).body).array().size(), 10);
  EXPECT_EQ(call(get("/api/places?q=a", "")).status, 401); // behind the key like the rest
}

// The Korean names come from the places catalogue without the process's language or message
// locale being changed on the way: other threads read both at any time.
TEST(Places, KoreanNamesWithoutChangingTheEnvironment) {
  qputenv("LANGUAGE", "fr");
  const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
  const PlaceIndex places;
  EXPECT_EQ(qgetenv("LANGUAGE"), "fr");
  EXPECT_EQ(std::setlocale(LC_MESSAGES, nullptr), messages);
  qunsetenv("LANGUAGE");
  const std::optional<Place> seoul = places.find("Seoul");
  ASSERT_TRUE(seoul);
  EXPECT_EQ(seoul->name, "서울특별시");
  EXPECT_EQ(seoul->region, "서울특별시"); // a region by its country and code
  EXPECT_EQ(seoul->country, "대한민국");
  EXPECT_GT(places.size(), 20000u);
}

TEST_F(Web, TheChartAsSvgHoldsTheNatalStems) {
  const Http svg = call(get("/chart.svg?birth=199001011200&sex=1", bearer));
  ASSERT_EQ(svg.status, 200);
  EXPECT_EQ(svg.header("Content-Type"), "image/svg+xml");
  QXmlStreamReader xml(svg.body);
  QString text;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isCharacters()) text += xml.text();
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  for (const char *stem : {"甲", "丙", "己", "午", "寅", "子", "巳"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(stem))) << stem;
  EXPECT_EQ(call(get("/chart.svg?birth=198004310000", bearer)).status, 422);
  // The readings panel follows the query's choice of base for the twelve stars.
  EXPECT_TRUE(text.contains("12신살(연지)"));
  const Http byDay = call(get("/chart.svg?birth=199001011200&sex=1&starBasis=day", bearer));
  EXPECT_TRUE(byDay.body.contains("12신살(일지)"));
  // The page to print: one A4 PDF, behind the key like the rest.
  const Http pdf = call(get("/chart.pdf?birth=199001011200&sex=1", bearer));
  EXPECT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.header("Content-Type"), "application/pdf");
  EXPECT_TRUE(pdf.body.startsWith("%PDF"));
  EXPECT_TRUE(pdf.body.contains("/MediaBox [0 0 595.000000 842.000000]")); // A4 in points
  EXPECT_EQ(call(get("/chart.pdf?birth=199001011200", "")).status, 401);
  // The JSON marks the one decade of this year and names the relations.
  const auto doc = QJsonDocument::fromJson(
      call(get("/api/chart?birth=199001011200&sex=1&stemClash=opposite", bearer)).body);
  int current = 0;
  for (const auto d : doc["decades"].toArray()) current += d.toObject().value("current").toBool();
  EXPECT_EQ(current, 1);
  EXPECT_EQ(doc["readingOptions"]["stemClash"].toString(), "opposite");
  EXPECT_FALSE(doc["relations"].toArray().isEmpty());

  // A name is drawn as the characters it holds: no markup is laid out, no file is read.
  const QByteArray secretPng =
      QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYGD4DwABB"
                             "AEAcCBlCwAAAABJRU5ErkJggg==");
  QFile secret(dir.filePath("secret.png"));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write(secretPng);
  secret.close();
  auto textOf = [](const QByteArray &svgBytes) {
    QXmlStreamReader x(svgBytes);
    QString t;
    while (!x.atEnd())
      if (x.readNext() == QXmlStreamReader::Characters) t += x.text();
    return t;
  };
  QByteArray nested;
  for (int i = 0; i < 20; ++i) nested += "<table><tr><td>";
  // (Drawn as markup, the last would read /dev/zero until memory ran out.)
  const QByteArray names[] = {"<img src=" + QFile::encodeName(secret.fileName()) + ">", nested,
                              "<img src=/dev/zero>"};
  for (const QByteArray &name : names) {
    const Http drawn =
        call(get("/chart.svg?birth=199001011200&name=" + name.toPercentEncoding(), bearer));
    ASSERT_EQ(drawn.status, 200) << name.toStdString();
    EXPECT_FALSE(drawn.body.contains(secretPng.toBase64())) << name.toStdString();
    EXPECT_LT(drawn.body.size(), 2 * svg.body.size()) << name.toStdString();
    if (name.size() <= 40) {
      EXPECT_TRUE(textOf(drawn.body).contains(QString::fromUtf8(name)));
    }
  }
}

// A real browser: the list, a chart and the add form as Chromium renders them.
TEST_F(Web, PagesInARealBrowser) {
  const QString chromium = QStandardPaths::findExecutable("chromium");
  if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed";
  sql(QStringLiteral("insert into MyungSik (NAME,BIRTH,YANGUM,SEX,YAJA,JUNGJONG,DOSI) values "
                     "('%1','199001011200','0','1','0','0',0)")
          .arg(kXss));
  auto dom = [&](const QString &next, bool dark = false) {
    QProcess p;
    QStringList args = {"--headless=new",
                        "--no-sandbox",
                        "--disable-gpu",
                        "--no-first-run",
                        "--window-size=390,844",
                        "--user-data-dir=" + dir.filePath("chromium"),
                        "--virtual-time-budget=5000",
                        "--dump-dom"};
    if (dark)
      args << "--force-dark-mode"
           << "--blink-settings=preferredColorScheme=0";
    p.start(chromium,
            args + QStringList{QStringLiteral("http://127.0.0.1:%1/?key=%2&next=%3")
                                   .arg(port)
                                   .arg(server->key().key(),
                                        QString::fromLatin1(QUrl::toPercentEncoding(next)))});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (p.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < end)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    p.waitForFinished(1000);
    return QString::fromUtf8(p.readAllStandardOutput());
  };
  const QString list = dom("/");
  // The stored name is shown as those characters, escaped in the document, never as an element.
  EXPECT_TRUE(list.contains("&lt;img src=x onerror=alert(1)&gt;")) << list.toStdString();
  EXPECT_FALSE(list.contains("<img src=\"x\"")) << list.toStdString();
  EXPECT_TRUE(list.contains("1990년 01월 01일")) << list.toStdString();
  // The chart page is drawn from the chart's JSON: the stems and branches are text in the page,
  // no picture of the chart; the name is shown as the characters it is.
  const QString chart =
      dom("/chart?birth=199001011200&sex=1&name=" + QUrl::toPercentEncoding(kXss));
  EXPECT_FALSE(chart.contains("<img")) << chart.toStdString();
  for (const char *tile : {">甲</span>", ">丙</span>", ">己</span>", ">午</span>", ">寅</span>",
                           ">子</span>", ">巳</span>"})
    EXPECT_TRUE(chart.contains(QString::fromUtf8(tile))) << tile;
  // Its 텍스트: the readable summary.
  EXPECT_TRUE(chart.contains("양력 1990년 1월 1일 12시 00분에 태어났습니다"))
      << chart.toStdString();
  EXPECT_TRUE(chart.contains("class=\"luck\"")) << chart.toStdString();
  EXPECT_TRUE(chart.contains("&lt;img src=x onerror=alert(1)&gt;")) << chart.toStdString();
  // 11:30 on the corrected clock: the hour turned half an hour before, within the uncertainty.
  EXPECT_TRUE(chart.contains("<li>시주: 30분 전 癸巳</li>")) << chart.toStdString();
  // A saved chart by its SEQ, its third decade chosen (as a tap on it does): its years are shown,
  // in light and dark mode alike, and nothing personal went into any address asked for.
  server->requestLogClear();
  for (const bool dark : {false, true}) {
    const QString chosen = dom("/chart?seq=1&decade=2", dark);
    EXPECT_TRUE(chosen.contains("<h2 id=\"years-title\">세운</h2>")) << chosen.toStdString();
    EXPECT_TRUE(chosen.contains(
        QRegularExpression("class=\"chosen( current)?\"><span class=\"head\">28 · 2017</span><span "
                           "class=\"pillar\">癸酉</span><span class=\"gods\">정관/정재</span>")))
        << chosen.toStdString();
    EXPECT_TRUE(chosen.contains(">丙</span>"));
  }
  dom("/");
  ASSERT_FALSE(server->requestLog().empty());
  for (const QString &address : server->requestLog()) {
    EXPECT_FALSE(address.contains("birth")) << address.toStdString();
    EXPECT_FALSE(address.contains("name=")) << address.toStdString();
  }
  const QString add = dom("/add");
  EXPECT_TRUE(add.contains("name=\"memo\"")) << add.toStdString();
  const QString calendar = dom("/calendar");
  EXPECT_GE(calendar.count("class=\"pillar\""), 28) << calendar.toStdString();
  EXPECT_TRUE(add.contains("name=\"sky\"")) << add.toStdString();
  EXPECT_TRUE(add.contains("name=\"birth\"")) << add.toStdString();
  EXPECT_TRUE(add.contains("제주(-4)")) << add.toStdString();
  EXPECT_TRUE(add.contains("name=\"place\" list=\"places\"")) << add.toStdString();
  EXPECT_TRUE(add.contains("<option value=\"true-solar\">진태양시</option>")) << add.toStdString();
  // 궁합 of two saved charts: the stored name again shown as characters.
  const QString match = dom("/match?seq=1&with=1");
  EXPECT_TRUE(match.contains("일간: A에게 B는 비견, B에게 A는 비견")) << match.toStdString();
  EXPECT_TRUE(match.contains("&lt;img src=x onerror=alert(1)&gt;")) << match.toStdString();
}

// The add and edit pages' API: an empty name refused with the message the page shows, a saved
// chart read whole and edited in place (its SEQ kept), the chart of a request not saved read
// from a body, never an address.
TEST_F(Web, AddEditAndPreviewThroughBodies) {
  auto send = [&](const QByteArray &method, const QByteArray &path, const QByteArray &json) {
    QByteArray head = post(path, json, bearer);
    head.replace(0, 4, method);
    return call(head, json);
  };
  const Http empty = send("POST", "/api/records", R"({"name":"  ","birth":"199001011200"})");
  EXPECT_EQ(empty.status, 422);
  EXPECT_EQ(QJsonDocument::fromJson(empty.body)["error"].toString(), "성명을 입력해 주세요.");
  const Http added =
      send("POST", "/api/records",
           R"({"name":"김춘자","birth":"198010210700","sex":0,"memo":"첫 상담","tags":["단골"]})");
  ASSERT_EQ(added.status, 201) << added.body.toStdString();
  const qint64 seq = QJsonDocument::fromJson(added.body)["seq"].toInteger();
  const QByteArray one = "/api/records/" + QByteArray::number(seq);
  const QJsonObject stored = QJsonDocument::fromJson(call(get(one, bearer)).body).object();
  EXPECT_EQ(stored["memo"].toString(), "첫 상담");
  EXPECT_EQ(stored["tags"].toArray().first().toString(), "단골");
  const Http edited =
      send("PUT", one, R"({"name":"김춘자","birth":"198010210730","sex":0,"tags":"단골, 재방문"})");
  ASSERT_EQ(edited.status, 200) << edited.body.toStdString();
  const RecordRow row = *dm->record(seq);
  EXPECT_EQ(row.BIRTH, "198010210730");
  EXPECT_EQ(row.tags, (QStringList{"단골", "재방문"}));
  EXPECT_EQ(dm->rowCount(), 1);
  EXPECT_EQ(send("PUT", one, R"({"name":"x","birth":"1980"})").status, 422);
  // The limits of every stored row hold here too; repeated tags are kept once.
  QJsonArray manyTags;
  for (int i = 0; i < 21; ++i) manyTags.append(QStringLiteral("t%1").arg(i));
  for (const QJsonObject &bad :
       {QJsonObject{{"name", "x"}, {"birth", "19900101120000999"}},
        QJsonObject{{"name", "x"}, {"birth", "199001011200"}, {"tags", manyTags}},
        QJsonObject{{"name", "x"}, {"birth", "199001011200"}, {"tags", QString(21, 'a')}},
        QJsonObject{{"name", "x"}, {"birth", "199001011200"}, {"memo", QString(10001, 'm')}},
        QJsonObject{{"name", "x"},
                    {"birth", "199001011200"},
                    {"place", QString(101, QChar(0xC11C))},
                    {"zone", "Asia/Seoul"}}}) {
    const QByteArray body = QJsonDocument(bad).toJson(QJsonDocument::Compact);
    const Http r = send("PUT", one, body);
    EXPECT_EQ(r.status, 422) << body.left(80).toStdString();
    EXPECT_FALSE(QJsonDocument::fromJson(r.body)["error"].toString().isEmpty());
  }
  EXPECT_EQ(dm->record(seq)->BIRTH, "198010210730");
  EXPECT_EQ(
      send("PUT", one, R"({"name":"김춘자","birth":"198010210730","tags":["a","b","a"]})").status,
      200);
  EXPECT_EQ(dm->record(seq)->tags, (QStringList{"a", "b"}));
  EXPECT_EQ(call(get("/api/records/999", bearer)).status, 404);
  const Http preview =
      send("POST", "/api/chart", R"({"name":"미리","birth":"199001011200","sex":1})");
  ASSERT_EQ(preview.status, 200) << preview.body.toStdString();
  EXPECT_EQ(QJsonDocument::fromJson(preview.body)["natal"]["day"]["pillar"].toString(), "丙寅");
  EXPECT_EQ(dm->rowCount(), 1) << "a preview saves nothing";

  // The later reading of a doubled hour (1987-10-11 02:30), with a place and without one: the
  // preview charts it, a saved chart keeps it and gives it back for the form.
  for (const char *placed :
       {"", R"(,"place":"서울특별시","zone":"Asia/Seoul","longitude":126.9784)"}) {
    const QByteArray body = QByteArray(R"({"name":"두번","birth":"198710110230","sex":1)") +
                            placed + R"(,"fold":"later"})";
    const Http later = send("POST", "/api/chart", body);
    ASSERT_EQ(later.status, 200) << later.body.toStdString();
    const QJsonDocument doc = QJsonDocument::fromJson(later.body);
    EXPECT_EQ(doc["instant"].toString(), "1987-10-10T17:30:00Z") << placed;
    EXPECT_TRUE(later.body.contains("뒤의 시각(KST)")) << later.body.toStdString();
    const Http earlier = send("POST", "/api/chart", QByteArray(body).replace("later", "earlier"));
    EXPECT_EQ(QJsonDocument::fromJson(earlier.body)["instant"].toString(), "1987-10-10T16:30:00Z");
    const Http saved = send("POST", "/api/records", body);
    ASSERT_EQ(saved.status, 201) << saved.body.toStdString();
    const qint64 added = QJsonDocument::fromJson(saved.body)["seq"].toInteger();
    const QJsonObject back =
        QJsonDocument::fromJson(call(get("/api/records/" + QByteArray::number(added), bearer)).body)
            .object();
    EXPECT_EQ(back["place"]["fold"].toString(), "later") << placed;
    EXPECT_EQ((*dm->record(added)->place)[PlaceField::Fold].code, 1);
  }
  EXPECT_EQ(
      send("POST", "/api/chart", R"({"name":"x","birth":"198710110230","fold":"late"})").status,
      422);
}

// The pages start from the program's one setting of the sky, the time basis and the uncertainty.
TEST_F(Web, ThePagesStartFromTheProgramsSettings) {
  auto settings = [&] {
    return QJsonDocument::fromJson(call(get("/api/settings", bearer)).body).object();
  };
  EXPECT_EQ(settings()["basis"].toString(), "standard");
  SkyChoice choice;
  choice.setKind(SkyKind::Precise);
  choice.setBasis(TimeBasis::TrueSolar);
  choice.setUncertainty(45);
  server->setSky(&choice);
  const QJsonObject s = settings();
  EXPECT_EQ(s["sky"].toString(), "precise");
  EXPECT_EQ(s["basis"].toString(), "true-solar");
  EXPECT_EQ(s["uncertainty"].toInt(), 45);
  server->setSky(nullptr);
}

// The phone's 감명지: a saved chart by its SEQ (nothing personal in the address), offered as a
// file under the client's name, its header from the program's 설정 → 인쇄; behind the key.
TEST_F(Web, TheSheetDownloadsUnderTheClientsName) {
  ChartRequest r;
  r.Name = "김수연";
  r.Birth = "198703141030";
  r.Dosi = 2;
  const qint64 seq = dm->insertRequest(r);
  SkyChoice choice;
  choice.setPrintHeader("다온 명리상담실", "051-000-0000");
  server->setSky(&choice);
  const Http pdf = call(get("/api/sheet.pdf?seq=" + QByteArray::number(seq), bearer));
  server->setSky(nullptr);
  ASSERT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.header("Content-Type"), "application/pdf");
  EXPECT_TRUE(pdf.body.startsWith("%PDF"));
  EXPECT_EQ(pdf.header("Content-Disposition"),
            "attachment; filename=\"sheet.pdf\"; filename*=UTF-8''" +
                QUrl::toPercentEncoding(QStringLiteral("김수연_1987-03-14_감명지.pdf")));
  QTemporaryDir tmp;
  QFile f(tmp.filePath("s.pdf"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(pdf.body);
  f.close();
  QProcess words;
  words.start("pdftotext", {f.fileName(), "-"});
  if (words.waitForStarted()) {
    words.waitForFinished();
    const QString text = QString::fromUtf8(words.readAllStandardOutput());
    EXPECT_TRUE(text.contains("김수연 님")) << text.toStdString();
    EXPECT_TRUE(text.contains("다온 명리상담실"));
    EXPECT_TRUE(text.contains("051-000-0000"));
  }
  EXPECT_EQ(call(get("/api/sheet.pdf?seq=" + QByteArray::number(seq), "")).status, 401);
  EXPECT_EQ(call(get("/api/sheet.pdf?birth=198004310000", bearer)).status, 422);
  EXPECT_EQ(call(get("/api/sheet.pdf?seq=99999", bearer)).status, 422);
}

// Taps in a real browser at phone size: a decade tapped shows its years (and its months after a
// year), the browser's back returns; the add page refuses an empty name with its message; the
// pages follow dark mode.
TEST_F(Web, TapsInARealBrowser) {
  if (QStandardPaths::findExecutable("chromium").isEmpty())
    GTEST_SKIP() << "chromium is not installed";
  ChartRequest r;
  r.Name = "홍길동";
  r.Birth = "199001011200";
  r.Sex = 1;
  const qint64 seq = dm->insertRequest(r);
  Browser browser(dir.filePath("cdp"));
  ASSERT_TRUE(browser.ready());
  const QString base =
      QStringLiteral("http://127.0.0.1:%1/?key=%2&next=").arg(port).arg(server->key().key());
  const QString chart =
      browser.open(base + QUrl::toPercentEncoding(QStringLiteral("/chart?seq=%1").arg(seq)));
  ASSERT_TRUE(browser.waitFor(chart, "document.querySelectorAll('#decades button').length === 10"));
  // On first view today's decade and year are open: their years and months shown, as chosen.
  ASSERT_TRUE(browser.waitFor(chart, "document.querySelectorAll('#months .month').length === 12"));
  EXPECT_FALSE(browser.eval(chart, "document.getElementById('years-title').hidden").toBool());
  EXPECT_TRUE(browser
                  .eval(chart, "document.querySelector('#decades button.current')"
                               ".classList.contains('chosen')")
                  .toBool());
  EXPECT_TRUE(
      browser
          .eval(chart,
                "document.querySelector('#years button.current').classList.contains('chosen')")
          .toBool());
  EXPECT_EQ(browser.eval(chart, "document.querySelectorAll('#natal .tile').length").toInt(), 12);
  // Each year and month with its ten gods and stage; the year's relations in 풀이.
  EXPECT_EQ(browser.eval(chart, "document.querySelectorAll('#years .gods').length").toInt(), 10);
  EXPECT_EQ(browser.eval(chart, "document.querySelectorAll('#months .stage').length").toInt(), 12);
  EXPECT_TRUE(
      browser.eval(chart, "document.getElementById('readings').textContent.includes('세운 ')")
          .toBool());
  ASSERT_TRUE(browser.waitFor(chart, "document.getElementById('report').textContent"
                                     ".startsWith('사주 명식 요약: 홍길동')"));
  // 사령, 격국, the hints, 삼재 and the common stars, from the chart's JSON (docs/readings.md).
  const QString readings =
      browser.eval(chart, "document.getElementById('readings').textContent").toString();
  for (const char *row : {"사령: 癸 (정기) · 子월 절입 후 24일 23시간",
                          "격국: 정관격 (子午卯酉 월은 본기)", "용신 힌트(억부): 戊 己 庚 辛 壬 癸",
                          "용신 힌트(조후): 壬 戊 己", "삼재: 亥子丑년", "신살: 시甲 현침(글자)"})
    EXPECT_TRUE(readings.contains(QString::fromUtf8(row))) << row << "\n" << readings.toStdString();
  // The years shown before the tap are ten as well: wait for the tapped decade to be drawn.
  browser.eval(chart, "document.querySelectorAll('#decades button')[3].click()");
  ASSERT_TRUE(browser.waitFor(
      chart, "document.querySelectorAll('#decades button')[3].classList.contains('chosen') && "
             "document.querySelectorAll('#years button').length === 10"));
  EXPECT_EQ(browser.eval(chart, "document.querySelectorAll('#natal .tile').length").toInt(),
            10); // 대운 column
  browser.eval(chart, "document.querySelectorAll('#years button')[5].click()");
  ASSERT_TRUE(browser.waitFor(chart, "document.querySelectorAll('#months .month').length === 12"));
  browser.eval(chart, "history.back()");
  ASSERT_TRUE(browser.waitFor(chart, "document.querySelectorAll('#months .month').length === 0"));
  ASSERT_TRUE(browser.waitFor(chart, "document.querySelectorAll('#years button').length === 10"));
  EXPECT_EQ(browser.eval(chart, "document.querySelectorAll('#years button').length").toInt(), 10);
  // Touch targets and text at phone size.
  EXPECT_GE(
      browser
          .eval(chart, "document.querySelector('#decades button').getBoundingClientRect().height")
          .toDouble(),
      44);
  EXPECT_GE(
      browser
          .eval(chart, "parseFloat(getComputedStyle(document.querySelector('.natal td')).fontSize)")
          .toDouble(),
      14);
  browser.dark(chart);
  EXPECT_EQ(browser.eval(chart, "getComputedStyle(document.body).backgroundColor").toString(),
            "rgb(20, 23, 28)");

  const QString add = browser.open(base + QUrl::toPercentEncoding("/add"));
  ASSERT_TRUE(browser.waitFor(add, "!document.querySelector('button[type=submit]').disabled"));
  browser.eval(add, "document.querySelector('[name=birth]').value = '199001011200';"
                    "document.querySelector('[name=name]').value = '';"
                    "document.querySelector('button[type=submit]').click()");
  ASSERT_TRUE(browser.waitFor(add, "document.getElementById('error').textContent !== ''"));
  EXPECT_EQ(browser.eval(add, "document.getElementById('error').textContent").toString(),
            "성명을 입력해 주세요.");
  EXPECT_EQ(dm->rowCount(), 1);
}

// The phone's 만세력: a month of day pillars, lunar dates and terms, under the sky asked for.
TEST_F(Web, AMonthOfTheCalendar) {
  const Http month = call(get("/api/calendar?year=2024&month=2&sky=mean", bearer));
  ASSERT_EQ(month.status, 200) << month.body.toStdString();
  const QJsonObject doc = QJsonDocument::fromJson(month.body).object();
  const QJsonArray days = doc["days"].toArray();
  ASSERT_EQ(days.size(), 29); // a leap year's February
  EXPECT_EQ(days[0]["pillar"].toString(), "乙未");
  EXPECT_EQ(days[0]["weekday"].toInt(), 4); // a Thursday
  EXPECT_EQ(days[0]["stemElement"].toString(), "木");
  ASSERT_FALSE(doc["terms"].toArray().isEmpty());
  EXPECT_EQ(doc["terms"][0]["name"].toString(), "입춘");
  EXPECT_EQ(call(get("/api/calendar?year=2024&month=13", bearer)).status, 422);
  EXPECT_EQ(call(get("/api/calendar?year=1500&month=1&sky=precise", bearer)).status, 422);
}

// The client book on the web: the list finds by the desktop's search language, and 궁합 of two
// saved charts comes as the JSON of `daon match`.
TEST_F(Web, TheListSearchesAndTwoChartsMatch) {
  ChartRequest a;
  a.Name = "이민호";
  a.Birth = "199001011200";
  a.Sex = 1;
  const qint64 seqA = dm->insertRequest(a, "메모", {"단골"});
  ChartRequest b;
  b.Name = "김춘자";
  b.Birth = "198010210700";
  const qint64 seqB = dm->insertRequest(b);
  const auto found =
      QJsonDocument::fromJson(call(get("/api/records?find=%23%EB%8B%A8%EA%B3%A8", bearer)).body)
          .array();
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0].toObject().value("seq").toInteger(), seqA);
  EXPECT_EQ(QJsonDocument::fromJson(call(get("/api/records?find=%E7%94%B2%E5%8D%88", bearer)).body)
                .array()
                .size(),
            1); // 甲午: 이민호's hour pillar
  const Http m =
      call(get(QStringLiteral("/api/match?seq=%1&with=%2").arg(seqA).arg(seqB).toUtf8(), bearer));
  ASSERT_EQ(m.status, 200) << m.body.toStdString();
  const QJsonObject doc = QJsonDocument::fromJson(m.body).object();
  EXPECT_EQ(doc["dayMasters"].toObject()["aToB"].toString(), "겁재");
  EXPECT_EQ(doc["a"].toObject()["name"].toString(), "이민호");
  EXPECT_FALSE(doc["relations"].toArray().isEmpty());
  EXPECT_EQ(
      call(get(QStringLiteral("/api/match?seq=%1&with=999").arg(seqA).toUtf8(), bearer)).status,
      404);
  EXPECT_EQ(call(get("/api/match?seq=x", bearer)).status, 422);
  EXPECT_EQ(call(get(QStringLiteral("/api/match?seq=%1&with=%2").arg(seqA).arg(seqB).toUtf8(), ""))
                .status,
            401);
}

// The phone's 시간 모름: "hourKnown": false (with the date alone or a birth of 12 digits) saves the
// date at noon with the fact beside it; the list and the record say so; the chart has no hour;
// a value that is not a boolean is refused. 궁합 of two saved charts gains "summary".
TEST_F(Web, AChartWithoutItsHourAndTheGroupedMatch) {
  struct Case {
    QByteArray json;
    int status;
  };
  const Case cases[] = {
      {R"({"name":"날짜만","birth":"19870314","sex":1})", 201},
      {R"({"name":"모름","birth":"198703140930","hourKnown":false})", 201},
      {R"({"name":"x","birth":"19870314","hourKnown":"no"})", 422},
      {R"({"name":"x","birth":"19870231"})", 422},
  };
  std::vector<qint64> seqs;
  for (const Case &c : cases) {
    const Http r = call(post("/api/records", c.json, bearer), c.json);
    EXPECT_EQ(r.status, c.status) << c.json.toStdString() << r.body.toStdString();
    if (r.status == 201)
      seqs.push_back(QJsonDocument::fromJson(r.body).object()["seq"].toInteger());
  }
  ASSERT_EQ(seqs.size(), 2u);
  for (const qint64 seq : seqs) {
    const QJsonObject rec =
        QJsonDocument::fromJson(
            call(get(QStringLiteral("/api/records/%1").arg(seq).toUtf8(), bearer)).body)
            .object();
    EXPECT_EQ(rec["birth"].toString(), "198703141200");
    EXPECT_EQ(rec["hourKnown"], QJsonValue(false));
  }
  for (const QJsonValue v : QJsonDocument::fromJson(call(get("/api/records", bearer)).body).array())
    EXPECT_EQ(v.toObject()["hourKnown"], QJsonValue(false));
  const QJsonObject chart =
      QJsonDocument::fromJson(
          call(get(QStringLiteral("/api/chart?seq=%1").arg(seqs[0]).toUtf8(), bearer)).body)
          .object();
  EXPECT_EQ(chart["request"].toObject()["hourKnown"], QJsonValue(false));
  EXPECT_EQ(chart["natal"].toObject()["hour"].toObject()["hourKnown"], QJsonValue(false));
  const QJsonObject typed =
      QJsonDocument::fromJson(call(get("/api/chart?birth=19870314", bearer)).body).object();
  EXPECT_EQ(typed["pillars"].toArray()[0].toString(), "");

  const Http m = call(
      get(QStringLiteral("/api/match?seq=%1&with=%2").arg(seqs[0]).arg(seqs[1]).toUtf8(), bearer));
  ASSERT_EQ(m.status, 200) << m.body.toStdString();
  const QJsonObject doc = QJsonDocument::fromJson(m.body).object();
  EXPECT_FALSE(doc["dayMasters"].toObject()["aToB"].toString().isEmpty()); // the flat keys stay
  const QJsonObject summary = doc["summary"].toObject();
  for (const char *key : {"harmony", "tension", "verdict", "dayMasters", "spousePalaces",
                          "yearBranches", "elements", "decades", "others"})
    EXPECT_TRUE(summary.contains(QLatin1String(key))) << key;
  // The same day: the day masters are the same stem, the spouse palaces the same branch.
  EXPECT_EQ(summary["dayMasters"].toObject()["a"], summary["dayMasters"].toObject()["b"]);
}

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QGuiApplication::setQuitOnLastWindowClosed(false);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// Two devices edit one client: GET gives the chart's tag as an ETag; a PUT or DELETE whose
// If-Match names an older one is answered 412 with the chart as it stands and changes nothing; a
// fresh one saves and gets the new tag.
TEST_F(Web, AStaleIfMatchIsAnswered412WithTheCurrentRecord) {
  auto send = [&](const QByteArray &method, const QByteArray &path, const QByteArray &json,
                  const QByteArray &extra) {
    QByteArray head = post(path, json, bearer + extra);
    head.replace(0, 4, method);
    return call(head, json);
  };
  const qint64 seq = dm->insertRequest(
      [] {
        ChartRequest r;
        r.Name = "두기기";
        r.Birth = "198010210700";
        return r;
      }(),
      "처음", {});
  const QByteArray one = "/api/records/" + QByteArray::number(seq);
  const Http first = call(get(one, bearer));
  ASSERT_EQ(first.status, 200);
  const QByteArray tag = first.header("ETag");
  ASSERT_TRUE(tag.startsWith("\"0-") && tag.endsWith('"')) << tag.toStdString();
  // The phone saves from that tag: 200 and a new tag.
  const Http phone = send("PUT", one, R"({"name":"두기기","birth":"198010210700","memo":"휴대폰"})",
                          "If-Match: " + tag + "\r\n");
  ASSERT_EQ(phone.status, 200) << phone.body.toStdString();
  const QByteArray newer = phone.header("ETag");
  EXPECT_TRUE(newer.startsWith("\"1-")) << newer.toStdString();
  EXPECT_EQ(call(get(one, bearer)).header("ETag"), newer);
  // A second device still holding the first tag: refused, shown what is stored now.
  for (const QByteArray method : {"PUT", "DELETE"}) {
    const Http stale =
        send(method, one, R"({"name":"두기기","birth":"198010210700","memo":"책상"})",
             "If-Match: " + tag + "\r\n");
    EXPECT_EQ(stale.status, 412) << method.constData();
    const QJsonObject body = QJsonDocument::fromJson(stale.body).object();
    EXPECT_FALSE(body["error"].toString().isEmpty());
    EXPECT_EQ(body["record"]["memo"].toString(), "휴대폰");
    EXPECT_EQ(stale.header("ETag"), newer);
  }
  EXPECT_EQ(dm->record(seq)->memo, "휴대폰");
  // A change by another program (plain SQL on the shared table) makes the tag stale as well.
  sql(QStringLiteral("update MyungSik set SEX = case SEX when '0' then '1' else '0' end where "
                     "SEQ=%1")
          .arg(seq));
  EXPECT_EQ(
      send("PUT", one, R"({"name":"두기기","birth":"198010210700"})", "If-Match: " + newer + "\r\n")
          .status,
      412);
  const QByteArray now = call(get(one, bearer)).header("ETag");
  EXPECT_NE(now, newer);
  EXPECT_EQ(send("DELETE", one, {}, "If-Match: " + now + "\r\n").status, 204);
  EXPECT_FALSE(dm->record(seq));
  EXPECT_EQ(send("DELETE", one, {}, "If-Match: " + now + "\r\n").status, 404);
}

// A client's phone and e-mail through the add and edit bodies, and their consultations through
// /api/records/N/history; in a real browser, the add page's boxes and the chart page's 상담 기록.
TEST_F(Web, ContactsAndConsultations) {
  auto send = [&](const QByteArray &method, const QByteArray &path, const QByteArray &json) {
    QByteArray head = post(path, json, bearer);
    head.replace(0, 4, method);
    return call(head, json);
  };
  const Http added = send("POST", "/api/records",
                          R"({"name":"연락","birth":"198010210700","phone":" 010-1234-5678 ",)"
                          R"("email":"hong@example.kr"})");
  ASSERT_EQ(added.status, 201) << added.body.toStdString();
  const qint64 seq = QJsonDocument::fromJson(added.body)["seq"].toInteger();
  const QByteArray one = "/api/records/" + QByteArray::number(seq);
  QJsonObject stored = QJsonDocument::fromJson(call(get(one, bearer)).body).object();
  EXPECT_EQ(stored["phone"].toString(), "010-1234-5678");
  EXPECT_EQ(stored["email"].toString(), "hong@example.kr");
  for (const char *bad : {R"({"name":"x","birth":"198010210700","phone":"12"})",
                          R"({"name":"x","birth":"198010210700","email":"no-at.kr"})",
                          R"({"name":"x","birth":"198010210700","phone":1234567})"}) {
    const Http r = send("PUT", one, bad);
    EXPECT_EQ(r.status, 422) << bad;
    EXPECT_FALSE(QJsonDocument::fromJson(r.body)["error"].toString().isEmpty()) << bad;
  }
  // A PUT without them keeps them; with them, they are replaced.
  ASSERT_EQ(send("PUT", one, R"({"name":"연락","birth":"198010210730"})").status, 200);
  EXPECT_EQ(dm->record(seq)->phone, "010-1234-5678");
  ASSERT_EQ(
      send("PUT", one, R"({"name":"연락","birth":"198010210730","phone":"","email":"a@b.kr"})")
          .status,
      200);
  EXPECT_EQ(dm->record(seq)->phone, "");
  EXPECT_EQ(dm->record(seq)->email, "a@b.kr");

  const QByteArray history = one + "/history";
  EXPECT_EQ(call(get(history, bearer)).body, "[]");
  const Http first = send("POST", history, R"({"date":"2026-03-01","text":"첫 상담"})");
  EXPECT_EQ(first.status, 201) << first.body.toStdString();
  const Http second = send("POST", history, R"({"text":"오늘 상담"})");
  ASSERT_EQ(second.status, 201);
  const QJsonArray now = QJsonDocument::fromJson(second.body).array();
  ASSERT_EQ(now.size(), 2);
  EXPECT_EQ(now[0]["date"].toString(), QDate::currentDate().toString(Qt::ISODate));
  EXPECT_EQ(now[1]["text"].toString(), "첫 상담");
  EXPECT_EQ(QJsonDocument::fromJson(call(get(history, bearer)).body).array(), now);
  for (const char *bad : {R"({"date":"2026-02-30","text":"x"})", R"({"text":"  "})",
                          R"({"date":20260301,"text":"x"})", R"({"date":"2026-03-01"})"})
    EXPECT_EQ(send("POST", history, bad).status, 422) << bad;
  EXPECT_EQ(send("POST", history, "[]").status, 400);
  EXPECT_EQ(send("POST", "/api/records/999/history", R"({"text":"x"})").status, 404);
  EXPECT_EQ(call(get("/api/records/999/history", bearer)).status, 404);
  EXPECT_EQ(call(get("/api/records/x/history", bearer)).status, 404);
  EXPECT_EQ(call(get("/api/records/1/2/history", bearer)).status, 404);
  EXPECT_EQ(dm->history(seq).size(), 2u);
  // The saved client's sheet with its consultations on the notes page, when asked for.
  for (const bool asked : {false, true}) {
    const Http sheet = call(
        get("/api/sheet.pdf?seq=" + QByteArray::number(seq) + (asked ? "&history=1" : ""), bearer));
    ASSERT_EQ(sheet.status, 200);
    QTemporaryDir pdfDir;
    QFile pdf(pdfDir.filePath("s.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write(sheet.body);
    pdf.close();
    QProcess text;
    text.start("pdftotext", {pdf.fileName(), "-"});
    if (!text.waitForFinished(30000) || text.exitCode() != 0) break; // no poppler-utils
    EXPECT_EQ(QString::fromUtf8(text.readAllStandardOutput()).contains("첫 상담"), asked);
  }
  // The search finds the e-mail.
  EXPECT_EQ(
      QJsonDocument::fromJson(call(get("/api/records?find=a%40b.kr", bearer)).body).array().size(),
      1);

  if (QStandardPaths::findExecutable("chromium").isEmpty())
    GTEST_SKIP() << "chromium is not installed";
  Browser browser(dir.filePath("cdp"));
  ASSERT_TRUE(browser.ready());
  const QString base =
      QStringLiteral("http://127.0.0.1:%1/?key=%2&next=").arg(port).arg(server->key().key());
  const QString chart =
      browser.open(base + QUrl::toPercentEncoding(QStringLiteral("/chart?seq=%1").arg(seq)));
  ASSERT_TRUE(browser.waitFor(chart, "document.querySelectorAll('#history li').length === 2"));
  EXPECT_EQ(
      browser.eval(chart, "document.querySelector('#history li .text').textContent").toString(),
      "오늘 상담");
  browser.eval(chart, "document.querySelector('#consult [name=date]').value = '2027-01-02';"
                      "document.querySelector('#consult [name=text]').value = '새해 상담';"
                      "document.querySelector('#consult button[type=submit]').click()");
  ASSERT_TRUE(browser.waitFor(chart, "document.querySelectorAll('#history li').length === 3"));
  EXPECT_EQ(
      browser.eval(chart, "document.querySelector('#history li .date').textContent").toString(),
      "2027-01-02");
  EXPECT_EQ(dm->history(seq).front().TEXT, "새해 상담");

  const QString edit =
      browser.open(base + QUrl::toPercentEncoding(QStringLiteral("/add?seq=%1").arg(seq)));
  ASSERT_TRUE(browser.waitFor(edit, "document.querySelector('[name=email]').value === 'a@b.kr'"));
  browser.eval(edit, "document.querySelector('[name=phone]').value = '02-123-4567';"
                     "document.querySelector('button[type=submit]').click()");
  ASSERT_TRUE(browser.waitFor(edit, "location.pathname === '/chart'"));
  EXPECT_EQ(dm->record(seq)->phone, "02-123-4567");
  EXPECT_EQ(dm->record(seq)->email, "a@b.kr");
  EXPECT_EQ(dm->history(seq).size(), 3u) << "an edit keeps the consultations";
}

namespace {

QByteArray send(const QByteArray &method, const QByteArray &path, const QByteArray &json,
                const QByteArray &extra) {
  QByteArray head = post(path, json, extra);
  head.replace(0, 4, method);
  return head + json;
}

QJsonObject objectOf(const Http &h) {
  return QJsonDocument::fromJson(h.body).object();
}

} // namespace

// The book a page at a time, in the order asked for, with the count of every match; each answer
// has an ETag, and a phone that already has those bytes gets 304 and no body, until the book
// changes. Without offset and limit the list is the array it always was.
TEST_F(Web, TheBookInPagesWithAnETag) {
  for (int i = 0; i < 25; ++i) {
    ChartRequest c;
    c.Name = QStringLiteral("손님%1").arg(i, 2, 10, QChar('0')).toStdString();
    c.Birth = "19" + std::to_string(50 + i) + "01011" + std::to_string(i % 6) + "00";
    dm->insertRequest(c, i % 5 == 0 ? QStringLiteral("다섯째") : QString(),
                      i % 5 == 0 ? QStringList{"단골"} : QStringList{});
  }
  const Http first = call(get("/api/records?offset=0&limit=10", bearer));
  ASSERT_EQ(first.status, 200) << first.body.toStdString();
  const QJsonObject page = objectOf(first);
  EXPECT_EQ(page["total"].toInt(), 25);
  EXPECT_EQ(page["offset"].toInt(), 0);
  EXPECT_EQ(page["limit"].toInt(), 10);
  ASSERT_EQ(page["records"].toArray().size(), 10);
  EXPECT_EQ(page["records"][0]["name"].toString(), "손님00");
  const QJsonArray last =
      objectOf(call(get("/api/records?offset=20&limit=10", bearer)))["records"].toArray();
  ASSERT_EQ(last.size(), 5);
  EXPECT_EQ(last[4]["name"].toString(), "손님24");
  const QJsonObject found = objectOf(
      call(get("/api/records?find=%23%EB%8B%A8%EA%B3%A8&offset=1&limit=2&order=birth", bearer)));
  EXPECT_EQ(found["total"].toInt(), 5);
  ASSERT_EQ(found["records"].toArray().size(), 2);
  EXPECT_EQ(found["records"][0]["name"].toString(), "손님05");
  EXPECT_EQ(QJsonDocument::fromJson(call(get("/api/records", bearer)).body).array().size(), 25);
  for (const char *bad : {"limit=0", "limit=1001", "offset=-1", "limit=x"})
    EXPECT_EQ(call(get(QByteArray("/api/records?") + bad, bearer)).status, 422) << bad;

  // The same page again: 304, no body, the same tag.
  const QByteArray tag = first.header("ETag");
  ASSERT_FALSE(tag.isEmpty());
  const Http again =
      call(get("/api/records?offset=0&limit=10", bearer + "If-None-Match: " + tag + "\r\n"));
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.isEmpty());
  EXPECT_EQ(again.header("ETag"), tag);
  // A change to the book (here by another program) gives that page new bytes and a new tag.
  sql("update MyungSik set NAME='손님00 고침' where NAME='손님00'");
  const Http changed =
      call(get("/api/records?offset=0&limit=10", bearer + "If-None-Match: " + tag + "\r\n"));
  EXPECT_EQ(changed.status, 200);
  EXPECT_NE(changed.header("ETag"), tag);
  EXPECT_EQ(objectOf(changed)["records"][0]["name"].toString(), "손님00 고침");
}

// A phone that lost the answer of a save sends it again with the same Idempotency-Key: it gets
// the first answer (the same SEQ) and nobody is added twice; another key is another save.
TEST_F(Web, AResendWithTheSameIdempotencyKeyAddsOnePerson) {
  const QByteArray body = R"({"name":"한번만","birth":"198010210700"})";
  Http first, resend, other;
  int changes = 0;
  QObject::connect(server.get(), &WebServer::recordsChanged, [&] { ++changes; });
  whileServing([&] {
    first =
        httpRequest(port, send("POST", "/api/records", body, bearer + "Idempotency-Key: k-1\r\n"));
    resend =
        httpRequest(port, send("POST", "/api/records", body, bearer + "Idempotency-Key: k-1\r\n"));
    other =
        httpRequest(port, send("POST", "/api/records", body, bearer + "Idempotency-Key: k-2\r\n"));
  });
  ASSERT_EQ(first.status, 201) << first.body.toStdString();
  EXPECT_EQ(resend.status, 201);
  EXPECT_EQ(resend.body, first.body);
  EXPECT_EQ(resend.header("Idempotent-Replayed"), "true");
  EXPECT_EQ(other.status, 201);
  EXPECT_NE(objectOf(other)["seq"], objectOf(first)["seq"]);
  EXPECT_EQ(dm->rowCount(), 2);
  EXPECT_EQ(changes, 2);
  // The same for a delete: the resend is answered as the first was, not 404.
  const QByteArray one = "/api/records/" + QByteArray::number(objectOf(first)["seq"].toInteger());
  const Http gone = call(send("DELETE", one, {}, bearer + "Idempotency-Key: d-1\r\n"));
  const Http goneAgain = call(send("DELETE", one, {}, bearer + "Idempotency-Key: d-1\r\n"));
  EXPECT_EQ(gone.status, 204);
  EXPECT_EQ(goneAgain.status, 204);
  EXPECT_EQ(dm->rowCount(), 1);
}

// Charts and the records are answered on the workers: while one request waits (here a save
// waiting for another program's write lock), the server goes on accepting, reading and answering
// others, and the save goes through once the lock is let go.
TEST_F(Web, WorkersAnswerWhileASlowRequestWaits) {
  auto lock = QSqlDatabase::addDatabase("QSQLITE", "lock");
  lock.setDatabaseName(dm->databasePath());
  ASSERT_TRUE(lock.open());
  QSqlQuery(lock).exec("BEGIN EXCLUSIVE");
  Http saved, chart, settings;
  std::atomic<bool> saveDone{false};
  bool answeredMeanwhile = false;
  whileServing([&] {
    std::thread slow([&] {
      saved = httpRequest(port, send("POST", "/api/records",
                                     R"({"name":"기다림","birth":"198010210700"})", bearer));
      saveDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the save is waiting
    chart = httpRequest(port, get("/api/chart?birth=199001011200&sex=1", bearer));
    settings = httpRequest(port, get("/api/settings", bearer));
    answeredMeanwhile = !saveDone;
    QMetaObject::invokeMethod(
        qApp, [&] { QSqlQuery(lock).exec("ROLLBACK"); }, Qt::BlockingQueuedConnection);
    slow.join();
  });
  lock.close();
  lock = QSqlDatabase();
  QSqlDatabase::removeDatabase("lock");
  EXPECT_EQ(chart.status, 200);
  EXPECT_EQ(settings.status, 200);
  EXPECT_TRUE(answeredMeanwhile) << "the chart waited for the save";
  EXPECT_EQ(saved.status, 201) << saved.body.toStdString();
  EXPECT_EQ(dm->rowCount(), 1);
}

// When the caps are reached, connections that never proved the key go first: a paired phone's
// kept-alive connection stays while 40 idle sockets come and go, and a paired connection idle
// for less than the keep-alive time is never taken.
TEST_F(Web, APairedConnectionIsKeptWhileIdleOnesGo) {
  WebLimits few;
  few.maxConnections = 6;
  few.maxPerAddress = 6;
  start(few);
  int reconnects = -1;
  Http before, after, refused;
  whileServing([&] {
    HttpConnection phone(port);
    const QByteArray keep = "GET /api/settings HTTP/1.1\r\nHost: 127.0.0.1\r\n" + bearer + "\r\n";
    before = phone.request(keep);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 40; ++i) {
      idle.push_back(std::make_unique<QTcpSocket>());
      idle.back()->connectToHost("127.0.0.1", port);
      idle.back()->waitForConnected(5000);
    }
    after = phone.request(keep);
    reconnects = phone.reconnects();
    // Five more paired connections fill the caps; the next one is refused, none of them closed.
    std::vector<std::unique_ptr<HttpConnection>> paired;
    for (int i = 0; i < 5; ++i) {
      paired.push_back(std::make_unique<HttpConnection>(port));
      paired.back()->request(keep);
    }
    refused = httpRequest(port, get("/api/settings", bearer));
    for (auto &p : paired) p->request(keep);
    for (auto &p : paired) reconnects += p->reconnects();
  });
  EXPECT_EQ(before.status, 200);
  EXPECT_EQ(after.status, 200);
  EXPECT_EQ(reconnects, 0);
  EXPECT_EQ(refused.status, 503);
}

namespace {

// A client that speaks TLS and trusts exactly the certificate given (as a phone trusts the
// office's once): one request, the whole answer, and the certificate the server showed.
struct TlsReply {
  Http http;
  QSslCertificate peer;
  QString error;
};
TlsReply tlsRequest(quint16 port, const QByteArray &bytes, const QList<QSslCertificate> &trusted) {
  TlsReply out;
  QSslSocket s;
  QSslConfiguration c = QSslConfiguration::defaultConfiguration();
  c.setCaCertificates(trusted);
  s.setSslConfiguration(c);
  s.setPeerVerifyName("localhost");
  s.connectToHostEncrypted("127.0.0.1", port);
  if (!s.waitForEncrypted(10000)) {
    out.error = s.errorString();
    return out;
  }
  out.peer = s.peerCertificate();
  s.write(bytes);
  s.waitForBytesWritten(5000);
  out.http = readHttpReply(s);
  return out;
}

} // namespace

// HTTPS with the office's certificate (made here with the openssl command, as an office would):
// the pages and the API answer over TLS to a client that trusts that certificate, the pairing
// address is https for a LAN address, and plain http answers this computer only.
TEST_F(Web, HttpsWithTheOfficesCertificate) {
  const QString cert = dir.filePath("office.crt"), pem = dir.filePath("office.key");
  QProcess openssl;
  openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", pem, "-out",
                            cert, "-days", "2", "-subj", "/CN=localhost", "-addext",
                            "subjectAltName=DNS:localhost,IP:127.0.0.1"});
  ASSERT_TRUE(openssl.waitForFinished(60000));
  ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
  const ServerCertificate office = ServerCertificates::fromFiles(cert, pem);
  ASSERT_FALSE(office.fingerprint.isEmpty());
  ASSERT_TRUE(server->startTls(0, QHostAddress::LocalHost, office.certificatePem, office.keyPem,
                               office.fingerprint))
      << server->errorString().toStdString();
  const quint16 https = server->tlsPort();
  ASSERT_NE(https, 0);
  TlsReply got;
  whileServing([&] {
    got = tlsRequest(https, get("/api/settings", bearer), QSslCertificate::fromPath(cert));
  });
  ASSERT_TRUE(got.error.isEmpty()) << got.error.toStdString();
  EXPECT_EQ(got.http.status, 200) << got.http.body.toStdString();
  EXPECT_EQ(QString::fromLatin1(got.peer.digest(QCryptographicHash::Sha256).toHex(':').toUpper()),
            office.fingerprint);
  // Pairing over TLS: the session cookie is only ever sent back over TLS.
  whileServing([&] {
    got = tlsRequest(https, get("/?key=" + server->key().key().toLatin1()),
                     QSslCertificate::fromPath(cert));
  });
  EXPECT_EQ(got.http.status, 303);
  EXPECT_TRUE(got.http.header("Set-Cookie").endsWith("; Secure"));
  EXPECT_TRUE(server->pairingUrl("192.168.0.7")
                  .startsWith(QStringLiteral("https://192.168.0.7:%1/?key=").arg(https)));
  EXPECT_TRUE(
      server->pairingUrl("127.0.0.1").startsWith(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
  // Plain http still answers here (this computer).
  EXPECT_EQ(call(get("/api/settings", bearer)).status, 200);
  // A wrong or missing file is named, and the sentence says which of the two it is.
  const auto refusal = [](const QString &certificate, const QString &key) {
    try {
      ServerCertificates::fromFiles(certificate, key);
    } catch (const RecordsError &e) {
      return e.message();
    }
    return QString();
  };
  EXPECT_TRUE(refusal(cert, cert).contains(cert)) << refusal(cert, cert).toStdString();
  const QString missing = dir.filePath("none.crt");
  EXPECT_EQ(refusal(missing, pem).section(':', 0, 0), "인증서를 읽을 수 없습니다");
  EXPECT_TRUE(refusal(missing, pem).contains(missing));
  EXPECT_EQ(refusal(cert, missing).section(':', 0, 0), "인증서 키를 읽을 수 없습니다");
}

// Which peers plain http answers: this computer only (every address of 127.0.0.0/8, ::1, and
// those written as IPv4 in IPv6); every other one is sent to the HTTPS port.
TEST(HttpGate, PlainHttpIsForThisComputerOnly) {
  const struct {
    const char *address;
    bool plain;
  } cases[] = {{"127.0.0.1", true}, {"127.0.0.2", true},           {"127.255.0.9", true},
               {"::1", true},       {"::ffff:127.0.0.1", true},    {"192.168.0.7", false},
               {"10.0.0.1", false}, {"::ffff:192.168.0.7", false}, {"fe80::1", false},
               {"0.0.0.0", false},  {"128.0.0.1", false}};
  for (const auto &c : cases)
    EXPECT_EQ(HttpGate::plainAllowed(QHostAddress(QString::fromLatin1(c.address))), c.plain)
        << c.address;
}

// The certificate made at the first start: kept in the data folder for the owner only, the same
// one (and fingerprint) at every later start, signed for this computer's names; a server started
// with it is reached over TLS by a client that trusts it.
TEST_F(Web, TheCertificateMadeAtTheFirstStartIsKept) {
  const ServerCertificate made = ServerCertificates::ofFolder(dir.path(), {"192.168.0.7"});
  ASSERT_EQ(made.fingerprint.size(), 32 * 3 - 1);
  for (const char *file : {ServerCertificates::kCertificateFile, ServerCertificates::kKeyFile}) {
    const QFile::Permissions p = QFile::permissions(dir.filePath(QLatin1String(file)));
    EXPECT_TRUE(p & QFile::ReadOwner) << file;
    EXPECT_EQ(p & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0)
        << file;
  }
  const ServerCertificate again = ServerCertificates::ofFolder(dir.path());
  EXPECT_EQ(again.fingerprint, made.fingerprint);
  EXPECT_EQ(again.keyPem, made.keyPem);
  EXPECT_EQ(ServerCertificates::fingerprintOf(made.certificatePem), made.fingerprint);
  const QSslCertificate c = QSslCertificate::fromData(made.certificatePem).value(0);
  const auto names = c.subjectAlternativeNames();
  EXPECT_TRUE(names.values(QSsl::IpAddressEntry).contains("192.168.0.7"));
  EXPECT_TRUE(names.values(QSsl::DnsEntry).contains("localhost"));
  ASSERT_TRUE(server->startTls(0, QHostAddress::LocalHost, made.certificatePem, made.keyPem,
                               made.fingerprint));
  TlsReply got;
  whileServing([&] { got = tlsRequest(server->tlsPort(), get("/api/records", bearer), {c}); });
  EXPECT_TRUE(got.error.isEmpty()) << got.error.toStdString();
  EXPECT_EQ(got.http.status, 200);
  // A client that trusts another certificate does not get through.
  QDir().mkpath(dir.filePath("other"));
  const ServerCertificate other = ServerCertificates::ofFolder(dir.filePath("other"));
  whileServing([&] {
    got = tlsRequest(server->tlsPort(), get("/api/records", bearer),
                     QSslCertificate::fromData(other.certificatePem));
  });
  EXPECT_FALSE(got.error.isEmpty());
  EXPECT_EQ(got.http.status, 0);
}
