#include "web/webserver.hpp"

#include <functional>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>

#include "calendar/jeolgi.hpp"
#include "calendar/monthpage.hpp"
#include "ganji/birthmoment.hpp"
#include "ganji/chart_json.hpp"
#include "ganji/match.hpp"
#include "ganji/report.hpp"
#include "ganji/request.hpp"
#include "ganji/summary.hpp"
#include "records/recordstore.hpp"
#include "render/chartimage.hpp"
#include "render/sheet.hpp"

// The pages are a resource of this static library: register it before the first use.
static void initWebResources() {
  Q_INIT_RESOURCE(web);
}

namespace daon {
namespace {

constexpr const char *kSessionCookie = "daon_session";

QByteArray unauthorizedPage() {
  return QStringLiteral("<!doctype html><html lang=\"ko\"><head><meta charset=\"utf-8\">"
                        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                        "<title>다온</title></head><body><h1>연결 키가 필요합니다</h1>"
                        "<p>컴퓨터의 다온에서 \"휴대폰 연결정보\" 화면의 QR 코드를 휴대폰으로 찍어 "
                        "다시 연결해 주세요.</p></body></html>\n")
      .toUtf8();
}

QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QByteArray json(const QJsonValue &v) {
  return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                     : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

QByteArray errorJson(const QString &message) {
  return json(QJsonObject{{"error", message}});
}

// The session cookie: it lives as long as the session (renewed with it).
QByteArray sessionCookie(const QByteArray &session) {
  return QByteArray(kSessionCookie) + "=" + session +
         "; HttpOnly; SameSite=Strict; Path=/; Max-Age=" +
         QByteArray::number(PairingKey::kSessionLifetimeMs / 1000);
}

QByteArray cookieValue(const QHttpServerRequest &r, const QByteArray &name) {
  for (const QByteArray &part : r.value("Cookie").split(';')) {
    const QByteArray p = part.trimmed();
    if (p.startsWith(name + "=")) return p.mid(name.size() + 1);
  }
  return {};
}

// Whether a Connection header of the request holds the token "close" (names and tokens are
// case-insensitive).
bool asksToClose(const QHttpServerRequest &r) {
  for (const auto &[name, value] : r.headers()) {
    if (name.compare("Connection", Qt::CaseInsensitive) != 0) continue;
    for (const QByteArray &token : value.split(','))
      if (token.trimmed().compare("close", Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

QString codeError(const RequestFieldInfo &f, const QString &given) {
  return QStringLiteral("%1 값이 잘못되었습니다. (%2)").arg(qs(f.name), given);
}

// A place field of a request from its text (a query's value); throws RequestError.
void setPlaceField(ChartRequest &r, const PlaceFieldInfo &f, const QString &text) {
  const auto refuse = [&] {
    throw RequestError(std::string(f.key) + " 값이 잘못되었습니다. (" + text.toStdString() + ")");
  };
  switch (f.kind) {
  case ValueKind::Text:
    r.*f.text = text.toStdString();
    break;
  case ValueKind::Number: {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok) refuse();
    r.*f.number = v;
    break;
  }
  case ValueKind::Choice:
    if (const auto code = f.codeOf(text.toStdString()))
      f.setCode(r, *code);
    else
      refuse();
    break;
  }
}

// A longitude with a name means Korea's zone; a name alone is only a caption (the place list is
// not on the phone yet).
void settlePlace(ChartRequest &r) {
  if (r.Longitude && r.Zone.empty() && !r.Place.empty()) r.Zone = "Asia/Seoul";
  if (!r.Place.empty() && r.Zone.empty()) r.Place.clear();
}

// The request of a query (the chart's parameters); throws RequestError with the reason. The codes
// are those of the request field table, under their keys.
ChartRequest requestOfQuery(const QUrlQuery &q) {
  ChartRequest r;
  r.Name = q.queryItemValue("name", QUrl::FullyDecoded).toStdString();
  r.Birth = q.queryItemValue("birth", QUrl::FullyDecoded).toStdString();
  if (const QString known = q.queryItemValue(QLatin1String(kHourKnownKey)); !known.isEmpty()) {
    if (known != QLatin1String("true") && known != QLatin1String("false"))
      throw RequestError("hourKnown은 true 또는 false입니다.");
    r.HourKnown = known == QLatin1String("true");
  }
  for (const RequestFieldInfo &f : kRequestFields) {
    const QString text = q.queryItemValue(qs(f.key), QUrl::FullyDecoded);
    if (text.isEmpty()) continue;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || !f.accepts(v)) throw RequestError(codeError(f, text).toStdString());
    setFieldCode(r, f.field, v);
  }
  // The place of birth and the clock of the day and hour pillars, as the command line takes them.
  for (const PlaceFieldInfo &f : kPlaceFields)
    if (const QString text = q.queryItemValue(qs(f.key), QUrl::FullyDecoded); !text.isEmpty())
      setPlaceField(r, f, text);
  settlePlace(r);
  return r;
}

// The input form's coded fields as the add page's lists, from the same table.
QByteArray fieldLists() {
  QString html;
  for (const RequestFieldInfo &f : kRequestFields) {
    html += QStringLiteral("  <label>%1 <select name=\"%2\" data-code=\"%3\">")
                .arg(qs(f.caption), qs(f.key))
                .arg(f.defaultCode);
    for (size_t i = 0; i < f.labels.size(); ++i)
      html +=
          QStringLiteral("<option value=\"%1\"%2>%3</option>")
              .arg(i)
              .arg(static_cast<int>(i) == f.defaultCode ? QStringLiteral(" selected") : QString())
              .arg(qs(f.labels[i]).toHtmlEscaped());
    html += QStringLiteral("</select></label>\n");
  }
  return html.toUtf8();
}

// The place box and the lists of the clock's choices, captioned and filled from the place table.
QByteArray placeFields() {
  QString html;
  for (const PlaceFieldInfo &f : kPlaceFields) {
    if (f.caption.empty()) continue; // the zone and coordinates come with the place picked
    if (f.kind != ValueKind::Choice) {
      html += QStringLiteral("  <label>%1 <input name=\"%2\" list=\"places\" autocomplete=\"off\" "
                             "placeholder=\"비우면 출생지역 목록대로\"></label>\n"
                             "  <datalist id=\"places\"></datalist>\n")
                  .arg(qs(f.caption), qs(f.key));
      continue;
    }
    html += QStringLiteral("  <label>%1 <select name=\"%2\">").arg(qs(f.caption), qs(f.key));
    for (size_t i = 0; i < f.words.size(); ++i)
      html += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                  .arg(qs(f.words[i]), i == 0 ? QStringLiteral(" selected") : QString(),
                       qs(f.labels[i]).toHtmlEscaped());
    html += QStringLiteral("</select></label>\n");
  }
  return html.toUtf8();
}

// The choices of the run as the pages list them (kRunChoices): in the add form, a captioned list
// under the body's key; in the month page's tools, a list by id. The empty first entry leaves the
// choice to the program.
QByteArray runChoiceLists(bool tools) {
  QString html;
  for (const RunChoiceInfo &c : kRunChoices) {
    html +=
        tools
            ? QStringLiteral("  <select id=\"%1\" aria-label=\"%2\"><option value=\"\">프로그램 "
                             "설정</option>")
                  .arg(qs(c.key), qs(c.caption))
            : QStringLiteral("  <label>%1 <select name=\"%2\"><option value=\"\" selected>프로그램 "
                             "설정대로</option>")
                  .arg(qs(c.caption), qs(c.key));
    for (size_t i = 0; i < c.words.size(); ++i)
      html += QStringLiteral("<option value=\"%1\">%2</option>")
                  .arg(qs(c.words[i]), qs(c.pageLabels[i]).toHtmlEscaped());
    html += tools ? QStringLiteral("</select>\n") : QStringLiteral("</select></label>\n");
  }
  return html.toUtf8();
}

// "sky는 mean 또는 precise": what a choice of the run may be, as a refusal says it.
QString runChoiceRule(RunChoice choice) {
  const RunChoiceInfo &c = runChoiceInfo(choice);
  return qs(c.key) + QStringLiteral("는 ") + QString::fromStdString(runChoiceWords(c, " 또는 "));
}

// A query's value of a choice of the run, under its key.
QString runChoiceValue(const QUrlQuery &q, RunChoice choice) {
  return q.queryItemValue(qs(runChoiceInfo(choice).key));
}

// The birth-time uncertainty of a query (`uncertainty=MIN`, 0..180), else the program's setting.
template <class Settings> int uncertaintyOf(const QUrlQuery &q, const Settings &chosen) {
  bool ok = false;
  const int v = q.queryItemValue("uncertainty").toInt(&ok);
  if (ok && v >= 0 && v <= kMaxUncertainty) return v;
  return chosen.uncertainty;
}

// The reading choices: the query's stemClash and starBasis, else the program's settings.
template <class Settings> ReadingOptions readingsOf(const QUrlQuery &q, const Settings &chosen) {
  ReadingOptions r = chosen.readings;
  if (const auto v = stemClashRuleOf(q.queryItemValue("stemClash").toStdString())) r.stemClash = *v;
  if (const auto v = starBasisOf(q.queryItemValue("starBasis").toStdString())) r.starBasis = *v;
  if (const auto v = luckStartRuleOf(q.queryItemValue("luckStart").toStdString())) r.luckStart = *v;
  return r;
}

int selection(const QUrlQuery &q, const char *key) {
  const QString text = q.queryItemValue(key);
  bool ok = false;
  const int v = text.toInt(&ok);
  return ok && v >= 0 && v <= 9 ? v : -1;
}

QByteArray asset(const QString &name) {
  QFile f(QStringLiteral(":/web/") + name);
  QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  return bytes.replace("<!--fields-->\n", fieldLists())
      .replace("<!--place-->\n", placeFields())
      .replace("<!--run-->\n", runChoiceLists(false))
      .replace("<!--run-tools-->\n", runChoiceLists(true));
}

} // namespace

struct WebServer::Reply {
  int status = 200;
  QByteArray type = "text/plain; charset=utf-8";
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  bool changed = false; // records were added, edited or deleted

  // A refusal as the pages and API clients read it: {"error": message}.
  static Reply error(int status, const QString &message) {
    return {status, "application/json", errorJson(message), {}};
  }
  static Reply unavailable() {
    return error(503, QStringLiteral("데이터베이스가 열려 있지 않습니다."));
  }
};

namespace {

// A chart's tag as an entity tag (a quoted string).
QByteArray etag(const QString &tag) {
  return '"' + tag.toLatin1() + '"';
}

// The tag a PUT or DELETE was made from (If-Match), or empty when it names none: a request
// without If-Match (or with "*") is made from the newest revision. A list names the first tag
// that is the chart's own, else the first; a tag is compared as sent, without W/.
QString expectedTag(const QByteArray &ifMatch, const RecordStore &dm, qint64 seq) {
  const QByteArray header = ifMatch.trimmed();
  if (header.isEmpty() || header == "*") return {};
  const QString current = dm.tag(seq).value_or(QString());
  QString first;
  for (const QByteArray &part : header.split(',')) {
    QByteArray t = part.trimmed();
    if (t.size() >= 2 && t.startsWith('"') && t.endsWith('"')) t = t.mid(1, t.size() - 2);
    const QString tag = QString::fromLatin1(t);
    if (tag == current) return tag;
    if (first.isEmpty()) first = tag.isEmpty() ? QStringLiteral("-") : tag;
  }
  return first;
}

} // namespace

// 412: the save or delete was made from an older revision; the chart as it stands goes back with
// its tag, so that the page can show it and try again from it.
WebServer::Reply WebServer::stale(const StaleRecordError &e) {
  return Reply{
      412,
      "application/json",
      json(QJsonObject{{"error", QStringLiteral("이 명식은 다른 곳에서 고쳐졌습니다. 지금 저장된 "
                                                "내용을 다시 불러왔습니다.")},
                       {"record", recordObject(e.current, true)}}),
      {{"ETag", etag(RecordStore::tagOf(e.current, e.revision))}}};
}

namespace {

// What a worker thread keeps between requests: its connection to the records and its skies.
// Each server has a pool of its own, so a thread serves one server's folder.
struct WorkerState {
  QString dataDir;
  std::unique_ptr<RecordStore> store;
  Skies skies;
};
thread_local std::unique_ptr<WorkerState> tWorker;

const char *reasonOf(int status) {
  switch (status) {
  case 200:
    return "OK";
  case 201:
    return "Created";
  case 204:
    return "No Content";
  case 303:
    return "See Other";
  case 304:
    return "Not Modified";
  case 400:
    return "Bad Request";
  case 401:
    return "Unauthorized";
  case 403:
    return "Forbidden";
  case 404:
    return "Not Found";
  case 405:
    return "Method Not Allowed";
  case 409:
    return "Conflict";
  case 412:
    return "Precondition Failed";
  case 413:
    return "Payload Too Large";
  case 422:
    return "Unprocessable Entity";
  case 429:
    return "Too Many Requests";
  case 503:
    return "Service Unavailable";
  default:
    return status >= 500 ? "Internal Server Error" : "Unknown";
  }
}

// Whether an If-None-Match header names the tag (or is "*").
bool namesTag(const QByteArray &ifNoneMatch, const QByteArray &tag) {
  for (const QByteArray &part : ifNoneMatch.split(',')) {
    QByteArray t = part.trimmed();
    if (t.startsWith("W/")) t = t.mid(2);
    if (t == "*" || t == tag) return true;
  }
  return false;
}

} // namespace

WebServer::WebServer(RecordStore *dm, PairingKey &key, WebLimits limits, QObject *parent)
    : QAbstractHttpServer(parent), dm_(dm), dataDir_(dm ? dm->dataDir() : QString()), key_(key),
      pool_(std::make_unique<QThreadPool>()), bulkPool_(std::make_unique<QThreadPool>()) {
  initWebResources();
  gate_ = new HttpGate(limits, this);
  // Charts and searches take milliseconds each: a few workers keep both cores busy while one of
  // them waits on the disk. They stay for the server's life with their connections.
  pool_->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
  pool_->setExpiryTimeout(-1);
  bulkPool_->setMaxThreadCount(1);
  bulkPool_->setExpiryTimeout(-1);
  addRoutes();
}

WebServer::~WebServer() {
  // The workers end before what they answer to; their answers are dropped with this object.
  bulkPool_->waitForDone();
  pool_->waitForDone();
  bulkPool_.reset();
  pool_.reset();
}

bool WebServer::start(quint16 port, const QHostAddress &address) {
  if (!gate_->listen(address, port)) {
    error_ = QStringLiteral("웹 서버를 시작할 수 없습니다 (%1:%2): %3")
                 .arg(address.toString())
                 .arg(port)
                 .arg(gate_->errorString());
    return false;
  }
  bind(gate_);
  error_.clear();
  return true;
}

quint16 WebServer::port() const {
  return gate_->serverPort();
}

bool WebServer::startTls(quint16 port, const QHostAddress &address,
                         const QByteArray &certificatePem, const QByteArray &keyPem,
                         const QString &fingerprint) {
  const std::optional<QSslConfiguration> tls = serverTls(certificatePem, keyPem);
  if (!tls) {
    error_ = QStringLiteral("인증서나 키를 읽을 수 없습니다.");
    return false;
  }
  auto gate = std::make_unique<HttpGate>(gate_->limits());
  gate->setTls(*tls);
  if (!gate->listen(address, port)) {
    error_ = QStringLiteral("HTTPS 서버를 시작할 수 없습니다 (%1:%2): %3")
                 .arg(address.toString())
                 .arg(port)
                 .arg(gate->errorString());
    return false;
  }
  tlsGate_ = gate.release();
  bind(tlsGate_); // the HTTP server takes it as its child
  fingerprint_ = fingerprint;
  gate_->setLoopbackOnly(tlsGate_->serverPort());
  error_.clear();
  return true;
}

quint16 WebServer::tlsPort() const {
  return tlsGate_ ? tlsGate_->serverPort() : 0;
}

QString WebServer::pairingUrl(const QString &address) const {
  if (tlsGate_ && !HttpGate::plainAllowed(QHostAddress(address)))
    return QStringLiteral("https://%1:%2/?key=%3").arg(address).arg(tlsPort()).arg(key_.key());
  return QStringLiteral("http://%1:%2/?key=%3").arg(address).arg(port()).arg(key_.key());
}

WebServer::Settings WebServer::settings() const {
  Settings s;
  if (!sky_) return s;
  s.kind = sky_->kind();
  s.months = sky_->chosenLunarMonths();
  s.uncertainty = sky_->uncertainty();
  s.readings = sky_->readings();
  s.basis = sky_->basis();
  s.printOffice = sky_->printOffice();
  s.printContact = sky_->printContact();
  return s;
}

void WebServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
  Q_UNUSED(request);
  deliver(socket, reserve(socket),
          response(true, Reply{404, "text/plain; charset=utf-8", "Not Found\n", {}}), true);
}

struct WebServer::Routed {
  std::optional<Reply> reply; // answered already (the key, a refusal, no route)
  const Route *route = nullptr;
  QString arg;
  Routed() = default;
  Routed(Reply r) : reply(std::move(r)) {} // NOLINT: an answer is routed nowhere
  Routed(const Route *r, QString a) : route(r), arg(std::move(a)) {}
  bool paired = false; // the request proved the key
};

bool WebServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
  // Runs from the event loop: whatever fails answers 500 and the server goes on.
  renewedSession_.clear();
  servingTls_ = qobject_cast<QSslSocket *>(socket) != nullptr;
  requestLog_.push_back(request.url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority));
  if (requestLog_.size() > 1000) requestLog_.pop_front();
  const quint64 ticket = reserve(socket);
  Routed routed;
  try {
    routed = dispatch(request);
  } catch (const std::exception &e) {
    routed.reply = Reply::error(500, QString::fromUtf8(e.what()));
  }
  // Sends the answer (with the session's renewed cookie) in this connection's order.
  const bool closingAsked = asksToClose(request);
  auto answer = [this, guarded = QPointer<QTcpSocket>(socket), ticket, closingAsked,
                 paired = routed.paired, renewed = renewedSession_,
                 secure = servingTls_](Reply reply) {
    if (!renewed.isEmpty())
      reply.headers.append(
          qMakePair(QByteArray("Set-Cookie"), sessionCookie(renewed) + (secure ? "; Secure" : "")));
    if (reply.changed) emit recordsChanged();
    // A refused request without the key ends its connection: a client without the key cannot
    // keep a slot by asking again and again on it (a paired phone keeps its connection after a
    // 404 or 422). A client that says it is done (Connection: close) gets its slot freed at once
    // instead of after the idle time.
    const bool closing = (!paired && reply.status >= 400 && reply.status < 500) || closingAsked;
    if (guarded) deliver(guarded, ticket, response(closing, reply), closing);
  };
  if (routed.reply) {
    answer(std::move(*routed.reply));
    return true;
  }
  gate_->markPaired(socket); // it proved the key
  Call call{request.method(),
            request.url(),
            QUrlQuery(request.url()),
            routed.arg,
            request.body(),
            request.value("If-Match"),
            request.value("If-None-Match"),
            nullptr};
  const Route &route = *routed.route;
  if (route.runs == Runs::Here) {
    Context cx{[this] { return dm_; }, skies_, settings()};
    call.cx = &cx;
    Reply reply;
    try {
      reply = route.handle(call);
    } catch (const std::exception &e) {
      reply = Reply::error(500, QString::fromUtf8(e.what()));
    }
    answer(std::move(reply));
    return true;
  }
  // A write that carries an Idempotency-Key is done once: a resend gets the first answer.
  const QByteArray idem = request.value("Idempotency-Key").trimmed();
  if (route.changes && !idem.isEmpty() && idem.size() <= 200) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    forgetOld(now);
    const QByteArray name = QByteArray::number(static_cast<int>(call.method)) + ' ' +
                            call.url.path().toUtf8() + ' ' + idem;
    if (const auto it = remembered_.find(name); it != remembered_.end()) {
      if (it->second.reply) {
        Reply again = *it->second.reply;
        again.changed = false;
        again.headers.append(qMakePair(QByteArray("Idempotent-Replayed"), QByteArray("true")));
        answer(std::move(again));
      } else {
        it->second.waiting.push_back([answer](const Reply &first) mutable {
          Reply again = first;
          again.changed = false;
          again.headers.append(qMakePair(QByteArray("Idempotent-Replayed"), QByteArray("true")));
          answer(std::move(again));
        });
      }
      return true;
    }
    remembered_.emplace(name, Remembered{now, nullptr, {}});
    rememberedOrder_.emplace_back(name, now);
    runOnWorker(route, std::move(call), [this, name, answer](Reply reply) mutable {
      if (const auto it = remembered_.find(name); it != remembered_.end()) {
        auto waiting = std::move(it->second.waiting);
        if (reply.status >= 500)
          remembered_.erase(it); // the server failed: a resend may try again
        else
          it->second.reply = std::make_shared<const Reply>(reply);
        for (auto &w : waiting) w(reply);
      }
      answer(std::move(reply));
    });
    return true;
  }
  runOnWorker(route, std::move(call), std::move(answer));
  return true;
}

