#include "records/phonelink.hpp"

#include <QTcpSocket>
#include <QTimer>

#include "records/frame.hpp"
#include "records/recordfile.hpp"

namespace daon {

// One phone connection: its frame buffer and its timers.
class PhoneConnection : public QObject {
public:
  PhoneConnection(QTcpSocket *socket, const PhoneLinkLimits &limits, QObject *parent)
      : QObject(parent), socket(socket) {
    socket->setParent(this);
    // Qt reads no further than this ahead of us, so the kernel holds back a fast sender.
    socket->setReadBufferSize(kReadAhead);
    for (QTimer *t : {&stall, &deadline}) {
      t->setSingleShot(true);
      connect(t, &QTimer::timeout, this, [this] { close(); });
    }
    stall.setInterval(limits.stallTimeoutMs);
    deadline.setInterval(limits.frameDeadlineMs);
  }
  void close() {
    if (closing) return;
    closing = true;
    stall.stop();
    deadline.stop();
    socket->abort();
    deleteLater();
  }

  static constexpr qint64 kReadAhead = 1024 * 1024;
  QTcpSocket *socket;
  FrameReader frames;
  QTimer stall;    // restarted by every byte of an unfinished frame
  QTimer deadline; // started by the first byte of a frame, never restarted by later ones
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

int PhoneLinkServer::connectionCount() const {
  int n = 0;
  for (const auto *c : findChildren<PhoneConnection *>(Qt::FindDirectChildrenOnly))
    if (!c->closing) ++n;
  return n;
}

qint64 PhoneLinkServer::bufferedBytes() const {
  qint64 n = 0;
  for (const auto *c : findChildren<PhoneConnection *>(Qt::FindDirectChildrenOnly))
    if (!c->closing) n += static_cast<qint64>(c->frames.pending());
  return n;
}

void PhoneLinkServer::accept() {
  while (QTcpSocket *socket = server_.nextPendingConnection()) {
    if (connectionCount() >= limits_.maxConnections) {
      socket->abort(); // over the cap: closed before anything is read
      socket->deleteLater();
      continue;
    }
    auto *c = new PhoneConnection(socket, limits_, this);
    connect(socket, &QTcpSocket::readyRead, c, [this, c] { serve(c); });
    // A reply that could not be sent at once holds back the next exchange until it is out.
    connect(socket, &QTcpSocket::bytesWritten, c, [this, c] {
      if (c->socket->bytesToWrite() == 0) serve(c);
    });
    connect(socket, &QTcpSocket::disconnected, c, [c] { c->close(); });
    connect(socket, &QTcpSocket::errorOccurred, c, [c] { c->close(); });
  }
}

// Runs from the event loop: nothing may escape it. A failure, whatever its kind, ends this
// connection only; the server goes on serving everyone else.
void PhoneLinkServer::serve(PhoneConnection *c) {
  if (c->closing) return;
  try {
    serveFrames(c);
  } catch (...) {
    c->close();
  }
}

void PhoneLinkServer::serveFrames(PhoneConnection *c) {
  const QByteArray data = c->socket->readAll();
  if (bufferedBytes() + data.size() > limits_.maxBufferedBytes) {
    c->close(); // the computer's share for unfinished frames is used up
    return;
  }
  const bool wasMidFrame = c->frames.midFrame();
  c->frames.append(data.constData(), static_cast<size_t>(data.size()));
  bool frameEnded = false;
  std::string payload;
  while (c->socket->bytesToWrite() == 0) {
    const auto status = c->frames.next(payload);
    if (status == FrameReader::Status::Bad) {
      c->close(); // negative or oversized length: nothing is read or merged
      return;
    }
    if (status == FrameReader::Status::NeedMore) break;
    frameEnded = true;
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
  // Only an unfinished frame is timed: an idle connection between exchanges may stay open, and
  // one whose reply is still going out waits for its reader.
  if (c->frames.midFrame() && c->socket->bytesToWrite() == 0) {
    if (!data.isEmpty() || !c->stall.isActive()) c->stall.start();
    if (!wasMidFrame || frameEnded || !c->deadline.isActive()) c->deadline.start();
  } else {
    c->stall.stop();
    c->deadline.stop();
  }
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
