// The phone link: a TCP server through which a phone fetches the records or pushes rows to merge.
// It serves every connection from the event loop of the thread that owns the data module, so its
// database work never overlaps the user interface's.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include "records/tdm.hpp"

namespace daon {

// What one phone may hold of this computer. A real phone uses one connection and frames of a few
// megabytes sent within seconds; these bounds keep a hostile client on the LAN from holding more.
struct PhoneLinkLimits {
  int maxConnections = 64;                       // further connections are closed at once
  qint64 maxBufferedBytes = 128LL * 1024 * 1024; // unfinished frames of all connections
  int stallTimeoutMs = 60 * 1000;                // no byte of an unfinished frame for this long
  int frameDeadlineMs = 5 * 60 * 1000;           // a whole frame from its first byte
};

class PhoneLinkServer : public QObject {
  Q_OBJECT
public:
  static constexpr quint16 kDefaultPort = 6029;
  static constexpr int kRequestMaxBytes = 10; // a payload this short asks for the records

  explicit PhoneLinkServer(TDM &dm, QObject *parent = nullptr);
  ~PhoneLinkServer() override;

  // Listens on every IPv4 interface by default; false (see errorString) when the port is taken.
  bool start(quint16 port = kDefaultPort, const QHostAddress &address = QHostAddress::AnyIPv4);
  void stop();
  bool isListening() const { return server_.isListening(); }
  quint16 port() const { return server_.serverPort(); }
  QString errorString() const { return error_; }
  // A connection that sends part of a frame and then nothing for this long is closed.
  void setStallTimeout(int milliseconds) { limits_.stallTimeoutMs = milliseconds; }
  void setLimits(const PhoneLinkLimits &limits) { limits_ = limits; }
  const PhoneLinkLimits &limits() const { return limits_; }
  // Connections being served now.
  int connectionCount() const;

signals:
  // Pushed rows were merged and at least one was added.
  void recordsChanged();

private:
  void accept();
  void serve(class PhoneConnection *connection);
  void serveFrames(class PhoneConnection *connection);
  qint64 bufferedBytes() const;

  TDM &dm_;
  QTcpServer server_;
  QString error_;
  PhoneLinkLimits limits_;
};

// The phone's side, blocking; for the command line and tests. HOST may be a name or address.
QByteArray fetchRecords(const QString &host, quint16 port, int timeoutMs = 30000);
void pushRecords(const QString &host, quint16 port, const QByteArray &document,
                 int timeoutMs = 30000);

} // namespace daon