void WebServer::forgetOld(qint64 now) {
  while (!rememberedOrder_.empty() && (rememberedOrder_.size() > kIdempotencyKept ||
                                       now - rememberedOrder_.front().second > kIdempotencyMs)) {
    const auto it = remembered_.find(rememberedOrder_.front().first);
    // One still under way stays until its answer is in.
    if (it != remembered_.end() && !it->second.reply &&
        rememberedOrder_.size() <= 2 * kIdempotencyKept)
      break;
    if (it != remembered_.end()) remembered_.erase(it);
    rememberedOrder_.pop_front();
  }
}

void WebServer::runOnWorker(const Route &route, Call call, std::function<void(Reply)> done) {
  const Settings chosen = settings();
  // The call's context is the worker's; everything else it carries is its own copy.
  QThreadPool &pool = route.bulk && route.bulk(call) ? *bulkPool_ : *pool_;
  pool.start([this, handle = route.handle, call = std::move(call), chosen, dir = dataDir_,
              done = std::move(done)]() mutable {
    Reply reply;
    try {
      if (!tWorker || tWorker->dataDir != dir) {
        tWorker = std::make_unique<WorkerState>();
        tWorker->dataDir = dir;
      }
      WorkerState &w = *tWorker;
      const Sky &sky = w.skies.sky(chosen.kind, chosen.months);
      if (w.store) w.store->setSky(sky); // the search index follows the program's sky
      Context cx{[&w, &sky, &dir]() -> RecordStore * {
                   if (!w.store && !dir.isEmpty())
                     w.store = std::make_unique<RecordStore>(dir, sky);
                   return w.store.get();
                 },
                 w.skies, chosen};
      call.cx = &cx;
      reply = handle(call);
    } catch (const std::exception &e) {
      reply = Reply::error(500, QString::fromUtf8(e.what()));
    } catch (...) {
      reply = Reply{500, "text/plain; charset=utf-8", "Internal Server Error\n", {}};
    }
    // Back on the server's thread; dropped when the server has gone meanwhile.
    QMetaObject::invokeMethod(
        this,
        [done = std::move(done), reply = std::move(reply)]() mutable { done(std::move(reply)); },
        Qt::QueuedConnection);
  });
}

