#include "cli/serve_cmd.hpp"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "cli/named_options.hpp"
#include "cli/qtapp.hpp"
#include "link/phonelink.hpp"
#include "records/recordstore.hpp"
#include "service/service.hpp"
#include "web/webserver.hpp"

namespace daon {

const char *const kServeUsage =
    "daon serve [--port 6029] [--http-port 6030] [--https-port 6031] [--link-tls-port 6032]\n"
    "           [--cert FILE --cert-key FILE] [--listen ADDRESS] [--hide-key] [--data-dir DIR]";
const char *const kServeHelp =
    "Runs the phone link and the web pages without windows until interrupted: a phone fetches\n"
    "the records or pushes rows to merge over TCP, and any phone's browser opens the saved list\n"
    "and charts, on every IPv4 interface (--listen 127.0.0.1: this computer only). The pages are\n"
    "served over HTTPS (--https-port, by default the port after --http-port) with the office's\n"
    "certificate and key (--cert, --cert-key: PEM files), else with one made at the first start\n"
    "and kept in the data folder; plain http answers this computer only. Prints\n"
    "\"web: https://ADDRESS:PORT/?key=KEY\" (http for --listen 127.0.0.1), the address to open\n"
    "once (or scan as a QR code from the desktop program), and \"certificate: SHA-256 XX:…\", the\n"
    "fingerprint the phone may check; --hide-key prints \"key=…\" in the key's place, for a log\n"
    "that others read (`daon key` shows the key). Port 0 picks a free port. The phone link speaks\n"
    "TLS on --link-tls-port with the same certificate; its plain port then answers this computer\n"
    "only. SIGINT or SIGTERM stops it cleanly: the write under way finishes, the changes since\n"
    "the last backup go into a new one (see `daon backup`) and it exits 0. The Debian package\n"
    "runs it as the service daon.service (user daon, data in /var/lib/daon; `systemctl enable\n"
    "--now daon`). See docs/phone-link.md, docs/web.md and docs/office.md.";

namespace {

using cli::Args;
using cli::Context;
using cli::NamedValues;
using cli::parseInt;
using cli::UsageError;

const cli::OptionTable<NamedValues> kServeOptions = {
    {"--port", "6029", "", "", NamedValues::store},
    {"--http-port", "6030", "", "", NamedValues::store},
    {"--https-port", "6031", "", "", NamedValues::store},
    {"--link-tls-port", "6032", "", "", NamedValues::store},
    {"--cert", "FILE", "", "", NamedValues::store},
    {"--cert-key", "FILE", "", "", NamedValues::store},
    {"--listen", "ADDRESS", "", "", NamedValues::store},
    {"--hide-key", "", "", "", NamedValues::store}};

// SIGINT and SIGTERM end the event loop through a socket pair, the one safe way out of a
// signal handler.
int gSignalFd[2] = {-1, -1};
void onSignal(int) {
  const char c = 1;
  [[maybe_unused]] const auto n = ::write(gSignalFd[0], &c, 1);
}

// The address a phone opens: the one listened on, or this computer's first LAN address.
QString shownAddress(const QHostAddress &listen) {
  if (listen != QHostAddress(QHostAddress::AnyIPv4)) return listen.toString();
  for (const QHostAddress &a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
  return QStringLiteral("127.0.0.1");
}

} // namespace

int cmdServe(Args args, Context &ctx) {
  NamedValues o;
  const cli::Parsed p = cli::parseNamed(kServeOptions, args, o);
  if (!p.positional.empty()) throw UsageError("serve takes options only");
  const auto port = static_cast<quint16>(parseInt(o.get("--port", "6029"), "--port", 0, 65535));
  const auto httpPort =
      static_cast<quint16>(parseInt(o.get("--http-port", "6030"), "--http-port", 0, 65535));
  QHostAddress address(QHostAddress::AnyIPv4);
  if (p.has("--listen") && !address.setAddress(QString::fromStdString(o.get("--listen"))))
    throw UsageError("--listen needs an IP address");
  cli::GuiApp gui; // the web pages draw charts, which needs fonts
  QCoreApplication &app = gui.app();
  // The same service the windows use: the store, the sky of daon.ini, the key and the servers.
  Service service(resolveDataDir(QString::fromStdString(ctx.dataDir)));
  if (!service.store()) throw RecordsError(service.storeError());
  ServerConfig config{port, p.has("--listen") ? address.toString() : QString(), httpPort};
  if (p.has("--https-port"))
    config.httpsPort =
        static_cast<quint16>(parseInt(o.get("--https-port"), "--https-port", 0, 65535));
  if (p.has("--cert") != p.has("--cert-key")) throw UsageError("--cert and --cert-key go together");
  if (p.has("--link-tls-port"))
    config.linkTlsPort =
        static_cast<quint16>(parseInt(o.get("--link-tls-port"), "--link-tls-port", 0, 65535));
  if (p.has("--cert")) {
    config.certificateFile = QString::fromStdString(o.get("--cert"));
    config.keyFile = QString::fromStdString(o.get("--cert-key"));
  }
  if (!service.startLink(config)) {
    ctx.err << service.linkError().toStdString() << '\n';
    return 1;
  }
  if (!service.startWeb(config)) {
    ctx.err << service.webError().toStdString() << '\n';
    return 1;
  }
  // A backup made by itself that fails is said in the log (the older backups stay).
  QObject::connect(&service, &Service::backupFailed, &app,
                   [&ctx](const QString &why) { ctx.err << why.toStdString() << std::endl; });
  const PhoneLinkServer &server = *service.link();
  const WebServer &web = *service.web();
  const RecordStore &dm = *service.store();
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalFd) != 0) {
    ctx.err << "daon: serve: cannot set up signal handling\n";
    return 1;
  }
  QSocketNotifier notifier(gSignalFd[1], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
    char c;
    [[maybe_unused]] const auto n = ::read(gSignalFd[1], &c, 1);
    app.quit();
  });
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  ctx.out << "phone link listening on port " << server.port()
          << " (data: " << dm.databasePath().toStdString() << ")" << std::endl;
  QString pairing = web.pairingUrl(shownAddress(address));
  if (p.has("--hide-key")) pairing = pairing.section(QStringLiteral("key="), 0, 0) + "key=…";
  ctx.out << "web: " << pairing.toStdString() << std::endl;
  ctx.out << "certificate: SHA-256 " << web.fingerprint().toStdString() << " (https port "
          << web.tlsPort() << ", phone link TLS port " << server.tlsPort() << ")" << std::endl;
  app.exec();
  service.stopServers();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  ::close(gSignalFd[0]);
  ::close(gSignalFd[1]);
  ctx.out << "phone link stopped" << std::endl;
  return 0;
}

} // namespace daon
