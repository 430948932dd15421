// 다온 in a phone's browser: the saved list, charts drawn as the chart window draws them, and an
// add form, served over HTTP on the LAN to a browser paired by the key (see docs/web.md). It runs
// on the Qt event loop of the thread that owns the data module, like the phone link.
#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QUrlQuery>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "calendar/precise_sky.hpp"
#include "files/skychoice.hpp"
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
  // The address a phone opens, with the key: http://ADDRESS:PORT/?key=KEY
  QString pairingUrl(const QString &address) const;

signals:
  // A record was added or deleted.
  void recordsChanged();

protected:
  bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
  void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
  struct Reply;
  // A request as a route's handler gets it; `arg` is what the route's trailing `<…>` took of the
  // path.
  struct Call {
    const QHttpServerRequest &request;
    const QUrlQuery &query;
    QString arg;
  };
  // One entry of the route table: a method, a path (a trailing `<name>` takes the rest of the
  // path, empty or not; one inside it, a single part) and its handler.
  struct Route {
    QHttpServerRequest::Method method;
    QString pattern;
    std::function<Reply(const Call &)> handle;
    // What `<…>` took when the route answers this request.
    std::optional<QString> match(QHttpServerRequest::Method m, const QString &path) const;
  };
  // The key first (pairing, session, Bearer, origin), then the first route that matches.
  Reply dispatch(const QHttpServerRequest &request);
  void addRoutes();
  using Picture = Reply (*)(const ChartRequest &, const Tpalja &, const SelectedLuck &,
                            const ChartNotes &, const ReadingOptions &);
  Reply pictureOf(const Call &c, Picture draw);
  Reply apiPlaces(const Call &c);
  Reply apiRecords(const Call &c);
  Reply apiAddRecord(const Call &c);
  Reply apiRecord(const Call &c);
  Reply apiEditRecord(const Call &c);
  Reply apiDeleteRecord(const Call &c);
  Reply apiHistory(const Call &c);
  Reply apiAddConsultation(const Call &c);
  Reply apiPreview(const Call &c);
  Reply apiSettings(const Call &c);
  Reply apiCalendar(const Call &c);
  Reply apiMatch(const Call &c);
  Reply apiChart(const Call &c);
  Reply apiReport(const Call &c);
  Reply apiSheet(const Call &c);
  Reply chartOrReport(const Call &c, bool asReport);
  static Reply stale(const StaleRecordError &e);
  void send(const QHttpServerRequest &request, QTcpSocket *socket, const Reply &reply);
  Tpalja chartOf(const QUrlQuery &query, ChartRequest &request);

  std::vector<Route> routes_;
  RecordStore *dm_;
  friend struct BodyRecord;
  struct BodyRecord recordOfBody(const QHttpServerRequest &request);
  PairingKey &key_;
  QByteArray renewedSession_; // the request being answered renewed this session
  std::deque<QString> requestLog_;
  HttpGate *gate_ = nullptr;
  QString error_;
  Skies skies_;
  SkyChoice *sky_ = nullptr;
  std::function<const PlaceIndex &()> places_;
  // The sky a page asks for by name ("mean", "precise"; empty: the program's) with the lunar
  // months it asks for ("table", "official"; empty: the program's choice); nothing for another
  // name.
  const Sky *skyOf(const QString &name, const QString &lunar = {});
  // The sky a chart is compared with: the one it does not follow.
  const Sky *otherSkyOf(const Tpalja &chart);
  // The sky a chart was read under, for the searches around its birth.
  const Sky &skyOfChart(const Tpalja &chart);
};

} // namespace daon