quint64 WebServer::reserve(QTcpSocket *socket) {
  auto [it, added] = outgoing_.try_emplace(socket);
  if (added)
    connect(socket, &QObject::destroyed, this, [this, socket] { outgoing_.erase(socket); });
  return it->second.next++;
}

void WebServer::deliver(QTcpSocket *socket, quint64 ticket, QByteArray bytes, bool closing) {
  const auto it = outgoing_.find(socket);
  if (it == outgoing_.end()) return;
  Outgoing &o = it->second;
  o.ready.emplace(ticket, std::pair(std::move(bytes), closing));
  while (!o.ready.empty() && o.ready.begin()->first == o.written) {
    auto [answer, close] = std::move(o.ready.begin()->second);
    o.ready.erase(o.ready.begin());
    ++o.written;
    if (socket->state() != QAbstractSocket::ConnectedState) continue;
    socket->write(answer);
    if (close) {
      socket->disconnectFromHost(); // after the answer has gone out
      return;
    }
  }
}

QByteArray WebServer::response(bool closing, const Reply &r) const {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonOf(r.status) + "\r\n";
  auto header = [&out](const QByteArray &name, const QByteArray &value) {
    out += name + ": " + value + "\r\n";
  };
  const bool bodyless = r.status == 204 || r.status == 304;
  if (!bodyless) {
    header("Content-Type", r.type);
    header("Content-Length", QByteArray::number(r.body.size()));
  }
  // Nothing is loaded from outside the program; the key in an address is never sent on.
  header("Content-Security-Policy", "default-src 'self'");
  header("X-Content-Type-Options", "nosniff");
  header("Referrer-Policy", "no-referrer");
  header("Cache-Control", "no-store");
  if (closing) header("Connection", "close");
  for (const auto &[k, v] : r.headers) header(k, v);
  out += "\r\n";
  if (!bodyless) out += r.body;
  return out;
}

