// Pairing a phone with this computer: a random key of 128 bits kept in the data folder (readable
// by the owner only), the browser sessions opened with it, and a limit on wrong keys per address.
// The web pages and the phone link share one key and one limit.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <deque>

namespace daon {

class PairingKey {
public:
  static constexpr const char *kFileName = "daon-web.key";
  // Wrong keys an address may present within a minute before it is refused with 429.
  static constexpr int kFailuresPerMinute = 10;

  // Reads DATA_DIR/daon-web.key, or makes a new key and writes it there; throws RecordsError
  // when the file cannot be written.
  explicit PairingKey(QString dataDir);

  QString key() const { return key_; }
  // A new key: the old one and every session opened with it stop working.
  void renew();
  // Compared in constant time.
  bool matches(const QByteArray &candidate) const;

  QByteArray openSession();
  bool validSession(const QByteArray &session) const;

  // Wrong-key bookkeeping per address; `now` in milliseconds.
  bool limited(const QString &address, qint64 now);
  void recordFailure(const QString &address, qint64 now);

private:
  QString path_;
  QString key_;
  QSet<QByteArray> sessions_;
  QHash<QString, std::deque<qint64>> failures_;
};

} // namespace daon
