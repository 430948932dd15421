// A blocking HTTP/1.1 client for the tests and benchmarks of the web pages: one request on a
// connection of its own, read until the body has the length the head gives.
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

inline HttpReply httpRequest(quint16 port, const QByteArray &bytes, int timeoutMs = 10000) {
  HttpReply out;
  QTcpSocket s;
  s.connectToHost("127.0.0.1", port);
  if (!s.waitForConnected(timeoutMs)) return out;
  s.write(bytes);
  s.waitForBytesWritten(timeoutMs);
  QByteArray all;
  qsizetype end = -1;
  while (s.waitForReadyRead(timeoutMs)) {
    all += s.readAll();
    end = all.indexOf("\r\n\r\n");
    if (end < 0) continue;
    qsizetype length = 0;
    for (const QByteArray &line : all.left(end).split('\n'))
      if (line.toLower().startsWith("content-length:"))
        length = line.mid(15).trimmed().toLongLong();
    if (all.size() >= end + 4 + length) break;
  }
  end = all.indexOf("\r\n\r\n");
  if (end < 0) return out;
  const QList<QByteArray> lines = all.left(end).split('\n');
  out.status = lines[0].split(' ').value(1).toInt();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0)
      out.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
  }
  out.body = all.mid(end + 4);
  return out;
}