const Sky &WebServer::skyOfChart(const Context &cx, const Tpalja &chart) {
  return cx.skies.sky(chart.sky().kind(), chart.sky().lunarMonths());
}

const Sky *WebServer::otherSkyOf(const Context &cx, const Tpalja &chart) {
  const RunChoiceInfo &sky = runChoiceInfo(RunChoice::Sky);
  return skyOf(cx, qs(sky.words[chart.sky().kind() == SkyKind::Mean ? 1 : 0]));
}

const Sky *WebServer::skyOf(const Context &cx, const QString &name, const QString &lunar) {
  const Settings &s = cx.settings;
  if (name.isEmpty() && lunar.isEmpty()) return &cx.skies.sky(s.kind, s.months);
  // The program's choices, with those given (by their words) in their stead.
  RunChoices chosen{s.kind, s.months};
  for (const auto &[choice, word] : {std::pair{RunChoice::Sky, name}, {RunChoice::Lunar, lunar}}) {
    if (word.isEmpty()) continue;
    const RunChoiceInfo &c = runChoiceInfo(choice);
    const auto code = c.codeOf(word.toStdString());
    if (!code) return nullptr;
    c.set(chosen, code);
  }
  return &cx.skies.sky(chosen.sky, chosen.lunar);
}

// The chart of a query's request under its sky (`sky=mean|precise`, else the program's choice);
// throws RequestError with the validation's message.
Tpalja WebServer::chartOf(const Call &c, ChartRequest &request) {
  const QUrlQuery &query = c.query;
  // A saved chart by its SEQ: nothing personal in the address.
  if (query.hasQueryItem("seq")) {
    bool ok = false;
    const qint64 seq = query.queryItemValue("seq").toLongLong(&ok);
    const std::optional<RecordRow> row =
        ok && c.cx->store() ? c.cx->store()->record(seq) : std::nullopt;
    if (!row) throw RequestError("없는 명식입니다.");
    request = requestOfRecord(*row);
  } else {
    request = requestOfQuery(query);
  }
  // As before the program's choice existed: any name but "precise" is the mean sky.
  const QString name = runChoiceValue(query, RunChoice::Sky);
  const RunChoiceInfo &skyChoice = runChoiceInfo(RunChoice::Sky);
  const Sky *sky =
      skyOf(*c.cx, name.isEmpty() || name == qs(skyChoice.words[1]) ? name : qs(skyChoice.words[0]),
            runChoiceValue(query, RunChoice::Lunar));
  if (!sky) throw RequestError((runChoiceRule(RunChoice::Lunar) + "입니다.").toStdString());
  const ValidRequest valid = validateRequest(request, *sky);
  request = valid.request();
  return makePalja(valid);
}

// A chart request in a JSON body (the add and edit pages, the preview): the fields as the chart
// query names them, with "memo" and "tags" for the client book. The reply when it is refused.
struct BodyRecord {
  ChartRequest request;
  QString memo;
  QStringList tags;
  // "phone" and "email" when either is given (an edit without them keeps the stored ones).
  std::optional<Contact> contact;
  std::optional<WebServer::Reply> refused;
  const Sky *sky = nullptr; // the sky it was validated under
};

