// The web server's door: a TCP server that looks at each request head before Qt's HTTP server
// sees it, so that the limits hold without buffering what they refuse.
#pragma once

#include <QHash>
#include <QTcpServer>

class QTcpSocket;

namespace daon {

// When a cap on connections is reached, the longest idle connection (of that address, for the
// address's cap) is closed to admit the new one: idle sockets cannot lock a real browser out.
struct WebLimits {
  int maxConnections = 64;       // in all
  int maxPerAddress = 16;        // from one peer address
  qint64 maxBody = 64 * 1024;    // a larger body gets 413 before it is read
  qint64 maxHead = 16 * 1024;    // request line and headers
  int headTimeoutMs = 10 * 1000; // a request head must be complete by then
  int idleTimeoutMs = 60 * 1000; // a kept-alive connection with nothing to do is closed
};

class HttpGate : public QTcpServer {
  Q_OBJECT
public:
  explicit HttpGate(WebLimits limits, QObject *parent = nullptr);
  int connectionCount() const { return static_cast<int>(live_.size()); }

protected:
  void incomingConnection(qintptr handle) override;

private:
  struct Live {
    QString address;
    quint64 lastActivity = 0;
  };
  void inspect(QTcpSocket *socket);
  void refuse(QTcpSocket *socket, int status, const char *reason);
  void admit(const QString &address);
  void touch(QTcpSocket *socket);

  WebLimits limits_;
  QHash<QTcpSocket *, Live> live_;
  quint64 clock_ = 0; // orders the connections' last activity
};

} // namespace daon
