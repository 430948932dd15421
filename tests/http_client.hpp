// A blocking HTTP/1.1 client for the tests and benchmarks of the web pages: one request on a
// connection of its own (httpRequest), or many on one kept-alive connection (HttpConnection), each
// read until the body has the length the head gives.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpSocket>

struct HttpReply {
  int status = 0; // 0 when no answer came
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  QByteArray header(const QByteArray &name) const {
    for (const auto &[k, v] : headers)
      if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
  }
};

// Reads one reply from a connected socket.
inline HttpReply readHttpReply(QTcpSocket &s, int timeoutMs = 10000) {
  HttpReply out;
  QByteArray all;
  qsizetype end = -1;
  qsizetype length = 0;
  while (true) {
    end = all.indexOf("\r\n\r\n");
    if (end >= 0) {
      length = 0;
      for (const QByteArray &line : all.left(end).split('\n'))
        if (line.toLower().startsWith("content-length:"))
          length = line.mid(15).trimmed().toLongLong();
      if (all.size() >= end + 4 + length) break;
    }
    if (!s.waitForReadyRead(timeoutMs)) break;
    all += s.readAll();
  }
  if (end < 0) return out;
  const QList<QByteArray> lines = all.left(end).split('\n');
  out.status = lines[0].split(' ').value(1).toInt();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0)
      out.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
  }
  out.body = all.mid(end + 4, length);
  return out;
}

// One connection kept for many requests, as a browser keeps it; connects again only when the
// server has closed it (counted in reconnects).
class HttpConnection {
public:
  explicit HttpConnection(quint16 port) : port_(port) {}
  HttpReply request(const QByteArray &bytes, int timeoutMs = 10000) {
    if (socket_.state() != QAbstractSocket::ConnectedState) {
      if (connected_) ++reconnects_;
      socket_.abort();
      socket_.connectToHost("127.0.0.1", port_);
      if (!socket_.waitForConnected(timeoutMs)) return {};
      connected_ = true;
    }
    socket_.write(bytes);
    socket_.waitForBytesWritten(timeoutMs);
    return readHttpReply(socket_, timeoutMs);
  }
  int reconnects() const { return reconnects_; }

private:
  quint16 port_;
  QTcpSocket socket_;
  bool connected_ = false;
  int reconnects_ = 0;
};

inline HttpReply httpRequest(quint16 port, const QByteArray &bytes, int timeoutMs = 10000) {
  QTcpSocket s;
  s.connectToHost("127.0.0.1", port);
  if (!s.waitForConnected(timeoutMs)) return {};
  s.write(bytes);
  s.waitForBytesWritten(timeoutMs);
  return readHttpReply(s, timeoutMs);
}