BodyRecord WebServer::recordOfBody(const Call &c) {
  BodyRecord out;
  ChartRequest &r = out.request;
  auto refuse = [&](int status, const QString &message) {
    out.refused = Reply::error(status, message);
    return out;
  };
  auto reject = [&](const QString &message) { return refuse(422, message); };
  QJsonParseError parseError{};
  const QJsonDocument doc = QJsonDocument::fromJson(c.body, &parseError);
  if (!doc.isObject()) return refuse(400, QStringLiteral("JSON 객체가 아닙니다."));
  const QJsonObject o = doc.object();
  if (!o.value("name").isString() || !o.value("birth").isString())
    return reject(QStringLiteral("성명과 생년월일시를 입력해 주세요."));
  const QString name = o.value("name").toString();
  // A chart added on the phone is found by its name later: an empty one is refused.
  if (name.trimmed().isEmpty()) return reject(QStringLiteral("성명을 입력해 주세요."));
  if (name.size() > 20) return reject(QStringLiteral("성명은 20자까지 입력할 수 있습니다."));
  if (firstUnstorableNameChar(name) >= 0)
    return reject(QStringLiteral("성명에 쓸 수 없는 문자(제어 문자)가 있습니다."));
  r.Name = name.toStdString();
  r.Birth = o.value("birth").toString().toStdString();
  // An hour not known: "hourKnown": false (or a birth of 8 digits); the validation reads the day
  // at noon.
  if (const QJsonValue v = o.value(QLatin1String(kHourKnownKey)); !v.isUndefined()) {
    if (!v.isBool()) return reject(QStringLiteral("hourKnown은 true 또는 false입니다."));
    r.HourKnown = v.toBool();
  }
  for (const RequestFieldInfo &f : kRequestFields) {
    const QJsonValue v = o.value(qs(f.key));
    if (v.isUndefined()) continue;
    if (!v.isDouble() || v.toDouble() != static_cast<double>(v.toInt()) || !f.accepts(v.toInt()))
      return reject(codeError(f, v.isDouble()   ? QString::number(v.toDouble())
                                 : v.isString() ? v.toString()
                                                : QStringLiteral("?")));
    setFieldCode(r, f.field, v.toInt());
  }
  // The place and the clock, read from the body by the table: a text, a number of degrees (or
  // its text) or a choice's word.
  for (const PlaceFieldInfo &f : kPlaceFields) {
    const QJsonValue v = o.value(qs(f.key));
    if (v.isUndefined() || v.isNull()) continue;
    try {
      if (f.kind == ValueKind::Number && v.isDouble())
        r.*f.number = v.toDouble();
      else if (v.isString())
        setPlaceField(r, f, v.toString());
      else
        throw RequestError(std::string(f.key) + " 값이 잘못되었습니다. (" +
                           (v.isDouble() ? QString::number(v.toDouble()).toStdString() : "?") +
                           ")");
    } catch (const RequestError &e) {
      return reject(QString::fromStdString(e.shown()));
    }
  }
  settlePlace(r);
  // Validated under the sky the client names ("sky": "precise"), else the program's choice,
  // as its chart is drawn.
  const QJsonValue skyValue = o.value(qs(runChoiceInfo(RunChoice::Sky).key));
  const QJsonValue lunarValue = o.value(qs(runChoiceInfo(RunChoice::Lunar).key));
  if (!lunarValue.isUndefined() &&
      !(lunarValue.isString() &&
        runChoiceInfo(RunChoice::Lunar).codeOf(lunarValue.toString().toStdString())))
    return reject(runChoiceRule(RunChoice::Lunar) + QStringLiteral("입니다."));
  const QString lunar = lunarValue.toString();
  const Sky *sky = skyValue.isUndefined() ? skyOf(*c.cx, QString(), lunar)
                   : skyValue.isString()  ? skyOf(*c.cx, skyValue.toString(), lunar)
                                          : nullptr;
  if (!sky) return reject(runChoiceRule(RunChoice::Sky) + QStringLiteral("입니다."));
  try {
    r = validateRequest(r, *sky).request(); // a longitude alone is read in Asia/Seoul
    out.sky = sky;
  } catch (const RequestError &e) {
    return reject(QString::fromStdString(e.shown()));
  }
  // The client book's memo and tags, when given; the one check of every stored row.
  out.memo = o.value("memo").toString();
  out.tags = o.value("tags").isArray()
                 ? uniqueTags(QVariant(o.value("tags").toArray().toVariantList()).toStringList())
                 : splitTags(o.value("tags").toString());
  const QJsonValue phone = o.value("phone");
  const QJsonValue email = o.value("email");
  if (!(phone.isUndefined() || phone.isNull() || phone.isString()) ||
      !(email.isUndefined() || email.isNull() || email.isString()))
    return reject(QStringLiteral("전화번호와 이메일은 문자열이어야 합니다."));
  if (phone.isString() || email.isString())
    out.contact = Contact{phone.toString().trimmed(), email.toString().trimmed()};
  RecordRow row = recordOfRequest(r, out.memo, out.tags);
  if (out.contact) {
    row.phone = out.contact->phone;
    row.email = out.contact->email;
  }
  if (const QString problem = rowProblem(row); !problem.isEmpty()) return reject(problem);
  return out;
}

WebServer::Routed WebServer::dispatch(const QHttpServerRequest &request) {
  const QString path = request.url().path();
  const QUrlQuery query(request.url());
  const QString address = request.remoteAddress().toString();
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const Reply denied{401, "text/html; charset=utf-8", unauthorizedPage(), {}};
  const Reply tooMany{
      429, "text/plain; charset=utf-8", "Too Many Requests\n", {{"Retry-After", "60"}}};

  // Pairing: /?key=KEY opens a session and sends the browser on without the key in its address.
  if (query.hasQueryItem("key")) {
    if (key_.limited(address, now)) return tooMany;
    if (!key_.matches(query.queryItemValue("key").toLatin1())) {
      key_.recordFailure(address, now);
      return denied;
    }
    const QByteArray session =
        key_.openSession(QString::fromUtf8(request.value("User-Agent")), now);
    // The page to go on to: a path of this site only.
    QString next = query.queryItemValue("next", QUrl::FullyDecoded);
    if (!next.startsWith('/') || next.startsWith(QLatin1String("//")) || next.contains('\\'))
      next = QStringLiteral("/");
    return Reply{303,
                 "text/plain; charset=utf-8",
                 "See Other\n",
                 {{"Location", QUrl(next).toEncoded()},
                  {"Set-Cookie", sessionCookie(session) + (servingTls_ ? "; Secure" : "")}}};
  }
  const QByteArray authorization = request.value("Authorization");
  const QByteArray cookie = cookieValue(request, kSessionCookie);
  const PairingKey::SessionCheck check = key_.checkSession(cookie, now);
  bool paired = check.valid;
  // A session whose lifetime was extended gets its cookie again, with the new lifetime.
  if (check.renewed) renewedSession_ = cookie;
  if (!paired && authorization.startsWith("Bearer ")) {
    if (key_.limited(address, now)) return tooMany;
    paired = key_.matches(authorization.mid(7).trimmed());
    if (!paired) key_.recordFailure(address, now);
  }
  if (!paired) return denied;
  auto routedFor = [](Routed r) {
    r.paired = true;
    return r;
  };

  // A request that changes something must come from these pages (or an API client without a
  // browser's Origin).
  if (request.method() != QHttpServerRequest::Method::Get) {
    const QByteArray origin = request.value("Origin");
    const QByteArray scheme = servingTls_ ? "https://" : "http://";
    if (!origin.isEmpty() && origin != scheme + request.value("Host"))
      return routedFor(Reply::error(403, QStringLiteral("다른 사이트의 요청입니다.")));
  }

  for (const Route &r : routes_)
    if (const std::optional<QString> arg = r.match(request.method(), path))
      return routedFor(Routed(&r, *arg));
  if (path.startsWith(QLatin1String("/api/")))
    return routedFor(Reply::error(404, QStringLiteral("없는 주소입니다.")));
  if (request.method() != QHttpServerRequest::Method::Get)
    return routedFor(
        Reply{405, "text/plain; charset=utf-8", "Method Not Allowed\n", {{"Allow", "GET"}}});
  return routedFor(Reply{404, "text/plain; charset=utf-8", "Not Found\n", {}});
}

