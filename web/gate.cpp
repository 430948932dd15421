#include "web/gate.hpp"

#include <QDateTime>
#include <QMetaObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace daon {
namespace {

constexpr const char *kBudget = "daon-budget"; // bytes a request may still send

} // namespace

HttpGate::HttpGate(WebLimits limits, QObject *parent) : QTcpServer(parent), limits_(limits) {
  // Fifty phones that open their connections at once are queued by the kernel, not dropped (a
  // dropped one tries again only after a second, then three).
  setListenBacklogSize(1024);
}

// The same security headers as every reply of the pages (see WebServer::send).
void HttpGate::refuse(QTcpSocket *socket, int status, const char *reason) {
  const QByteArray body = QByteArray(reason) + "\n";
  socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + reason +
                "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                QByteArray::number(body.size()) +
                "\r\nContent-Security-Policy: default-src 'self'"
                "\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer"
                "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" +
                body);
  socket->disconnectFromHost();
}

std::optional<QSslConfiguration> serverTls(const QByteArray &certificatePem,
                                           const QByteArray &keyPem) {
  const QList<QSslCertificate> chain = QSslCertificate::fromData(certificatePem, QSsl::Pem);
  QSslKey key(keyPem, QSsl::Ec, QSsl::Pem);
  if (key.isNull()) key = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem);
  if (chain.isEmpty() || key.isNull()) return std::nullopt;
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificateChain(chain);
  tls.setPrivateKey(key);
  tls.setPeerVerifyMode(QSslSocket::VerifyNone); // browsers and phones bring no certificate
  tls.setProtocol(QSsl::TlsV1_2OrLater);
  return tls;
}

void HttpGate::touch(QTcpSocket *socket) {
  if (auto it = live_.find(socket); it != live_.end()) {
    it->lastActivity = ++clock_;
    it->lastMs = QDateTime::currentMSecsSinceEpoch();
  }
}

void HttpGate::markPaired(QTcpSocket *socket) {
  if (auto it = live_.find(socket); it != live_.end()) it->paired = true;
}

void HttpGate::trimSoon() {
  if (trimPending_) return;
  trimPending_ = true;
  // After the sockets have been deleted (deleteLater), once for many.
  QTimer::singleShot(1000, this, [this] {
    trimPending_ = false;
#ifdef __GLIBC__
    malloc_trim(0);
#endif
  });
}

// Makes room for one more connection from `address`; false when none may go.
bool HttpGate::admit(const QString &address) {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // 1 a victim was closed, 0 no cap is reached, -1 a cap is reached and no connection may go.
  auto evict = [this, now](const QString *from) {
    QTcpSocket *victim = nullptr;
    quint64 oldest = 0;
    bool victimPaired = true;
    int count = 0;
    for (auto it = live_.cbegin(); it != live_.cend(); ++it) {
      if (from && it->address != *from) continue;
      ++count;
      if (it->paired && now - it->lastMs <= limits_.idleTimeoutMs) continue; // in use
      // Those without the key first; of the same kind, the longest idle.
      if (!victim || (victimPaired && !it->paired) ||
          (victimPaired == it->paired && it->lastActivity < oldest)) {
        victim = it.key();
        oldest = it->lastActivity;
        victimPaired = it->paired;
      }
    }
    const int cap = from ? limits_.maxPerAddress : limits_.maxConnections;
    if (count < cap) return 0;
    if (!victim) return -1;
    live_.remove(victim); // counted out now; the socket goes on the event loop
    victim->abort();
    trimSoon();
    return 1;
  };
  int r;
  while ((r = evict(&address)) == 1) {
  }
  if (r < 0) return false;
  while ((r = evict(nullptr)) == 1) {
  }
  return r == 0;
}

bool HttpGate::plainAllowed(const QHostAddress &peer) {
  bool mapped = false;
  const quint32 v4 = peer.toIPv4Address(&mapped);
  if (mapped) return (v4 >> 24) == 127;
  return peer.isLoopback();
}

