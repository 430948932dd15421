#include "link/phonelink.hpp"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "link/frame.hpp"
#include "records/recordfile.hpp"

namespace daon {

namespace {

constexpr const char kKeyPrefix[] = "KEY ";
constexpr const char kKeyAccepted[] = "OK";

QByteArray frameHeader(qint64 size) {
  QByteArray h(4, '\0');
  for (int i = 0; i < 4; ++i)
    h[i] = static_cast<char>((static_cast<quint32>(size) >> (24 - 8 * i)));
  return h;
}

QByteArray json(const QJsonObject &o) {
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

// One phone connection: its frame buffer, the reply going out and its timers.
class PhoneConnection : public QObject {
public:
  PhoneConnection(QTcpSocket *socket, PhoneLinkServer &server)
      : QObject(&server), socket(socket), address(socket->peerAddress().toString()),
        server_(server) {
    socket->setParent(this);
    // Qt reads no further than this ahead of us, so the kernel holds back a fast sender.
    socket->setReadBufferSize(kReadAhead);
    frames.setMaxPayload(PhoneLinkServer::kKeyFrameMaxBytes);
    for (QTimer *t : {&quiet, &deadline}) {
      t->setSingleShot(true);
      connect(t, &QTimer::timeout, this, [this] { close(); });
    }
    // The key must be shown this soon after connecting, however the bytes trickle in.
    quiet.start(server.limits().handshakeTimeoutMs);
    touch();
  }
  void close() {
    if (closing) return;
    closing = true;
    quiet.stop();
    deadline.stop();
    reply = QByteArray();
    socket->abort();
    deleteLater();
  }
  void touch() { lastActivity = ++server_.clock_; }

  // A reply goes out a slice at a time from the shared bytes, so that many readers that never
  // read hold one copy of a large reply between them, not one each.
  void send(QByteArray bytes) {
    header = frameHeader(bytes.size());
    reply = std::move(bytes);
    sent = 0;
    pump();
  }
  void pump() {
    if (!header.isEmpty()) {
      socket->write(header);
      header.clear();
    }
    while (sent < reply.size() && socket->bytesToWrite() < kSlice) {
      const qint64 n = std::min<qint64>(kSlice, reply.size() - sent);
      socket->write(reply.constData() + sent, n);
      sent += n;
    }
    if (sent >= reply.size()) reply = QByteArray();
  }
  // A push is being merged or a reply is still going out: the next exchange waits for it.
  bool busy() const { return merging || !reply.isEmpty() || socket->bytesToWrite() > 0; }
  // Restarts the quiet timer after activity, once the key has been shown. While a push is merged
  // the computer is the one working: the peer is not held to a stall time.
  void rearm() {
    if (!authenticated || closing) return;
    if (merging) {
      quiet.stop();
      return;
    }
    const auto &l = server_.limits();
    quiet.start(frames.midFrame() || busy() ? l.stallTimeoutMs : l.idleTimeoutMs);
  }

  static constexpr qint64 kReadAhead = 1024 * 1024;
  static constexpr qint64 kSlice = 256 * 1024;
  QTcpSocket *socket;
  const QString address;
  FrameReader frames;
  QByteArray header;
  QByteArray reply;
  qint64 sent = 0;
  QTimer quiet;    // the handshake's time, then a stall or an idle time
  QTimer deadline; // started by the first byte of a frame, never restarted by later ones
  bool authenticated = false;
  bool closing = false;
  bool merging = false;
  quint64 lastActivity = 0;

private:
  PhoneLinkServer &server_;
};

PhoneLinkServer::PhoneLinkServer(RecordStore &dm, PairingKey &key, QObject *parent)
    : QObject(parent), dm_(dm), key_(key), worker_(dm.dataDir()) {
  connect(&server_, &QTcpServer::newConnection, this, [this] { accept(server_); });
  // A TLS connection is handed over once its handshake is done.
  connect(&tlsServer_, &QTcpServer::pendingConnectionAvailable, this,
          [this] { accept(tlsServer_); });
  // A new key, made here or by another process on the folder, ends every paired connection.
  connect(&key_, &PairingKey::keyChanged, this, [this] {
    for (auto *c : live())
      if (c->authenticated) c->close();
  });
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

bool PhoneLinkServer::startTls(quint16 port, const QHostAddress &address,
                               const QSslConfiguration &tls) {
  tlsServer_.setSslConfiguration(tls);
  tlsServer_.setHandshakeTimeout(limits_.stallTimeoutMs);
  if (tlsServer_.listen(address, port)) {
    error_.clear();
    return true;
  }
  error_ = QStringLiteral("휴대폰 연결 TLS 서버를 시작할 수 없습니다 (%1:%2): %3")
               .arg(address.toString())
               .arg(port)
               .arg(tlsServer_.errorString());
  return false;
}

void PhoneLinkServer::stop() {
  server_.close();
  tlsServer_.close();
  for (auto *c : live()) c->close();
}

QList<PhoneConnection *> PhoneLinkServer::live() const {
  QList<PhoneConnection *> out;
  for (auto *c : findChildren<PhoneConnection *>(Qt::FindDirectChildrenOnly))
    if (!c->closing) out.append(c);
  return out;
}

int PhoneLinkServer::connectionCount() const {
  return static_cast<int>(live().size());
}

qint64 PhoneLinkServer::bufferedBytes() const {
  qint64 n = queuedBytes_;
  for (const auto *c : live()) n += static_cast<qint64>(c->frames.pending());
  return n;
}

// Makes room for one more connection from `address`: while a cap is reached, the longest idle
// connection goes, one that has not shown the key before any that has.
void PhoneLinkServer::admit(const QString &address) {
  auto evict = [this](const QString *from) {
    const auto all = live();
    PhoneConnection *victim = nullptr;
    int count = 0;
    for (auto *c : all) {
      if (from && c->address != *from) continue;
      ++count;
      if (!victim || std::pair(c->authenticated, c->lastActivity) <
                         std::pair(victim->authenticated, victim->lastActivity))
        victim = c;
    }
    const int cap = from ? limits_.maxPerAddress : limits_.maxConnections;
    if (count < cap || !victim) return false;
    victim->close();
    return true;
  };
  while (evict(&address)) {
  }
  while (evict(nullptr)) {
  }
}

void PhoneLinkServer::accept(QTcpServer &from) {
  while (QTcpSocket *socket = from.nextPendingConnection()) {
    // Plain frames (names, births, the key) stay on this computer once TLS is served.
    bool mapped = false;
    const quint32 v4 = socket->peerAddress().toIPv4Address(&mapped);
    const bool here = mapped ? (v4 >> 24) == 127 : socket->peerAddress().isLoopback();
    if (limits_.maxConnections < 1 || limits_.maxPerAddress < 1 ||
        (&from == &server_ && tlsServer_.isListening() && !here)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    admit(socket->peerAddress().toString());
    auto *c = new PhoneConnection(socket, *this);
    connect(socket, &QTcpSocket::readyRead, c, [this, c] { serve(c); });
    // A reply goes out a slice at a time; once it is all out, the next exchange may start.
    connect(socket, &QTcpSocket::bytesWritten, c, [this, c] {
      if (c->closing) return;
      c->touch();
      c->pump();
      c->rearm();
      if (!c->busy()) serve(c);
    });
    // A phone sends its key as soon as it connects: what is already here is served now, so that
    // a flood of connections accepted after this one cannot push it out before it is read.
    socket->waitForReadyRead(0);
    if (c->closing) continue;
    if (socket->state() != QAbstractSocket::ConnectedState) {
      c->close();
      continue;
    }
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

// The first frame of a connection must be "KEY " and the pairing key. A wrong or missing key
// closes the connection and counts against the address, as a wrong key on the web pages does.
bool PhoneLinkServer::handshake(PhoneConnection *c, const std::string &payload) {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const std::string_view prefix = kKeyPrefix;
  const bool shown = payload.compare(0, prefix.size(), prefix) == 0;
  if (key_.limited(c->address, now)) {
    c->close();
    return false;
  }
  if (!shown || !key_.matches(QByteArray::fromStdString(payload.substr(prefix.size())))) {
    key_.recordFailure(c->address, now);
    c->close();
    return false;
  }
  c->authenticated = true;
  c->frames.setMaxPayload(FrameReader::kMaxPayload);
  c->send(QByteArray(kKeyAccepted));
  return true;
}

// Reads and merges a pushed document on the worker's thread, then answers how it went:
// {"added": N, "skipped": M} (with "refused" and "problems") or {"error": "…"}. The connection
// takes no further frame until the answer is out.
void PhoneLinkServer::push(PhoneConnection *c, const std::string &payload) {
  c->merging = true;
  c->quiet.stop();
  c->deadline.stop();
  const QPointer<PhoneConnection> connection(c);
  const int maxRows = limits_.maxPushRows;
  // The document waiting for the worker still counts against the computer's share for frames.
  const auto size = static_cast<qint64>(payload.size());
  queuedBytes_ += size;
  worker_.run(
      [document = QByteArray(payload.data(), static_cast<qsizetype>(payload.size())),
       maxRows](RecordStore &store) {
        const RecordRows rows = readRecordDocument(document, QStringLiteral("휴대폰 자료"));
        if (static_cast<qint64>(rows.size()) > maxRows)
          throw RecordsError(QStringLiteral("한 번에 보낼 수 있는 행은 %1개까지입니다 (%2개).")
                                 .arg(maxRows)
                                 .arg(rows.size()));
        const MergeResult merged = store.merge(rows);
        if (merged.added > 0) RecordsWorker::indexQuietly(store);
        return merged;
      },
      [this, connection, size](const RecordsWorker::Outcome &o) {
        queuedBytes_ -= size;
        if (o.ok() && o.merged.added > 0) emit recordsChanged();
        if (!connection || connection->closing) return;
        connection->merging = false;
        QJsonObject reply;
        if (!o.ok()) {
          // A malformed document, a refused row or a database that stays locked: nothing merged.
          reply.insert("error", o.error);
        } else {
          reply = {{"added", o.merged.added}, {"skipped", o.merged.skipped}};
          if (o.merged.refused > 0) {
            reply.insert("refused", o.merged.refused);
            reply.insert("problems", QJsonArray::fromStringList(o.merged.problems));
          }
        }
        connection->touch();
        connection->send(json(reply));
        connection->rearm();
      });
}

void PhoneLinkServer::serveFrames(PhoneConnection *c) {
  const QByteArray data = c->socket->readAll();
  if (bufferedBytes() + data.size() > limits_.maxBufferedBytes) {
    c->close(); // the computer's share for unfinished frames is used up
    return;
  }
  const bool wasMidFrame = c->frames.midFrame();
  if (!data.isEmpty()) c->touch();
  c->frames.append(data.constData(), static_cast<size_t>(data.size()));
  bool frameEnded = false;
  std::string payload;
  while (!c->busy()) {
    const auto status = c->frames.next(payload);
    if (status == FrameReader::Status::Bad) {
      // Negative or oversized length: nothing is read or merged. Not counted as a wrong key: it
      // would let a flood of half frames lock a real phone of the same address out.
      c->close();
      return;
    }
    if (status == FrameReader::Status::NeedMore) break;
    frameEnded = true;
    if (!c->authenticated) {
      if (!handshake(c, payload)) return;
    } else if (payload.size() <= kRequestMaxBytes) {
      c->send(dm_.sharedExportDocument());
    } else {
      push(c, payload);
    }
  }
  // Only a frame of a connection that showed the key has a deadline; the handshake has its own.
  if (c->authenticated && c->frames.midFrame() && !c->busy()) {
    if (!wasMidFrame || frameEnded || !c->deadline.isActive())
      c->deadline.start(limits_.frameDeadlineMs);
  } else {
    c->deadline.stop();
  }
  if (!data.isEmpty() || frameEnded) c->rearm();
}

namespace {

// A fingerprint as hex digits alone, upper case ("ab:cd" and "AB CD" alike).
QByteArray fingerprintDigits(const QString &text) {
  QByteArray out;
  for (const QChar c : text)
    if (c.isLetterOrNumber()) out += c.toUpper().toLatin1();
  return out;
}

// A plain socket, or (with a fingerprint) one that speaks TLS and accepts only the certificate
// of that fingerprint: the computer's own is self-made, so no authority vouches for it, and the
// fingerprint the user compared once takes that place.
std::unique_ptr<QTcpSocket> connected(const QString &host, quint16 port, int timeoutMs,
                                      const QString &fingerprint) {
  const auto cannot = [&](const QString &why) {
    return RecordsError(
        QStringLiteral("%1:%2에 연결할 수 없습니다: %3").arg(host).arg(port).arg(why));
  };
  if (fingerprint.isEmpty()) {
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(host, port);
    if (!s->waitForConnected(timeoutMs)) throw cannot(s->errorString());
    return s;
  }
  const QByteArray expected = fingerprintDigits(fingerprint);
  if (expected.size() != 64 || !std::all_of(expected.begin(), expected.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
      }))
    throw RecordsError(QStringLiteral("인증서 지문은 SHA-256의 16진수 64자리입니다 (AB:CD:…)."));
  auto s = std::make_unique<QSslSocket>();
  QSslConfiguration tls = s->sslConfiguration();
  tls.setProtocol(QSsl::TlsV1_2OrLater);
  tls.setPeerVerifyMode(QSslSocket::QueryPeer); // the fingerprint is checked below
  s->setSslConfiguration(tls);
  s->connectToHostEncrypted(host, port);
  if (!s->waitForEncrypted(timeoutMs)) throw cannot(s->errorString());
  const QByteArray got = s->peerCertificate().digest(QCryptographicHash::Sha256);
  if (got.toHex().toUpper() != expected) {
    s->abort(); // before the key is sent
    throw RecordsError(
        QStringLiteral(
            "%1:%2의 인증서 지문이 다릅니다 (%3): 다른 컴퓨터가 응답했을 수 있어 연결하지 "
            "않았습니다.")
            .arg(host)
            .arg(port)
            .arg(QString::fromLatin1(got.toHex(':').toUpper())));
  }
  return s;
}

void sendFrame(QTcpSocket &s, const QByteArray &payload, int timeoutMs) {
  s.write(frameHeader(payload.size()));
  s.write(payload);
  while (s.bytesToWrite() > 0)
    if (!s.waitForBytesWritten(timeoutMs))
      throw RecordsError(QStringLiteral("보내지 못했습니다: %1").arg(s.errorString()));
}

QByteArray receiveFrame(QTcpSocket &s, FrameReader &frames, int timeoutMs, const QString &closed) {
  std::string payload;
  for (;;) {
    const auto status = frames.next(payload);
    if (status == FrameReader::Status::Frame) break;
    if (status == FrameReader::Status::Bad) throw RecordsError(QStringLiteral("잘못된 응답입니다"));
    if (!s.waitForReadyRead(timeoutMs))
      throw RecordsError(s.state() == QAbstractSocket::ConnectedState
                             ? QStringLiteral("응답을 받지 못했습니다: %1").arg(s.errorString())
                             : closed);
    const QByteArray data = s.readAll();
    frames.append(data.constData(), static_cast<size_t>(data.size()));
  }
  return QByteArray(payload.data(), static_cast<qsizetype>(payload.size()));
}

// Connects and shows the key; the computer answers OK or closes the connection.
std::unique_ptr<QTcpSocket> openPaired(FrameReader &frames, const QString &host, quint16 port,
                                       const QString &key, int timeoutMs,
                                       const QString &fingerprint) {
  std::unique_ptr<QTcpSocket> socket = connected(host, port, timeoutMs, fingerprint);
  QTcpSocket &s = *socket;
  sendFrame(s, QByteArray(kKeyPrefix) + key.toUtf8(), timeoutMs);
  const QByteArray answer = receiveFrame(
      s, frames, timeoutMs,
      QStringLiteral("연결 키가 맞지 않아 컴퓨터가 연결을 끊었습니다. 휴대폰 연결정보 화면의 키를 "
                     "확인해 주세요."));
  if (answer != kKeyAccepted) throw RecordsError(QStringLiteral("잘못된 응답입니다"));
  return socket;
}

} // namespace

QByteArray fetchRecords(const QString &host, quint16 port, const QString &key, int timeoutMs,
                        const QString &fingerprint) {
  FrameReader frames;
  const std::unique_ptr<QTcpSocket> socket =
      openPaired(frames, host, port, key, timeoutMs, fingerprint);
  QTcpSocket &s = *socket;
  sendFrame(s, QByteArray(), timeoutMs);
  const QByteArray reply = receiveFrame(
      s, frames, timeoutMs, QStringLiteral("컴퓨터가 응답하기 전에 연결을 끊었습니다."));
  s.disconnectFromHost();
  return reply;
}

PushReply pushRecords(const QString &host, quint16 port, const QString &key,
                      const QByteArray &document, int timeoutMs, const QString &fingerprint) {
  if (document.size() <= PhoneLinkServer::kRequestMaxBytes)
    throw RecordsError(QStringLiteral("보낼 자료가 너무 짧습니다"));
  FrameReader frames;
  const std::unique_ptr<QTcpSocket> socket =
      openPaired(frames, host, port, key, timeoutMs, fingerprint);
  QTcpSocket &s = *socket;
  sendFrame(s, document, timeoutMs);
  PushReply r;
  r.json = receiveFrame(
      s, frames, timeoutMs,
      QStringLiteral("컴퓨터가 응답하기 전에 연결을 끊었습니다. 아무것도 저장되지 않았을 수 "
                     "있습니다."));
  s.disconnectFromHost();
  const QJsonObject o = QJsonDocument::fromJson(r.json).object();
  if (o.value("added").isDouble() && o.value("skipped").isDouble()) {
    r.ok = true;
    r.merged.added = o.value("added").toInt();
    r.merged.skipped = o.value("skipped").toInt();
    r.merged.refused = o.value("refused").toInt();
    for (const QJsonValue &p : o.value("problems").toArray()) r.merged.problems << p.toString();
  } else {
    r.error = o.value("error").isString() ? o.value("error").toString()
                                          : QStringLiteral("잘못된 응답입니다");
  }
  return r;
}

} // namespace daon