// The pages, the pictures and the API, each a method and a path; every one is reached only
// through dispatch, behind the key.
void WebServer::addRoutes() {
  constexpr auto Get = QHttpServerRequest::Method::Get;
  constexpr auto Post = QHttpServerRequest::Method::Post;
  constexpr auto Put = QHttpServerRequest::Method::Put;
  constexpr auto Delete = QHttpServerRequest::Method::Delete;
  auto add = [this](QHttpServerRequest::Method method, const char *pattern,
                    Reply (*handler)(const Call &), Runs runs = Runs::Worker) {
    // What adds, edits or deletes a chart is done once for an Idempotency-Key.
    const bool changes =
        method != QHttpServerRequest::Method::Get && QByteArray(pattern).startsWith("/api/records");
    routes_.push_back({method, QString::fromLatin1(pattern), handler, runs, changes});
  };

  struct Page {
    const char *path, *file, *type;
  };
  for (const Page &p :
       {Page{"/", "index.html", "text/html; charset=utf-8"},
        Page{"/chart", "chart.html", "text/html; charset=utf-8"},
        Page{"/add", "add.html", "text/html; charset=utf-8"},
        Page{"/match", "match.html", "text/html; charset=utf-8"},
        Page{"/calendar", "calendar.html", "text/html; charset=utf-8"},
        Page{"/app.js", "app.js", "text/javascript; charset=utf-8"},
        Page{"/app.css", "app.css", "text/css; charset=utf-8"},
        Page{"/desktop.js", "desktop.js", "text/javascript; charset=utf-8"},
        Page{"/desktop.css", "desktop.css", "text/css; charset=utf-8"},
        Page{"/sw.js", "sw.js", "text/javascript; charset=utf-8"},
        Page{"/manifest.webmanifest", "manifest.webmanifest", "application/manifest+json"},
        Page{"/icon.svg", "icon.svg", "image/svg+xml"}})
    routes_.push_back(
        {Get, QString::fromLatin1(p.path),
         [file = QString::fromLatin1(p.file), type = QByteArray(p.type)](const Call &) {
           return Reply{200, type, asset(file), {}};
         },
         Runs::Here});

  // The renderer's pictures of the chart the query names: to share, print or keep.
  auto picture = [this](const char *path, Picture draw) {
    routes_.push_back({Get, QString::fromLatin1(path),
                       [draw](const Call &c) { return pictureOf(c, draw); }, Runs::Worker, false,
                       [](const Call &) { return true; }});
  };
  picture("/chart.png", [](const ChartRequest &r, const Tpalja &chart, const SelectedLuck &luck,
                           const ChartNotes &notes, const ReadingOptions &readings) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    chartImage(r, chart, luck, 2, notes, readings).save(&buffer, "PNG");
    return Reply{200, "image/png", png, {}};
  });
  picture("/chart.pdf", // on an A4 page
          [](const ChartRequest &r, const Tpalja &chart, const SelectedLuck &luck,
             const ChartNotes &notes, const ReadingOptions &readings) {
            return Reply{200,
                         "application/pdf",
                         chartPrintPdf(
                             fileScene(r, chart, luck, notes, readings),
                             QStringLiteral("다온 · %1 인쇄")
                                 .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))),
                         {}};
          });
  picture("/chart.svg", [](const ChartRequest &r, const Tpalja &chart, const SelectedLuck &luck,
                           const ChartNotes &notes, const ReadingOptions &readings) {
    return Reply{200, "image/svg+xml", chartSvg(r, chart, luck, notes, readings), {}};
  });

  routes_.push_back({Get, QStringLiteral("/api/places"),
                     [this](const Call &c) { return apiPlaces(c); }, Runs::Here});
  // Before "/api/records/<seq>", whose `<seq>` would take "N/history" whole.
  add(Get, "/api/records/<seq>/history", &WebServer::apiHistory);
  add(Post, "/api/records/<seq>/history", &WebServer::apiAddConsultation);
  add(Get, "/api/records", &WebServer::apiRecords);
  routes_.back().bulk = [](const Call &c) {
    return !c.query.hasQueryItem("offset") && !c.query.hasQueryItem("limit");
  };
  add(Post, "/api/records", &WebServer::apiAddRecord);
  add(Get, "/api/records/<seq>", &WebServer::apiRecord);
  add(Put, "/api/records/<seq>", &WebServer::apiEditRecord);
  add(Delete, "/api/records/<seq>", &WebServer::apiDeleteRecord);
  add(Post, "/api/chart", &WebServer::apiPreview);
  add(Get, "/api/settings", &WebServer::apiSettings, Runs::Here);
  add(Get, "/api/calendar", &WebServer::apiCalendar);
  add(Get, "/api/match", &WebServer::apiMatch);
  add(Get, "/api/chart", &WebServer::apiChart);
  add(Get, "/api/report", &WebServer::apiReport);
  add(Get, "/api/sheet.pdf", &WebServer::apiSheet);
  routes_.back().bulk = [](const Call &) { return true; }; // three pages drawn
}

std::optional<QString> WebServer::Route::match(QHttpServerRequest::Method m,
                                               const QString &path) const {
  if (m != method) return std::nullopt;
  const qsizetype open = pattern.indexOf('<');
  if (open < 0) return path == pattern ? std::optional(QString()) : std::nullopt;
  if (!path.startsWith(QStringView(pattern).left(open))) return std::nullopt;
  // A `<name>` inside the path ("/api/records/<seq>/history") takes one part of it, no '/'.
  const qsizetype close = pattern.indexOf('>', open);
  const QStringView after = QStringView(pattern).mid(close + 1);
  if (after.isEmpty()) return path.mid(open);
  if (!path.endsWith(after) || path.size() < open + after.size()) return std::nullopt;
  const QString part = path.mid(open, path.size() - open - after.size());
  if (part.isEmpty() || part.contains('/')) return std::nullopt;
  return part;
}

WebServer::Reply WebServer::pictureOf(const Call &c, Picture draw) {
  try {
    ChartRequest r;
    const Tpalja chart = chartOf(c, r);
    const int decade = selection(c.query, "decade");
    const int year = decade >= 0 ? selection(c.query, "year") : -1;
    const ReadingOptions readings = readingsOf(c.query, c.cx->settings);
    return draw(r, chart, selectLuck(chart, {decade, year}, readings.luckStart),
                chartNotes(chart, skyOfChart(*c.cx, chart), otherSkyOf(*c.cx, chart),
                           uncertaintyOf(c.query, c.cx->settings)),
                readings);
  } catch (const RequestError &e) {
    return Reply::error(422, QString::fromStdString(e.shown()));
  }
}

// The 감명지 of the chart the query names, as a file to keep: its name is the client's and the
// birth date's (김수연_1987-03-14_감명지.pdf), its header the program's 설정 → 인쇄.
WebServer::Reply WebServer::apiSheet(const Call &c) {
  try {
    ChartRequest r;
    const Tpalja chart = chartOf(c, r);
    const int decade = selection(c.query, "decade");
    const int year = decade >= 0 ? selection(c.query, "year") : -1;
    const ReadingOptions readings = readingsOf(c.query, c.cx->settings);
    const SelectedLuck luck = selectLuck(chart, {decade, year}, readings.luckStart);
    const SheetHeader header{c.cx->settings.printOffice, c.cx->settings.printContact};
    SheetInput in{r,
                  chart,
                  luck,
                  chartNotes(chart, skyOfChart(*c.cx, chart), otherSkyOf(*c.cx, chart),
                             uncertaintyOf(c.query, c.cx->settings)),
                  readings,
                  header,
                  QDate::currentDate()};
    // history=1 on a saved chart: its consultations on the notes page.
    if (c.query.queryItemValue("history") == QLatin1String("1") && c.query.hasQueryItem("seq") &&
        c.cx->store())
      for (const Consultation &k :
           c.cx->store()->history(c.query.queryItemValue("seq").toLongLong()))
        in.consultations.push_back({k.DAY, k.TEXT});
    const QByteArray pdf = sheetPdf(in);
    const QString name = sheetFileName(r, chart);
    // An ASCII name for old browsers, the real one (RFC 6266) for the others.
    const QByteArray disposition =
        "attachment; filename=\"sheet.pdf\"; filename*=UTF-8''" + QUrl::toPercentEncoding(name);
    return Reply{200, "application/pdf", pdf, {{"Content-Disposition", disposition}}};
  } catch (const RequestError &e) {
    return Reply::error(422, QString::fromStdString(e.shown()));
  }
}