void HttpGate::incomingConnection(qintptr handle) {
  QTcpSocket *socket = nullptr;
  if (tls_) {
    auto *secure = new QSslSocket(this);
    secure->setSslConfiguration(*tls_);
    socket = secure;
  } else {
    socket = new QTcpSocket(this);
  }
  if (!socket->setSocketDescriptor(handle)) {
    socket->deleteLater();
    return;
  }
  if (!tls_ && httpsPort_ && !plainAllowed(socket->peerAddress())) {
    // Names, births and the key never travel in plain text beyond this computer.
    QHostAddress local = socket->localAddress();
    bool mapped = false;
    if (const quint32 v4 = local.toIPv4Address(&mapped); mapped) local = QHostAddress(v4);
    const QByteArray host = local.protocol() == QAbstractSocket::IPv6Protocol
                                ? "[" + local.toString().toLatin1() + "]"
                                : local.toString().toLatin1();
    const QByteArray body = "이 주소는 암호화된 https로만 열 수 있습니다.\n";
    socket->write("HTTP/1.1 308 Permanent Redirect\r\nLocation: https://" + host + ":" +
                  QByteArray::number(*httpsPort_) +
                  "/\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(body.size()) +
                  "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    return;
  }
  if (tls_) static_cast<QSslSocket *>(socket)->startServerEncryption();
  // An answer goes out as its head and its body: without this the second part waits for the
  // client's delayed acknowledgement of the first (40 ms on Linux).
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  const QString address = socket->peerAddress().toString();
  if (limits_.maxConnections < 1 || limits_.maxPerAddress < 1) {
    refuse(socket, 503, "Service Unavailable");
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    return;
  }
  if (!admit(address)) {
    refuse(socket, 503, "Service Unavailable");
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    return;
  }
  // Qt reads no further ahead than this: a fast sender waits in the kernel, not in memory.
  socket->setReadBufferSize(limits_.maxHead + limits_.maxBody + 1);
  live_.insert(socket, Live{address, ++clock_, QDateTime::currentMSecsSinceEpoch(), false});
  connect(socket, &QObject::destroyed, this, [this, socket] { live_.remove(socket); });
  // An answer the client never read is freed with its socket: the memory goes back to the
  // system, not only to the allocator.
  connect(socket, &QTcpSocket::disconnected, this, &HttpGate::trimSoon);
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  // A head that never completes, or a connection left idle, is closed.
  auto *timer = new QTimer(socket);
  timer->setSingleShot(true);
  timer->start(limits_.headTimeoutMs);
  connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
  connect(socket, &QTcpSocket::bytesWritten, timer, [this, timer, socket] {
    touch(socket);
    timer->start(limits_.idleTimeoutMs);
    socket->setProperty(kBudget, QVariant()); // the answer went out: the next request starts
  });
  connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
    touch(socket);
    inspect(socket);
  });
}

// Runs before Qt's HTTP server reads the bytes (its slot is connected later). The first request
// is held until its head has been checked; later ones on the same connection are held to the
// same budget of head and body bytes.
void HttpGate::inspect(QTcpSocket *socket) {
  const bool handedOver = socket->property("daon-handed").toBool();
  const QVariant budget = socket->property(kBudget);
  const QByteArray head = socket->peek(limits_.maxHead + 1);
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (handedOver && budget.isValid()) {
    const qint64 left = budget.toLongLong() - socket->bytesAvailable();
    if (left < 0) {
      refuse(socket, 413, "Payload Too Large");
      socket->readAll();
      return;
    }
    socket->setProperty(kBudget, left);
    return;
  }
  if (end < 0) {
    if (head.size() > limits_.maxHead) refuse(socket, 431, "Request Header Fields Too Large");
    return; // wait for the rest of the head
  }
  const QByteArray method = head.left(head.indexOf(' '));
  if (method != "GET" && method != "POST" && method != "PUT" && method != "DELETE") {
    refuse(socket, 405, "Method Not Allowed");
    return;
  }
  qint64 length = 0;
  for (const QByteArray &line : head.left(end).split('\n')) {
    const QByteArray l = line.trimmed().toLower();
    if (l.startsWith("transfer-encoding:")) {
      refuse(socket, 411, "Length Required");
      return;
    }
    if (l.startsWith("content-length:")) {
      bool ok = false;
      length = l.mid(15).trimmed().toLongLong(&ok);
      if (!ok || length < 0) {
        refuse(socket, 400, "Bad Request");
        return;
      }
    }
  }
  if (length > limits_.maxBody) {
    refuse(socket, 413, "Payload Too Large");
    return;
  }
  // The bytes already here count once: on the readyRead queued below, or right now when the
  // HTTP server has the connection already and reads them after this slot.
  const qint64 full = limits_.maxHead + limits_.maxBody;
  socket->setProperty(kBudget, handedOver ? full - socket->bytesAvailable() : full);
  if (handedOver) return;
  socket->setProperty("daon-handed", true);
  addPendingConnection(socket);
  emit newConnection();
  // The bytes are already here: tell the HTTP server, which only reads on readyRead.
  QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
}

} // namespace daon
