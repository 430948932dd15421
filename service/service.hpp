// The one object that owns the program's parts: the records store, the settings, the sky choice,
// the pairing key and the two servers (phone link, web pages). The windows and `daon serve` use
// it; nothing else opens the database or starts a server.
#pragma once

#include <QDate>
#include <QFuture>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "files/skychoice.hpp"
#include "places/places.hpp"
#include "records/backup.hpp"
#include "records/book.hpp"
#include "records/certificate.hpp"
#include "records/record.hpp"

class QSettings;

namespace daon {

class RecordStore;
class RecordsWorker;
class PairingKey;
class PhoneLinkServer;
class WebServer;
struct ChartRequest;

// Where the servers listen: every IPv4 interface on ports 6029 and 6030 unless told otherwise.
// The web pages are served over HTTPS on httpsPort (by default the port after httpPort, and any
// free port when httpPort is 0) with the office's certificate and key (PEM files) when given, else
// with the one made at the first start and kept in the data folder; plain http on httpPort
// answers this computer only.
struct ServerConfig {
  quint16 linkPort = 6029;
  QString address;         // empty: every IPv4 interface
  quint16 httpPort = 6030; // the web pages, on the same addresses
  std::optional<quint16> httpsPort;
  // The phone link's frames over TLS (by default on 6032, any free port when linkPort is 0).
  std::optional<quint16> linkTlsPort;
  QString certificateFile, keyFile; // both or neither
  quint16 tlsPort() const {
    return httpsPort ? *httpsPort : httpPort == 0 ? 0 : static_cast<quint16>(httpPort + 1);
  }
  quint16 linkSecurePort() const {
    return linkTlsPort ? *linkTlsPort : linkPort == 0 ? 0 : static_cast<quint16>(linkPort + 3);
  }
};

class Service : public QObject {
  Q_OBJECT
public:
  // Opens (or creates) DATA_DIR/DAON.s3db and reads the sky from DATA_DIR/daon.ini. A database
  // that cannot be opened leaves store() null and says why in storeError(); one that fails its
  // check is not written to (damaged()) until a backup is restored.
  explicit Service(QString dataDir, QObject *parent = nullptr);
  // Makes a backup of a database changed since the last one (on the worker, waited for) before
  // it closes.
  ~Service() override;

  QString dataDir() const { return dataDir_; }
  RecordStore *store() const { return store_.get(); }
  QString storeError() const { return storeError_; }
  // The database failed its check at open: store() is null and nothing is written to it.
  // damage(): the file and what the check found.
  bool damaged() const { return damaged_; }
  QString damage() const { return damage_; }
  // Long work on the records (a record file's import) off the windows' thread; null without a
  // database.
  RecordsWorker *worker() const { return store_ ? worker_.get() : nullptr; }

  // Backups of the database (records/backup.hpp), made, listed, checked and restored on the
  // worker, after the jobs before them; `done` runs on this object's thread. One is made by
  // itself after the first change of a day (unless the folder has one of that day) and, when
  // something changed since, as the service closes.
  QString backupFolder() const;
  // Keeps the folder in the settings (empty: the default beside the database); throws
  // RecordsError when they cannot be saved.
  void setBackupFolder(const QString &folder);
  using BackupMade = std::function<void(const BackupInfo &made, const QString &error)>;
  void backupNow(BackupMade done);
  using BackupsListed = std::function<void(const std::vector<BackupInfo> &, const QString &error)>;
  void listBackups(BackupsListed done);
  // The newest backup that passes its check (none: an invalid path).
  void newestGoodBackup(BackupMade done);
  // Checks the backup, keeps the database as it stands beside it and puts the backup in its place;
  // a damaged database is opened again afterwards (storeOpened). recordsChanged follows.
  using Restored = std::function<void(const RestoreResult &, const QString &error)>;
  void restore(const QString &backupPath, Restored done);

  // The settings file and a safe change of it (throws RecordsError saying why it failed).
  QString settingsPath() const;
  void updateSettings(const std::function<void(QSettings &)> &change) const;

