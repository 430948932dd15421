// The web server's door: a TCP server that looks at each request head before Qt's HTTP server
// sees it, so that the limits hold without buffering what they refuse.
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpServer>
#include <optional>

class QTcpSocket;

namespace daon {

// When a cap on connections is reached, a connection is closed to admit the new one (of that
// address, for the address's cap): the longest idle of those that have not proved the key, else
// the longest idle of the paired ones that has been idle longer than the keep-alive time; when
// there is none, the new connection is refused (503). Idle sockets cannot lock a paired phone
// out, and a phone's kept-alive connection is not taken from it while it uses it.
struct WebLimits {
  int maxConnections = 256;      // in all (a phone's browser opens several)
  int maxPerAddress = 16;        // from one peer address
  qint64 maxBody = 64 * 1024;    // a larger body gets 413 before it is read
  qint64 maxHead = 16 * 1024;    // request line and headers
  int headTimeoutMs = 10 * 1000; // a request head must be complete by then
  int idleTimeoutMs = 60 * 1000; // a kept-alive connection with nothing to do is closed
};

// What a server speaks TLS with, from a PEM certificate (with any chain after it) and its EC or
// RSA key: TLS 1.2 or later, asking the client for no certificate. Nothing when either cannot be
// read. The web pages and the phone link use the same.
std::optional<QSslConfiguration> serverTls(const QByteArray &certificatePem,
                                           const QByteArray &keyPem);

class HttpGate : public QTcpServer {
  Q_OBJECT
public:
  explicit HttpGate(WebLimits limits, QObject *parent = nullptr);
  int connectionCount() const { return static_cast<int>(live_.size()); }
  // The connection proved the key: it goes only after the keep-alive time idle.
  void markPaired(QTcpSocket *socket);
  // Every connection speaks TLS with this configuration (its certificate and key).
  void setTls(const QSslConfiguration &tls) { tls_ = tls; }
  bool tls() const { return tls_.has_value(); }
  const WebLimits &limits() const { return limits_; }
  // Plain HTTP for this computer only: a connection from another address is answered with a
  // redirect to the HTTPS port at the same address (308, nothing of its request read) and closed.
  void setLoopbackOnly(quint16 httpsPort) { httpsPort_ = httpsPort; }
  // Whether plain HTTP may be spoken with a peer: one on this computer (127.0.0.0/8, ::1, and
  // those written as IPv4 in IPv6).
  static bool plainAllowed(const QHostAddress &peer);

protected:
  void incomingConnection(qintptr handle) override;

private:
  struct Live {
    QString address;
    quint64 lastActivity = 0; // order of the last byte in or out
    qint64 lastMs = 0;        // and its time
    bool paired = false;
  };
  void inspect(QTcpSocket *socket);
  void refuse(QTcpSocket *socket, int status, const char *reason);
  bool admit(const QString &address);
  // Gives the memory of unsent answers back to the system once such connections have gone.
  void trimSoon();
  bool trimPending_ = false;
  void touch(QTcpSocket *socket);

  WebLimits limits_;
  std::optional<QSslConfiguration> tls_;
  std::optional<quint16> httpsPort_;
  QHash<QTcpSocket *, Live> live_;
  quint64 clock_ = 0; // orders the connections' last activity
};

} // namespace daon
