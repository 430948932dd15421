#include "records/phonelink.hpp"

#include <QTcpSocket>
#include <QTimer>

#include "records/frame.hpp"
#include "records/recordfile.hpp"

namespace daon {

// One phone connection: its frame buffer and its stall timer.
class PhoneConnection : public QObject {
public:
  PhoneConnection(QTcpSocket *socket, int stallTimeoutMs, QObject *parent)
      : QObject(parent), socket(socket) {
    socket->setParent(this);
    stall.setSingleShot(true);
    stall.setInterval(stallTimeoutMs);
    connect(&stall, &QTimer::timeout, this, [this] { close(); });
  }
  void close() {
    if (closing) return;
    closing = true;
    stall.stop();
    socket->abort();
    deleteLater();
  }

  QTcpSocket *socket;
  FrameReader frames;
  QTimer stall;
  bool closing = false;
};

PhoneLinkServer::PhoneLinkServer(TDM &dm, QObject *parent) : QObject(parent), dm_(dm) {
  connect(&server_, &QTcpServer::newConnection, this, &PhoneLinkServer::accept);
}

PhoneLinkServer::~PhoneLinkServer() {
  stop();
}

bool PhoneLinkServer::start(quint16 port, const QHostAddress &address) {
  if (server_.listen(address, port)) {
    error_.clear();
    return true;
  }
  error_ = QStringLiteral("휴대폰 연결 서버를 시작할 수 없습니다 (%1:%2): %3")
               .arg(address.toString())
               .arg(port)
               .arg(server_.errorString());
  return false;
}

void PhoneLinkServer::stop() {
  server_.close();
  for (auto *c : findChildren<PhoneConnection *>(Qt::FindDirectChildrenOnly)) c->close();
}

void PhoneLinkServer::accept() {
  while (QTcpSocket *socket = server_.nextPendingConnection()) {
    auto *c = new PhoneConnection(socket, stallTimeoutMs_, this);
    connect(socket, &QTcpSocket::readyRead, c, [this, c] { serve(c); });
    connect(socket, &QTcpSocket::disconnected, c, [c] { c->close(); });
    connect(socket, &QTcpSocket::errorOccurred, c, [c] { c->close(); });
  }
}

void PhoneLinkServer::serve(PhoneConnection *c) {
  if (c->closing) return;
  const QByteArray data = c->socket->readAll();
  c->frames.append(data.constData(), static_cast<size_t>(data.size()));
  std::string payload;
  for (;;) {
    const auto status = c->frames.next(payload);
    if (status == FrameReader::Status::Bad) {
      c->close(); // negative or oversized length: nothing is read or merged
      return;
    }
    if (status == FrameReader::Status::NeedMore) break;
    if (payload.size() <= kRequestMaxBytes) {
      const QByteArray reply = dm_.exportDocument();
      c->socket->write(QByteArray::fromStdString(
          makeFrame(std::string(reply.constData(), static_cast<size_t>(reply.size())))));
      continue;
    }
    try {
      const RecordRows rows =
          readRecordDocument(QByteArray(payload.data(), static_cast<qsizetype>(payload.size())),
                             QStringLiteral("휴대폰 자료"));
      if (dm_.merge(rows).added > 0) emit recordsChanged();
    } catch (const RecordsError &) {
      c->close(); // a malformed push merges nothing and ends this connection only
      return;
    }
  }
  // Only an unfinished frame is timed: an idle connection between exchanges may stay open.
  if (c->frames.midFrame())
    c->stall.start();
  else
    c->stall.stop();
}

namespace {

QTcpSocket &connected(QTcpSocket &s, const QString &host, quint16 port, int timeoutMs) {
  s.connectToHost(host, port);
  if (!s.waitForConnected(timeoutMs))
    throw RecordsError(
        QStringLiteral("%1:%2에 연결할 수 없습니다: %3").arg(host).arg(port).arg(s.errorString()));
  return s;
}

void sendFrame(QTcpSocket &s, const QByteArray &payload, int timeoutMs) {
  s.write(QByteArray::fromStdString(
      makeFrame(std::string(payload.constData(), static_cast<size_t>(payload.size())))));
  while (s.bytesToWrite() > 0)
    if (!s.waitForBytesWritten(timeoutMs))
      throw RecordsError(QStringLiteral("보내지 못했습니다: %1").arg(s.errorString()));
}

} // namespace

QByteArray fetchRecords(const QString &host, quint16 port, int timeoutMs) {
  QTcpSocket s;
  connected(s, host, port, timeoutMs);
  sendFrame(s, QByteArray(), timeoutMs);
  FrameReader frames;
  std::string payload;
  for (;;) {
    const auto status = frames.next(payload);
    if (status == FrameReader::Status::Frame) break;
    if (status == FrameReader::Status::Bad) throw RecordsError(QStringLiteral("잘못된 응답입니다"));
    if (!s.waitForReadyRead(timeoutMs))
      throw RecordsError(QStringLiteral("응답을 받지 못했습니다: %1").arg(s.errorString()));
    const QByteArray data = s.readAll();
    frames.append(data.constData(), static_cast<size_t>(data.size()));
  }
  s.disconnectFromHost();
  return QByteArray(payload.data(), static_cast<qsizetype>(payload.size()));
}

void pushRecords(const QString &host, quint16 port, const QByteArray &document, int timeoutMs) {
  if (document.size() <= PhoneLinkServer::kRequestMaxBytes)
    throw RecordsError(QStringLiteral("보낼 자료가 너무 짧습니다"));
  QTcpSocket s;
  connected(s, host, port, timeoutMs);
  sendFrame(s, document, timeoutMs);
  s.disconnectFromHost();
  if (s.state() != QAbstractSocket::UnconnectedState) s.waitForDisconnected(timeoutMs);
}

} // namespace daon
