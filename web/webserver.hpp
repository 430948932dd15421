// 다온 in a phone's browser: the saved list, charts drawn as the chart window draws them, and an
// add form, served over HTTPS on the LAN (plain HTTP on this computer) to a browser paired by the
// key (see docs/web.md). It reads requests on the Qt event loop of the thread that owns the data
// module, like the phone link, and answers the records and the charts on workers of its own.
#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QThreadPool>
#include <QUrl>
#include <QUrlQuery>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "calendar/precise_sky.hpp"
#include "files/skychoice.hpp"
#include "ganji/boundaries.hpp"
#include "ganji/request.hpp"
#include "places/places.hpp"
#include "records/pairingkey.hpp"
#include "web/gate.hpp"

namespace daon {

class RecordStore;
class StaleRecordError;
struct ChartNotes;

class WebServer : public QAbstractHttpServer {
  Q_OBJECT
public:
  static constexpr quint16 kDefaultPort = 6030;

  // dm may be null (no database): the list answers with the reason. `key` is shared with the
  // phone link and must outlive the server.
  WebServer(RecordStore *dm, PairingKey &key, WebLimits limits = {}, QObject *parent = nullptr);
  ~WebServer() override;

  // Listens on the address (every IPv4 interface by default); false (see errorString) when the
  // port is taken. Port 0 picks a free one.
  bool start(quint16 port = kDefaultPort, const QHostAddress &address = QHostAddress::AnyIPv4);
  quint16 port() const;
  // Serves HTTPS as well, on its own port, with the certificate (PEM) and its key; plain HTTP
  // then answers this computer only (the others are sent to the HTTPS port). False (see
  // errorString) when the port is taken or the certificate cannot be used.
  bool startTls(quint16 port, const QHostAddress &address, const QByteArray &certificatePem,
                const QByteArray &keyPem, const QString &fingerprint);
  quint16 tlsPort() const; // 0 without HTTPS
  // The SHA-256 fingerprint of the certificate served (empty without HTTPS).
  QString fingerprint() const { return fingerprint_; }
  QString errorString() const { return error_; }
  PairingKey &key() { return key_; }
  // The addresses of the last requests (path and query), oldest first: what a browser asked for.
  const std::deque<QString> &requestLog() const { return requestLog_; }
  void requestLogClear() { requestLog_.clear(); }
  // The sky a chart is drawn and a record validated under when the request names none (the
  // program's one choice); the mean sky when none is set. It must outlive the server.
  void setSky(SkyChoice *sky) { sky_ = sky; }
  // The places of birth the add page completes from (GET /api/places?q=…).
  void setPlaces(std::function<const PlaceIndex &()> places) { places_ = std::move(places); }
  // The address a phone opens, with the key: https://ADDRESS:PORT/?key=KEY with HTTPS (plain
  // http for an address of this computer, or without HTTPS).
  QString pairingUrl(const QString &address) const;
  // How long a write's answer is kept for a resend with the same Idempotency-Key, and how many.
  static constexpr qint64 kIdempotencyMs = 24 * 60 * 60 * 1000;
  static constexpr size_t kIdempotencyKept = 10000;
  // Rows in a page of the list when `limit` is not given, and at most.
  static constexpr qint64 kDefaultPage = 100;
  static constexpr qint64 kMaxPage = 1000;

signals:
  // A record was added or deleted.
  void recordsChanged();

protected:
  bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
  void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
  struct Reply;
  // What a handler charts and reads under: the records (its thread's connection), the skies (its
  // thread's: a sky's cache is not shared between threads) and the program's choices as they
  // stood when the request came.
  struct Settings {
    SkyKind kind = SkyKind::Mean;
    std::optional<LunarMonths> months;
    int uncertainty = kDefaultUncertainty;
    ReadingOptions readings;
    TimeBasis basis = TimeBasis::Standard;
    QString printOffice, printContact; // the 감명지's header (설정 → 인쇄)
  };
  struct Context {
    std::function<RecordStore *()> records; // opens the connection when first asked
    Skies &skies;
    Settings settings;
    RecordStore *store() const { return records(); } // null without a database
  };
  // A request as a route's handler gets it: its own copy of what it needs, so that it can be
  // answered on a worker thread after the connection has read on. `arg` is what the route's
  // trailing `<…>` took of the path.
  struct Call {
    QHttpServerRequest::Method method;
    QUrl url;
    QUrlQuery query;
    QString arg;
    QByteArray body;
    QByteArray ifMatch, ifNoneMatch;
    Context *cx = nullptr; // set where it runs
  };
  // Where a route runs: on the thread that accepts and reads requests (what takes no time: the
  // built-in pages, the settings), or on a worker of the pool (the records, the charts, the
  // pictures).
  enum class Runs { Here, Worker };
  // One entry of the route table: a method, a path (a trailing `<name>` takes the rest of the
  // path, empty or not; one inside it, a single part) and its handler.
  struct Route {
    QHttpServerRequest::Method method;
    QString pattern;
    std::function<Reply(const Call &)> handle;
    Runs runs = Runs::Worker;
    bool changes = false; // adds, edits or deletes: done once for an Idempotency-Key
    // Whether this call is bulk work (the whole list unpaged, a picture): run on a worker of its
    // own, so that a queue of those never holds up a phone's page, search or chart.
    bool (*bulk)(const Call &) = nullptr;
    // What `<…>` took when the route answers this request.
    std::optional<QString> match(QHttpServerRequest::Method m, const QString &path) const;
  };
  // The key first (pairing, session, Bearer, origin), then the first route that matches: the
  // answer, or the route to run with what its `<…>` took.
  struct Routed;
  Routed dispatch(const QHttpServerRequest &request);
  void addRoutes();
  using Picture = Reply (*)(const ChartRequest &, const Tpalja &, const SelectedLuck &,
                            const ChartNotes &, const ReadingOptions &);
  static Reply pictureOf(const Call &c, Picture draw);
  Reply apiPlaces(const Call &c);
  static Reply apiRecords(const Call &c);
  static Reply apiAddRecord(const Call &c);
  static Reply apiRecord(const Call &c);
  static Reply apiEditRecord(const Call &c);
  static Reply apiDeleteRecord(const Call &c);
  static Reply apiHistory(const Call &c);
  static Reply apiAddConsultation(const Call &c);
  static Reply apiPreview(const Call &c);
  static Reply apiSettings(const Call &c);
  static Reply apiCalendar(const Call &c);
  static Reply apiMatch(const Call &c);
  static Reply apiChart(const Call &c);
  static Reply apiReport(const Call &c);
  static Reply apiSheet(const Call &c);
  static Reply chartOrReport(const Call &c, bool asReport);
  static Reply stale(const StaleRecordError &e);
  // Answers on the worker pool, then writes the answer on this thread in the connection's order.
  void runOnWorker(const Route &route, Call call, std::function<void(Reply)> done);
  // The answers of a connection go out in the order of its requests.
  quint64 reserve(QTcpSocket *socket);
  void deliver(QTcpSocket *socket, quint64 ticket, QByteArray bytes, bool closing);
  QByteArray response(bool closing, const Reply &reply) const;
  Settings settings() const;
  static Tpalja chartOf(const Call &c, ChartRequest &request);
  static struct BodyRecord recordOfBody(const Call &c);
  friend struct BodyRecord;

