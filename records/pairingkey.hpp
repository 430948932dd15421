// Pairing a phone with this computer: a random key of 128 bits kept in the data folder (readable
// by the owner only), the browser sessions opened with it, and a limit on wrong keys per address.
// The web pages and the phone link share one key and one limit. Sessions are kept in the data
// folder too (only their SHA-256, never the cookie itself), so that a browser stays paired across
// restarts and every program serving the same folder (the desktop, `daon serve`) knows them.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <deque>
#include <vector>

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

  static constexpr const char *kSessionsFileName = "daon-web.sessions";
  // A session lasts this long after its last use.
  static constexpr qint64 kSessionLifetimeMs = 90LL * 24 * 60 * 60 * 1000;
  // Its last use is written down at most this often (each write renews its lifetime).
  static constexpr qint64 kRenewAfterMs = 24LL * 60 * 60 * 1000;

  // A new session for a browser (`agent`: what it says it is, for the list of paired browsers);
  // returns the cookie value. Throws RecordsError when the sessions file cannot be written.
  QByteArray openSession(const QString &agent = {}, qint64 now = 0);
  struct SessionCheck {
    bool valid = false;
    bool renewed = false; // its lifetime was extended: the cookie is to be sent again
  };
  SessionCheck checkSession(const QByteArray &session, qint64 now = 0);
  bool validSession(const QByteArray &session) { return checkSession(session).valid; }

  // The paired browsers, most recently used first.
  struct SessionInfo {
    QByteArray id; // the session's hash: names it, cannot be used as a cookie
    QString agent;
    qint64 created = 0, lastUsed = 0; // milliseconds since 1970
  };
  std::vector<SessionInfo> sessions();
  // Ends one session; false when there is none with that id.
  bool revoke(const QByteArray &id);

  // Wrong-key bookkeeping per address; `now` in milliseconds.
  bool limited(const QString &address, qint64 now);
  void recordFailure(const QString &address, qint64 now);

private:
  struct Stored {
    QString agent;
    qint64 created = 0, lastUsed = 0;
  };
  // Reads the sessions file again when another program (or this one) changed it.
  void reload();
  void save();

  QString path_;
  QString sessionsPath_;
  QString key_;
  QHash<QByteArray, Stored> sessions_; // by the session's SHA-256 (hex)
  qint64 sessionsStamp_ = -1;          // the file's modification time when last read
  QHash<QString, std::deque<qint64>> failures_;
};

} // namespace daon