// The places of birth the add page completes from.
WebServer::Reply WebServer::apiPlaces(const Call &c) {
  QJsonArray out;
  const QString q = c.query.queryItemValue("q", QUrl::FullyDecoded).trimmed();
  if (places_ && !q.isEmpty())
    for (const Place *p : places_().search(q.toStdString(), 10))
      out.append(QJsonObject{{"name", QString::fromStdString(p->name)},
                             {"region", QString::fromStdString(p->region)},
                             {"country", QString::fromStdString(p->country)},
                             {"zone", QString::fromStdString(p->zone)},
                             {"latitude", p->latitude},
                             {"longitude", p->longitude}});
  return Reply{200, "application/json", json(out), {}};
}

// The saved list, by name prefix or by the list's search language; a page of it with `offset`
// and `limit`. The answer's ETag is a digest of its bytes: a phone that has them gets 304.
WebServer::Reply WebServer::apiRecords(const Call &c) {
  if (!c.cx->store()) return Reply::unavailable();
  const QString prefix = c.query.queryItemValue("prefix", QUrl::FullyDecoded);
  // find: the search language of the desktop list (name, birth, pillars, #tags, memo …).
  const BookQuery find(c.query.queryItemValue("find", QUrl::FullyDecoded),
                       readingsOf(c.query, c.cx->settings).luckStart);
  const QString orderName = c.query.queryItemValue("order");
  const RecordOrder order = orderName == QLatin1String("birth")      ? RecordOrder::Birth
                            : orderName == QLatin1String("calendar") ? RecordOrder::Yangum
                                                                     : RecordOrder::Name;
  const bool paged = c.query.hasQueryItem("offset") || c.query.hasQueryItem("limit");
  bool okOffset = true, okLimit = true;
  const qint64 offset =
      c.query.hasQueryItem("offset") ? c.query.queryItemValue("offset").toLongLong(&okOffset) : 0;
  const qint64 limit = c.query.hasQueryItem("limit")
                           ? c.query.queryItemValue("limit").toLongLong(&okLimit)
                           : (paged ? kDefaultPage : -1);
  if (!okOffset || !okLimit || offset < 0 || limit < (paged ? 1 : -1) || limit > kMaxPage)
    return Reply::error(
        422, QStringLiteral("offset은 0 이상, limit은 1에서 %1까지입니다.").arg(kMaxPage));
  const BookPage page = c.cx->store()->bookPage(find, prefix, order, offset, limit);
  QJsonArray rows;
  for (const RecordRow &r : page.rows) rows.append(recordObject(r, false));
  // Unpaged, the list as it always was; paged, with the count of every match.
  const QByteArray body =
      paged ? json(QJsonObject{
                  {"total", page.total}, {"offset", offset}, {"limit", limit}, {"records", rows}})
            : json(rows);
  const QByteArray tag =
      '"' + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().left(32) + '"';
  if (!c.ifNoneMatch.isEmpty() && namesTag(c.ifNoneMatch, tag))
    return Reply{304, "application/json", {}, {{"ETag", tag}}};
  return Reply{200, "application/json", body, {{"ETag", tag}}};
}

WebServer::Reply WebServer::apiAddRecord(const Call &c) {
  if (!c.cx->store()) return Reply::unavailable();
  const BodyRecord b = recordOfBody(c);
  if (b.refused) return *b.refused;
  // a failure is the server's
  const qint64 seq = c.cx->store()->insertRequest(b.request, b.memo, b.tags, b.contact);
  return Reply{201, "application/json", json(QJsonObject{{"seq", seq}}), {}, true};
}

// One saved chart (for the edit page) with its tag as the ETag.
WebServer::Reply WebServer::apiRecord(const Call &c) {
  if (!c.cx->store()) return Reply::unavailable();
  bool ok = false;
  const qint64 seq = c.arg.toLongLong(&ok);
  const std::optional<RecordRow> row = ok ? c.cx->store()->record(seq) : std::nullopt;
  if (!row) return Reply::error(404, QStringLiteral("없는 명식입니다."));
  return Reply{200,
               "application/json",
               json(recordObject(*row, true)),
               {{"ETag", etag(RecordStore::tagOf(*row, c.cx->store()->revision(seq)))}}};
}

// A saved chart edited in place: a PUT whose If-Match names an older tag is refused with 412 and
// the chart as it stands.
WebServer::Reply WebServer::apiEditRecord(const Call &c) {
  if (!c.cx->store()) return Reply::unavailable();
  bool ok = false;
  const qint64 seq = c.arg.toLongLong(&ok);
  if (!ok || !c.cx->store()->record(seq))
    return Reply::error(404, QStringLiteral("없는 명식입니다."));
  const BodyRecord b = recordOfBody(c);
  if (b.refused) return *b.refused;
  try {
    c.cx->store()->updateRequest(seq, b.request, b.memo, b.tags,
                                 expectedTag(c.ifMatch, *c.cx->store(), seq), b.contact);
  } catch (const StaleRecordError &e) {
    return stale(e);
  }
  return Reply{200,
               "application/json",
               json(QJsonObject{{"seq", seq}}),
               {{"ETag", etag(c.cx->store()->tag(seq).value_or(QString()))}},
               true};
}

WebServer::Reply WebServer::apiDeleteRecord(const Call &c) {
  if (!c.cx->store()) return Reply::unavailable();
  bool ok = false;
  const qint64 seq = c.arg.toLongLong(&ok);
  try {
    if (!ok || !c.cx->store()->deleteRow(seq, expectedTag(c.ifMatch, *c.cx->store(), seq)))
      return Reply::error(404, QStringLiteral("없는 명식입니다."));
  } catch (const StaleRecordError &e) {
    return stale(e);
  }
  return Reply{204, "text/plain", {}, {}, true};
}

namespace {

QJsonArray historyArray(const std::vector<Consultation> &history) {
  QJsonArray out;
  for (const Consultation &c : history) out.append(QJsonObject{{"date", c.DAY}, {"text", c.TEXT}});
  return out;
}

} // namespace

// A saved chart's consultations, newest first: [{"date", "text"}].
WebServer::Reply WebServer::apiHistory(const Call &c) {
  if (!c.cx->store()) return Reply::unavailable();
  bool ok = false;
  const qint64 seq = c.arg.toLongLong(&ok);
  if (!ok || !c.cx->store()->record(seq))
    return Reply::error(404, QStringLiteral("없는 명식입니다."));
  return Reply{200, "application/json", json(historyArray(c.cx->store()->history(seq))), {}};
}

// One more consultation: {"date": "yyyy-MM-dd" (today when absent), "text"}; the answer is the
// history as it now stands.
WebServer::Reply WebServer::apiAddConsultation(const Call &c) {
  if (!c.cx->store()) return Reply::unavailable();
  bool ok = false;
  const qint64 seq = c.arg.toLongLong(&ok);
  if (!ok || !c.cx->store()->record(seq))
    return Reply::error(404, QStringLiteral("없는 명식입니다."));
  const QJsonDocument doc = QJsonDocument::fromJson(c.body);
  if (!doc.isObject()) return Reply::error(400, QStringLiteral("JSON 객체가 아닙니다."));
  const QJsonObject o = doc.object();
  const QJsonValue date = o.value("date");
  QDate day = QDate::currentDate();
  if (!date.isUndefined() && !date.isNull() && !(date.isString() && date.toString().isEmpty())) {
    const QString text = date.toString();
    day = date.isString() && text.size() == 10 ? QDate::fromString(text, Qt::ISODate) : QDate();
    if (!day.isValid())
      return Reply::error(422, QStringLiteral("상담 날짜는 2026-12-01과 같은 날짜여야 합니다."));
  }
  if (!o.value("text").isString() || o.value("text").toString().trimmed().isEmpty())
    return Reply::error(422, QStringLiteral("상담 내용을 입력해 주세요."));
  const Consultation entry{day.toString(Qt::ISODate), o.value("text").toString()};
  if (const QString problem = consultationProblem(entry); !problem.isEmpty())
    return Reply::error(422, problem);
  try {
    c.cx->store()->addConsultation(seq, day, entry.TEXT);
  } catch (const RecordsError &e) {
    return Reply::error(422, e.message());
  }
  return Reply{201, "application/json", json(historyArray(c.cx->store()->history(seq))), {}, true};
}

