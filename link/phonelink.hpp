// The phone link: a TCP server through which a paired phone fetches the records or pushes rows to
// merge. It serves every connection from the event loop of the thread that owns the data module;
// a push is read and merged by a worker thread with a connection of its own, so that the windows
// and the web pages on that event loop go on answering while it runs.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>
#include <QString>
#include <QTcpServer>

#include "records/pairingkey.hpp"
#include "records/recordstore.hpp"
#include "records/recordsworker.hpp"

namespace daon {

// What one phone may hold of this computer. A real phone uses one connection and frames of a few
// megabytes sent within seconds; these bounds keep a hostile client on the LAN from holding more.
// When a cap on connections is reached, the longest idle connection (one that has not shown the
// key before one that has) is closed to admit the new one, so idle sockets cannot lock anyone out.
struct PhoneLinkLimits {
  int maxConnections = 64;                       // in all
  int maxPerAddress = 16;                        // from one peer address
  qint64 maxBufferedBytes = 128LL * 1024 * 1024; // unfinished frames and waiting pushes, in all
  int stallTimeoutMs = 60 * 1000;                // no byte in or out in the middle of a frame
  int frameDeadlineMs = 5 * 60 * 1000;           // a whole frame from its first byte
  int handshakeTimeoutMs = 10 * 1000;            // the key frame from the connection's start
  int idleTimeoutMs = 2 * 60 * 1000;             // nothing to do between exchanges
  int maxPushRows = 200000;                      // rows of one push
};

// What the computer answered to a push: the reply frame's JSON as received, and what it says.
struct PushReply {
  QByteArray json;
  bool ok = false;
  MergeResult merged; // when ok
  QString error;      // otherwise
};

class PhoneLinkServer : public QObject {
  Q_OBJECT
public:
  static constexpr quint16 kDefaultPort = 6029;
  static constexpr quint16 kDefaultTlsPort = 6032; // the frames over TLS
  static constexpr int kRequestMaxBytes = 10;      // a payload this short asks for the records
  static constexpr int kKeyFrameMaxBytes = 256;

  // `key` is the pairing key of the web pages; it must outlive the server.
  PhoneLinkServer(RecordStore &dm, PairingKey &key, QObject *parent = nullptr);
  ~PhoneLinkServer() override;

  // Listens on every IPv4 interface by default; false (see errorString) when the port is taken.
  bool start(quint16 port = kDefaultPort, const QHostAddress &address = QHostAddress::AnyIPv4);
  // The same frames over TLS on a port of their own, with the certificate of the web pages; the
  // plain port then answers this computer only (a peer elsewhere is closed before any frame).
  // False (see errorString) when the port is taken.
  bool startTls(quint16 port, const QHostAddress &address, const QSslConfiguration &tls);
  void stop();
  bool isListening() const { return server_.isListening(); }
  quint16 port() const { return server_.serverPort(); }
  quint16 tlsPort() const { return tlsServer_.isListening() ? tlsServer_.serverPort() : 0; }
  QString errorString() const { return error_; }
  void setLimits(const PhoneLinkLimits &limits) { limits_ = limits; }
  const PhoneLinkLimits &limits() const { return limits_; }
  // Connections being served now, and the bytes of unfinished frames they hold in all (with the
  // pushed documents waiting for the worker).
  int connectionCount() const;
  qint64 bufferedBytes() const;
  // Pushes being read or merged now (their replies not yet sent).
  int pushesUnderWay() const { return worker_.pending(); }

signals:
  // Pushed rows were merged and at least one was added.
  void recordsChanged();

private:
  friend class PhoneConnection;
  void accept(QTcpServer &from);
  void admit(const QString &address);
  void serve(class PhoneConnection *connection);
  void serveFrames(class PhoneConnection *connection);
  bool handshake(class PhoneConnection *connection, const std::string &payload);
  void push(class PhoneConnection *connection, const std::string &payload);
  QList<class PhoneConnection *> live() const;

  RecordStore &dm_;
  PairingKey &key_;
  QTcpServer server_;
  QSslServer tlsServer_;
  QString error_;
  PhoneLinkLimits limits_;
  quint64 clock_ = 0;      // orders the connections' last activity
  qint64 queuedBytes_ = 0; // pushed documents handed to the worker and not yet answered
  RecordsWorker worker_;   // last: it waits for a push under way before the rest goes
};

// The phone's side, blocking; for the command line and tests. HOST may be a name or address.
// Both first show the pairing key; a wrong key, or any failure, throws RecordsError. With a
// FINGERPRINT (the SHA-256 of the computer's certificate, as `daon serve` and the phone page show
// it: hex pairs, colons optional) the frames go over TLS to a computer holding that very
// certificate, and any other is refused before the key is sent.
constexpr int kLinkTimeoutMs = 30000;
QByteArray fetchRecords(const QString &host, quint16 port, const QString &key,
                        int timeoutMs = kLinkTimeoutMs, const QString &fingerprint = {});
PushReply pushRecords(const QString &host, quint16 port, const QString &key,
                      const QByteArray &document, int timeoutMs = kLinkTimeoutMs,
                      const QString &fingerprint = {});

} // namespace daon
