// The web pages' server time and 50 phones at once, over loopback. Prints figures.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "ganji/request.hpp"
#include "records/pairingkey.hpp"
#include "records/recordstore.hpp"
#include "tests/http_client.hpp"
#include "tests/serving.hpp"
#include "web/webserver.hpp"

using namespace daon;

namespace {

// Sends one request on a connection of its own; the status of the answer, 0 when none came.
int fetch(quint16 port, const QByteArray &path, const QByteArray &auth) {
  return httpRequest(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth + "\r\n")
      .status;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QGuiApplication::setQuitOnLastWindowClosed(false);
  QTemporaryDir dir;
  RecordStore dm(dir.path());
  for (int i = 0; i < 200; ++i) {
    ChartRequest r;
    r.Name = "이름" + std::to_string(i);
    r.Birth = "199001011200";
    dm.insertRequest(r);
  }
  PairingKey key(dir.path());
  // The 50 phones below stand for 50 phones, which would come from 50 addresses.
  WebLimits limits;
  limits.maxPerAddress = limits.maxConnections;
  WebServer server(&dm, key, limits);
  server.start(0, QHostAddress::LocalHost);
  const quint16 port = server.port();
  const QByteArray auth = "Authorization: Bearer " + server.key().key().toLatin1() + "\r\n";
  const QByteArray query = "birth=199001011200&sex=1&region=1&decade=3&year=5";
  // One client, one connection kept for all its requests: the figures are the server's time.
  for (const QByteArray &path : {QByteArray("/chart"), "/api/chart?" + query, "/chart.svg?" + query,
                                 "/api/report?" + query, QByteArray("/api/records")}) {
    std::vector<double> ms;
    int reconnects = 0;
    whileServing([&] {
      HttpConnection client(port);
      const QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth + "\r\n";
      client.request(request); // the connection is made before the clock starts
      for (int i = 0; i < 40; ++i) {
        QElapsedTimer t;
        t.start();
        const int status = client.request(request).status;
        ms.push_back(t.nsecsElapsed() / 1e6);
        if (status != 200) std::printf("  %s answered %d\n", path.constData(), status);
      }
      reconnects = client.reconnects();
    });
    std::sort(ms.begin(), ms.end());
    std::printf("%-70s median %.1f ms, worst %.1f ms (request to last byte%s)\n", path.constData(),
                ms[ms.size() / 2], ms.back(),
                reconnects ? ", the server closed the connection" : "");
  }
  std::atomic<int> served{0};
  QElapsedTimer t;
  t.start();
  whileServing([&] {
    std::vector<std::thread> phones;
    for (int i = 0; i < 50; ++i)
      phones.emplace_back([&, i] {
        const QByteArray path = i % 2 ? "/chart.svg?" + query : QByteArray("/api/records");
        if (fetch(port, path, auth) == 200) ++served;
      });
    for (auto &p : phones) p.join();
  });
  std::printf("50 phones at once (records or chart SVG): %d served in %.0f ms\n", served.load(),
              t.nsecsElapsed() / 1e6);
  return 0;
}