// The chart of a request not saved (the add page's preview): nothing personal in an address.
WebServer::Reply WebServer::apiPreview(const Call &c) {
  const BodyRecord b = recordOfBody(c);
  if (b.refused) return *b.refused;
  const Tpalja chart = makePalja(validateRequest(b.request, *b.sky));
  const std::string json =
      chartJson(b.request, chart, *b.sky, {}, otherSkyOf(*c.cx, chart),
                uncertaintyOf(c.query, c.cx->settings), readingsOf(c.query, c.cx->settings),
                QDate::currentDate().year());
  return Reply{200, "application/json", QByteArray::fromStdString(json), {}};
}

// The program's one setting of each, for the pages to start from.
WebServer::Reply WebServer::apiSettings(const Call &c) {
  const Settings &s = c.cx->settings;
  const QJsonObject out{{"sky", qs(skyName(s.kind))},
                        {"basis", qs(timeBasisName(s.basis))},
                        {"uncertainty", s.uncertainty}};
  return Reply{200, "application/json", json(out), {}};
}

// A month of the 만세력 under the program's sky (or `sky`): each day's lunar date and pillars of
// 12:00, and the terms of the month with their moments.
WebServer::Reply WebServer::apiCalendar(const Call &c) {
  bool okY = false, okM = false;
  const int year = c.query.queryItemValue("year").toInt(&okY);
  const int month = c.query.queryItemValue("month").toInt(&okM);
  if (!okY || !okM || month < 1 || month > 12 || year < 1 || year > 9999)
    return Reply::error(422, QStringLiteral("연도와 월이 필요합니다."));
  const Sky *sky = skyOf(*c.cx, runChoiceValue(c.query, RunChoice::Sky),
                         runChoiceValue(c.query, RunChoice::Lunar));
  if (!sky) {
    QStringList rules;
    for (const RunChoiceInfo &r : kRunChoices) rules << runChoiceRule(r.choice);
    return Reply::error(422, rules.join(QStringLiteral(", ")) + QStringLiteral("입니다."));
  }
  try {
    const MonthPage page = buildMonthPage(*sky, year, static_cast<uint16_t>(month));
    QJsonArray days;
    for (int i = 0; i < page.dayCount; ++i) {
      const MonthPageDay &d = page.days[static_cast<size_t>(i)];
      const QString pillar = qs(arrGanji(d.pillars.dayGanji));
      days.append(
          QJsonObject{{"day", d.date.day},
                      {"weekday", d.weekday},
                      {"lunar", QStringLiteral("%1.%2%3")
                                    .arg(d.lunar.month)
                                    .arg(d.lunar.day)
                                    .arg(d.lunar.leap ? "(윤)" : "")},
                      {"pillar", pillar},
                      {"stemElement", qs(getOhang(arrGanji(d.pillars.dayGanji).substr(0, 3)))},
                      {"branchElement", qs(getOhang(arrGanji(d.pillars.dayGanji).substr(3)))}});
    }
    QJsonArray terms;
    for (int i = 0; i < page.termCount; ++i) {
      const JeolgiMoment &t = page.terms[static_cast<size_t>(i)];
      terms.append(QJsonObject{{"name", qs(kJeolgiNames[static_cast<size_t>(t.index % 24)])},
                               {"moment", qs(formatMoment(t.moment))}});
    }
    const QJsonObject out{{"year", year},
                          {"month", month},
                          {"sky", qs(skyName(page.sky))},
                          {"monthPillar", qs(arrGanji(page.days[0].pillars.monthGanji))},
                          {"yearPillar", qs(arrGanji(page.days[0].pillars.yearGanji))},
                          {"days", days},
                          {"terms", terms}};
    return Reply{200, "application/json", json(out), {}};
  } catch (const std::exception &e) {
    return Reply::error(422, QString::fromUtf8(e.what()));
  }
}

// 궁합 of two saved charts: seq and with.
WebServer::Reply WebServer::apiMatch(const Call &c) {
  if (!c.cx->store()) return Reply::unavailable();
  bool okA = false, okB = false;
  const qint64 a = c.query.queryItemValue("seq").toLongLong(&okA);
  const qint64 b = c.query.queryItemValue("with").toLongLong(&okB);
  if (!okA || !okB) return Reply::error(422, QStringLiteral("두 명식의 SEQ가 필요합니다."));
  const std::optional<RecordRow> ra = c.cx->store()->record(a), rb = c.cx->store()->record(b);
  if (!ra || !rb) return Reply::error(404, QStringLiteral("없는 명식입니다."));
  try {
    const Sky &sky = *skyOf(*c.cx, QString());
    const ValidRequest va = validateRequest(requestOfRecord(*ra), sky);
    const ValidRequest vb = validateRequest(requestOfRecord(*rb), sky);
    const Tpalja ca = makePalja(va), cb = makePalja(vb);
    const ReadingOptions options = readingsOf(c.query, c.cx->settings);
    const MatchReading m = matchOf(ca, cb, options);
    const MatchSummary s = summarizeMatch(ca, cb, m, QDate::currentDate().year(), options);
    const std::string json = matchJson(va.request(), ca, vb.request(), cb, m, s);
    return Reply{200, "application/json", QByteArray::fromStdString(json), {}};
  } catch (const RequestError &e) {
    return Reply::error(422, QString::fromStdString(e.shown()));
  }
}

// The chart the query names (a saved one by seq, or a request) as JSON, and as the text report.
WebServer::Reply WebServer::apiChart(const Call &c) {
  return chartOrReport(c, false);
}

WebServer::Reply WebServer::apiReport(const Call &c) {
  return chartOrReport(c, true);
}

WebServer::Reply WebServer::chartOrReport(const Call &c, bool asReport) {
  try {
    ChartRequest r;
    const Tpalja chart = chartOf(c, r);
    const int decade = selection(c.query, "decade");
    const int year = decade >= 0 ? selection(c.query, "year") : -1;
    const ReadingOptions readings = readingsOf(c.query, c.cx->settings);
    const SelectedLuck luck = selectLuck(chart, {decade, year}, readings.luckStart);
    if (asReport) {
      std::string text;
      // format=summary: the readable summary (the phone's 텍스트); else the compact report.
      if (c.query.queryItemValue("format") == QLatin1String("summary"))
        appendSummary(text, r, chart, luck, readings, QDate::currentDate().year());
      else
        appendReport(text, chart, luck);
      return Reply{200, "text/plain; charset=utf-8", QByteArray::fromStdString(text), {}};
    }
    const std::string json =
        chartJson(r, chart, skyOfChart(*c.cx, chart), luck, otherSkyOf(*c.cx, chart),
                  uncertaintyOf(c.query, c.cx->settings), readings, QDate::currentDate().year());
    return Reply{200, "application/json", QByteArray::fromStdString(json), {}};
  } catch (const RequestError &e) {
    return Reply::error(422, QString::fromStdString(e.shown()));
  }
}

} // namespace daon