  // The sky every surface charts under; saved in the settings whenever it changes (a failure to
  // save is reported by settingsFailed).
  SkyChoice &sky() { return sky_; }
  // The places of birth, read on first use (about a tenth of a second).
  const PlaceIndex &places();

  // The pairing key and the servers. Each start returns false and keeps the reason (linkError(),
  // webError()) when it cannot; the program then runs without that server.
  bool startLink(const ServerConfig &config);
  bool startWeb(const ServerConfig &config);
  void stopServers();
  PairingKey *key() const { return key_.get(); }
  PhoneLinkServer *link() const { return link_.get(); }
  WebServer *web() const { return web_.get(); }
  QString linkError() const { return linkError_; }
  QString webError() const { return webError_; }

  // Saves a request as a new row on the worker, so that the windows go on meanwhile: `done` gets
  // the new SEQ, or why nothing was saved (no database, a row that may not be stored, a database
  // failure), on this object's thread; recordsChanged follows a save that went through.
  using Saved = std::function<void(qint64 seq, const QString &error)>;
  // `contact`: the phone and e-mail saved with it, if any.
  void save(const ChartRequest &request, const QString &memo, const QStringList &tags, Saved done,
            const std::optional<Contact> &contact = std::nullopt);

  // The client book (every saved chart with what its chart gives the search), read on the worker
  // after the jobs before it, its search index brought up to date first. `done` gets it, or why it
  // could not be read, on this object's thread.
  using Book = std::shared_ptr<const std::vector<BookEntry>>;
  using BookRead = std::function<void(Book book, const QString &error)>;
  void loadBook(RecordOrder order, BookRead done);
  // Whether each chart of `book` has a pillar that changes within the birth time's uncertainty
  // (1) or not (0), under the sky and uncertainty chosen now, computed on a thread of Qt's pool.
  // The future reports the rows done as its progress and stops early when cancelled.
  QFuture<std::vector<char>> hangingRows(Book book) const;

  // Edits a saved chart in place (its SEQ stays); throws RecordsError, and StaleRecordError when
  // `expectedTag` no longer names the chart as it stands.
  // Its consultations stay; its phone and e-mail become `contact` when one is given.
  void update(qint64 seq, const ChartRequest &request, const QString &memo, const QStringList &tags,
              const QString &expectedTag = {},
              const std::optional<Contact> &contact = std::nullopt);
  // Adds a consultation to a saved chart; throws RecordsError (no database, no such chart, an
  // entry that may not be kept).
  void addConsultation(qint64 seq, const QDate &day, const QString &text);

signals:
  // Rows were added or removed (a save here, a phone push, a web page).
  void recordsChanged();
  void settingsFailed(const QString &why);
  // A backup made by itself failed (the older ones stay).
  void backupFailed(const QString &why);
  // The database, damaged at the start, was restored and is open now.
  void storeOpened();

private:
  bool ensureKey(QString &error);
  // After any change: the day's first backup, if the folder has none of today.
  void changed();
  void openStore();
  // The certificate both servers speak TLS with: the office's files, else the folder's own
  // (made at the first start). Throws RecordsError.
  const ServerCertificate &certificate(const ServerConfig &config);
  std::optional<ServerCertificate> certificate_;
  // Writes one setting now; a failure is reported by settingsFailed.
  void keepSetting(const QString &key, const QVariant &value);

  QString dataDir_;
  std::unique_ptr<RecordStore> store_;
  std::unique_ptr<RecordsWorker> worker_;
  QString storeError_;
  bool damaged_ = false;
  QString damage_;
  // Changes seen, and how many of them the last backup made here was posted after: the closing
  // backup is made when there are newer ones.
  quint64 changes_ = 0, backedUp_ = 0;
  QDate backupChecked_; // the day whose backup was looked for (and made if missing)
  SkyChoice sky_;
  std::unique_ptr<PlaceIndex> places_;
  std::unique_ptr<PairingKey> key_; // before the servers that use it
  std::unique_ptr<PhoneLinkServer> link_;
  std::unique_ptr<WebServer> web_;
  QString linkError_, webError_;
};

} // namespace daon