  std::vector<Route> routes_;
  RecordStore *dm_;
  QString dataDir_; // the records' folder, for the workers' connections
  PairingKey &key_;
  QByteArray renewedSession_; // the request being answered renewed this session
  std::deque<QString> requestLog_;
  HttpGate *gate_ = nullptr;
  HttpGate *tlsGate_ = nullptr;
  QString fingerprint_;
  bool servingTls_ = false; // the request being answered came over TLS
  QString error_;
  Skies skies_;
  SkyChoice *sky_ = nullptr;
  std::function<const PlaceIndex &()> places_;
  // The answers of each connection not yet written, in the order of its requests.
  struct Outgoing {
    quint64 next = 0;                                     // the ticket of the next request
    quint64 written = 0;                                  // the answers written
    std::map<quint64, std::pair<QByteArray, bool>> ready; // waiting for an earlier one
  };
  std::unordered_map<QTcpSocket *, Outgoing> outgoing_;
  // The answers of the writes that carried an Idempotency-Key (see docs/web.md): a resend gets
  // the first answer. Bounded in count and age; a resend while the first is under way waits
  // for it.
  struct Remembered {
    qint64 at = 0;
    std::shared_ptr<const Reply> reply; // null while the first is under way
    std::vector<std::function<void(const Reply &)>> waiting;
  };
  std::unordered_map<QByteArray, Remembered> remembered_;
  std::deque<std::pair<QByteArray, qint64>> rememberedOrder_;
  void forgetOld(qint64 now);
  // The workers: each keeps a connection to the records and skies of its own.
  std::unique_ptr<QThreadPool> pool_, bulkPool_;
  // The sky a page asks for by name ("mean", "precise"; empty: the program's) with the lunar
  // months it asks for ("table", "official"; empty: the program's choice); nothing for another
  // name.
  static const Sky *skyOf(const Context &cx, const QString &name, const QString &lunar = {});
  // The sky a chart is compared with: the one it does not follow.
  static const Sky *otherSkyOf(const Context &cx, const Tpalja &chart);
  // The sky a chart was read under, for the searches around its birth.
  static const Sky &skyOfChart(const Context &cx, const Tpalja &chart);
};

} // namespace daon
