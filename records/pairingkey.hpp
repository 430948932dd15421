// Pairing a phone with this computer: a random key of 128 bits kept in the data folder (readable
// by the owner only), the browser sessions opened with it, and a limit on wrong keys per address.
// The web pages and the phone link share one key and one limit. Sessions are kept in the data
// folder too (only their SHA-256, never the cookie itself), so that a browser stays paired across
// restarts and every program serving the same folder (the desktop, `daon serve`) knows them.
//
// Every process that serves the same folder (the desktop, `daon serve`, `daon key --renew`) reads
// the key and the sessions from these files whenever they changed: the key file is looked at
// (one stat) before every check of a key or a session, and by a timer while the servers run, so
// that a new key made by any of them ends every session and every paired link connection in all
// of them within a second, and the old key stops working at once.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <deque>
#include <vector>

namespace daon {

class PairingKey : public QObject {
  Q_OBJECT
public:
  static constexpr const char *kFileName = "daon-web.key";
  // Wrong keys an address may present within a minute before it is refused with 429.
  static constexpr int kFailuresPerMinute = 10;
  // How often a watching key looks at its file.
  static constexpr int kWatchIntervalMs = 200;

  // Reads DATA_DIR/daon-web.key, or makes a new key and writes it there; throws RecordsError
  // when the file cannot be written.
  explicit PairingKey(QString dataDir, QObject *parent = nullptr);

  QString key();
  // A new key: the old one and every session opened with it stop working, here and in every
  // other process that serves the folder.
  void renew();
  // Compared in constant time with the key as it stands in its file.
  bool matches(const QByteArray &candidate);
  // Reads the key file again when it changed; true when the key is now another (keyChanged was
  // emitted).
  bool refresh();
  // Looks at the key file every kWatchIntervalMs from the event loop of this thread.
  void watch();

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

signals:
  // The key is another: made here or by another process on the same folder.
  void keyChanged();

private:
  struct Stored {
    QString agent;
    qint64 created = 0, lastUsed = 0;
    QByteArray keyTag; // the key it was opened with (a digest): it ends with that key
  };
  // A file's identity and state as stat gives them: a rename over it or a write changes it.
  struct Stamp {
    qint64 device = -1, inode = -1, size = -1, mtimeNs = -1;
    bool operator==(const Stamp &) const = default;
  };
  static Stamp stampOf(const QString &path);
  QByteArray keyTag() const;
  // Reads the sessions file again when another program (or this one) changed it.
  void reload();
  void save();

  QString path_;
  QString sessionsPath_;
  QString key_;
  Stamp keyStamp_;
  QHash<QByteArray, Stored> sessions_; // by the session's SHA-256 (hex)
  Stamp sessionsStamp_;                // the file as last read
  QHash<QString, std::deque<qint64>> failures_;
  QTimer watch_;
};

} // namespace daon
