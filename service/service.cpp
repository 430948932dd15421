#include "service/service.hpp"

#include <QDir>
#include <QNetworkInterface>
#include <QPromise>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

#include "files/safefile.hpp"
#include "ganji/boundaries.hpp"
#include "link/phonelink.hpp"
#include "records/certificate.hpp"
#include "records/pairingkey.hpp"
#include "records/recordstore.hpp"
#include "records/recordsworker.hpp"
#include "web/gate.hpp"
#include "web/webserver.hpp"

namespace daon {

Service::Service(QString dataDir, QObject *parent) : QObject(parent), dataDir_(std::move(dataDir)) {
  // The worker serves a restore too, when the database could not be opened.
  worker_ = std::make_unique<RecordsWorker>(dataDir_);
  openStore();
  connect(this, &Service::recordsChanged, this, &Service::changed);
  const QSettings s(settingsPath(), QSettings::IniFormat);
  // The choices of the run, each kept under its settings key by its word (kRunChoices).
  RunChoices chosen;
  for (const RunChoiceInfo &c : kRunChoices)
    c.set(chosen, c.codeOf(s.value(runSettingsKey(c.choice)).toString().toStdString()));
  sky_.setKind(chosen.sky);
  // The search index follows the sky the program charts under.
  const auto indexUnderTheSky = [this] {
    if (store_) store_->setSky(sky_.sky());
    worker_->setSky(sky_.kind(), sky_.chosenLunarMonths());
  };
  // Each is one setting: kept the moment it changes, for every surface and the next start.
  const auto keepChoice = [this](const RunChoiceInfo &c, int code) {
    const std::string_view word = c.words[static_cast<size_t>(code)];
    keepSetting(runSettingsKey(c.choice),
                QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())));
  };
  connect(&sky_, &SkyChoice::changed, this, [indexUnderTheSky, keepChoice](SkyKind kind) {
    indexUnderTheSky();
    keepChoice(runChoiceInfo(RunChoice::Sky), static_cast<int>(kind));
  });
  sky_.setLunarMonths(chosen.lunar);
  indexUnderTheSky();
  connect(&sky_, &SkyChoice::lunarMonthsChanged, this,
          [indexUnderTheSky, keepChoice](std::optional<LunarMonths> months) {
            indexUnderTheSky();
            if (months) keepChoice(runChoiceInfo(RunChoice::Lunar), static_cast<int>(*months));
          });
  sky_.setUncertainty(s.value(kUncertaintySettingsKey, 30).toInt());
  connect(&sky_, &SkyChoice::uncertaintyChanged, this,
          [this](int minutes) { keepSetting(kUncertaintySettingsKey, minutes); });
  const int basis = s.value(kBasisSettingsKey, 0).toInt();
  sky_.setBasis(basis >= 0 && basis <= 2 ? static_cast<TimeBasis>(basis) : TimeBasis::Standard);
  connect(&sky_, &SkyChoice::basisChanged, this,
          [this](TimeBasis b) { keepSetting(kBasisSettingsKey, static_cast<int>(b)); });
  ReadingOptions readings;
  readings.stemClash = stemClashRuleOf(s.value(kStemClashSettingsKey).toString().toStdString())
                           .value_or(StemClashRule::Chart);
  readings.starBasis = starBasisOf(s.value(kStarBasisSettingsKey).toString().toStdString())
                           .value_or(StarBasis::Year);
  readings.luckStart = luckStartRuleOf(s.value(kLuckStartSettingsKey).toString().toStdString())
                           .value_or(LuckStartRule::Age);
  sky_.setReadings(readings);
  sky_.setPrintHeader(s.value(kPrintOfficeKey).toString(), s.value(kPrintContactKey).toString());
  connect(&sky_, &SkyChoice::printHeaderChanged, this,
          [this](const QString &office, const QString &contact) {
            try {
              updateSettings([&](QSettings &s) {
                s.setValue(QLatin1String(kPrintOfficeKey), office);
                s.setValue(QLatin1String(kPrintContactKey), contact);
              });
            } catch (const std::exception &e) {
              emit settingsFailed(QString::fromUtf8(e.what()));
            }
          });
  connect(&sky_, &SkyChoice::readingsChanged, this, [this](const ReadingOptions &r) {
    keepSetting(kStemClashSettingsKey, QString::fromUtf8(stemClashRuleName(r.stemClash).data()));
    keepSetting(kStarBasisSettingsKey, QString::fromUtf8(starBasisName(r.starBasis).data()));
    keepSetting(kLuckStartSettingsKey, QString::fromUtf8(luckStartRuleName(r.luckStart).data()));
  });
}

void Service::keepSetting(const QString &key, const QVariant &value) {
  try {
    updateSettings([&](QSettings &s) { s.setValue(key, value); });
  } catch (const std::exception &e) {
    emit settingsFailed(QString::fromUtf8(e.what()));
  }
}

const PlaceIndex &Service::places() {
  if (!places_) places_ = std::make_unique<PlaceIndex>();
  return *places_;
}

void Service::openStore() {
  storeError_.clear();
  damaged_ = false;
  damage_.clear();
  try {
    store_ = std::make_unique<RecordStore>(dataDir_);
    store_->setSky(sky_.sky());
  } catch (const DamagedDatabaseError &e) {
    damaged_ = true;
    damage_ = e.path + QStringLiteral(": ") + e.damage;
    storeError_ = e.message();
  } catch (const std::exception &e) {
    storeError_ = QString::fromUtf8(e.what());
  }
}

Service::~Service() {
  stopServers();
  // The last changes are kept in a backup as the program closes; the worker's destructor waits
  // for it (and for whatever was queued before it).
  if (store_ && changes_ > backedUp_) {
    const QString database = store_->databasePath(), folder = backupFolder();
    worker_->postWithoutStore(
        [database, folder] {
          try {
            makeBackup(database, folder);
          } catch (const std::exception &e) {
            qWarning("%s", e.what());
          }
        },
        [](const QString &) {});
  }
  worker_.reset();
}

QString Service::backupFolder() const {
  return backupFolderOf(dataDir_);
}

void Service::setBackupFolder(const QString &folder) {
  updateSettings([&](QSettings &s) {
    if (folder.isEmpty())
      s.remove(QLatin1String(kBackupFolderKey));
    else
      s.setValue(QLatin1String(kBackupFolderKey), folder);
  });
}

void Service::changed() {
  ++changes_;
  const QDate today = QDate::currentDate();
  if (!store_ || backupChecked_ == today) return;
  backupChecked_ = today;
  const QString database = store_->databasePath(), folder = backupFolder();
  auto made = std::make_shared<bool>(false);
  worker_->postWithoutStore(
      [database, folder, today, made] {
        for (const BackupInfo &b : daon::listBackups(folder, false))
          if (b.made.date() == today) return;
        makeBackup(database, folder);
        *made = true;
      },
      [this, made, at = changes_](const QString &error) {
        if (!error.isNull())
          emit backupFailed(error);
        else if (*made)
          backedUp_ = std::max(backedUp_, at);
      });
}

void Service::backupNow(BackupMade done) {
  if (!store_) {
    done({}, storeError_.isEmpty() ? QStringLiteral("데이터베이스가 열려 있지 않습니다.")
                                   : storeError_);
    return;
  }
  const QString database = store_->databasePath(), folder = backupFolder();
  auto made = std::make_shared<BackupInfo>();
  worker_->postWithoutStore(
      [database, folder, made] { *made = makeBackup(database, folder); },
      [this, made, at = changes_, done = std::move(done)](const QString &error) {
        if (error.isNull()) backedUp_ = std::max(backedUp_, at);
        done(*made, error);
      });
}

void Service::listBackups(BackupsListed done) {
  auto list = std::make_shared<std::vector<BackupInfo>>();
  worker_->postWithoutStore(
      [folder = backupFolder(), list] { *list = daon::listBackups(folder); },
      [list, done = std::move(done)](const QString &error) { done(*list, error); });
}

void Service::newestGoodBackup(BackupMade done) {
  auto found = std::make_shared<BackupInfo>();
  worker_->postWithoutStore(
      [folder = backupFolder(), found] {
        if (const auto b = daon::newestGoodBackup(folder)) *found = *b;
      },
      [found, done = std::move(done)](const QString &error) { done(*found, error); });
}

void Service::restore(const QString &backupPath, Restored done) {
  auto result = std::make_shared<RestoreResult>();
  const QString database = QDir(dataDir_).filePath(QString::fromLatin1(RecordStore::kDatabaseFile));
  worker_->postWithoutStore(
      [database, backupPath, result] { *result = restoreBackup(database, backupPath); },
      [this, result, done = std::move(done)](const QString &error) {
        if (error.isNull() && !store_) {
          openStore();
          if (store_) emit storeOpened();
        }
        if (error.isNull()) emit recordsChanged();
        done(*result, error);
      });
}

QString Service::settingsPath() const {
  return QDir(dataDir_).filePath(QStringLiteral("daon.ini"));
}

void Service::updateSettings(const std::function<void(QSettings &)> &change) const {
  updateSettingsSafely(settingsPath(), change);
}

bool Service::ensureKey(QString &error) {
  if (key_) return true;
  try {
    key_ = std::make_unique<PairingKey>(dataDir_); // one key for the link and the pages
    key_->watch(); // a new key made by another process ends this one's sessions and links too
    return true;
  } catch (const std::exception &e) {
    error = QString::fromUtf8(e.what()); // the key file cannot be written
    return false;
  }
}

const ServerCertificate &Service::certificate(const ServerConfig &config) {
  if (!certificate_)
    certificate_ =
        config.certificateFile.isEmpty()
            ? ServerCertificates::ofFolder(
                  dataDir_,
                  [] {
                    QStringList hosts;
                    for (const QHostAddress &a : QNetworkInterface::allAddresses())
                      if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                        hosts << a.toString();
                    return hosts;
                  }())
            : ServerCertificates::fromFiles(config.certificateFile, config.keyFile);
  return *certificate_;
}

static QHostAddress listenAddress(const ServerConfig &config) {
  return config.address.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4)
                                  : QHostAddress(config.address);
}

bool Service::startLink(const ServerConfig &config) {
  linkError_.clear();
  if (!store_) {
    linkError_ = storeError_;
    return false;
  }
  if (!ensureKey(linkError_)) return false;
  link_ = std::make_unique<PhoneLinkServer>(*store_, *key_);
  connect(link_.get(), &PhoneLinkServer::recordsChanged, this, &Service::recordsChanged);
  if (!link_->start(config.linkPort, listenAddress(config))) {
    linkError_ = link_->errorString();
    link_.reset();
    return false;
  }
  // The frames over TLS beside it, with the certificate of the pages.
  try {
    const ServerCertificate &c = certificate(config);
    const std::optional<QSslConfiguration> tls = serverTls(c.certificatePem, c.keyPem);
    if (!tls) throw RecordsError(QStringLiteral("인증서나 키를 읽을 수 없습니다."));
    if (!link_->startTls(config.linkSecurePort(), listenAddress(config), *tls))
      throw RecordsError(link_->errorString());
  } catch (const std::exception &e) {
    linkError_ = QString::fromUtf8(e.what());
    link_.reset();
    return false;
  }
  return true;
}

bool Service::startWeb(const ServerConfig &config) {
  webError_.clear();
  if (!ensureKey(webError_)) return false;
  web_ = std::make_unique<WebServer>(store_.get(), *key_);
  web_->setSky(&sky_);
  web_->setPlaces([this]() -> const PlaceIndex & { return places(); });
  connect(web_.get(), &WebServer::recordsChanged, this, &Service::recordsChanged);
  if (!web_->start(config.httpPort, listenAddress(config))) {
    webError_ = web_->errorString();
    web_.reset();
    return false;
  }
  // The search index brought up to date now, on the worker, rather than by the first phone's
  // search (after an import by another program it computes every chart once).
  if (worker_) worker_->post(&RecordsWorker::indexQuietly, [](const QString &) {});
  // HTTPS beside it: names, births and the key are never sent in plain text over the LAN.
  try {
    const ServerCertificate &certificate = this->certificate(config);
    if (!web_->startTls(config.tlsPort(), listenAddress(config), certificate.certificatePem,
                        certificate.keyPem, certificate.fingerprint))
      throw RecordsError(web_->errorString());
  } catch (const std::exception &e) {
    webError_ = QString::fromUtf8(e.what());
    web_.reset();
    return false;
  }
  return true;
}

void Service::stopServers() {
  if (link_) link_->stop();
  link_.reset();
  web_.reset();
}

void Service::save(const ChartRequest &request, const QString &memo, const QStringList &tags,
                   Saved done, const std::optional<Contact> &contact) {
  if (!store_) {
    done(-1, QStringLiteral("데이터베이스가 열려 있지 않아 저장할 수 없습니다."));
    return;
  }
  auto seq = std::make_shared<qint64>(-1);
  worker_->post(
      [request, memo, tags, contact, seq](RecordStore &store) {
        *seq = store.insertRequest(request, memo, tags, contact);
      },
      [this, seq, done = std::move(done)](const QString &error) {
        if (error.isNull()) emit recordsChanged();
        done(error.isNull() ? *seq : -1, error);
      });
}

void Service::loadBook(RecordOrder order, BookRead done) {
  if (!store_) {
    done(std::make_shared<const std::vector<BookEntry>>(), storeError_);
    return;
  }
  auto book = std::make_shared<std::vector<BookEntry>>();
  worker_->post(
      [order, book](RecordStore &store) { *book = store.book(order); },
      [book, done = std::move(done)](const QString &error) {
        done(error.isNull() ? Book(book) : std::make_shared<const std::vector<BookEntry>>(), error);
      });
}

QFuture<std::vector<char>> Service::hangingRows(Book book) const {
  // Copies of the choices: the sky of the windows' thread is not shared (its cache is not safe
  // between threads), so the computation makes a sky of its own.
  const SkyKind terms = sky_.kind();
  const std::optional<LunarMonths> months = sky_.chosenLunarMonths();
  const int uncertainty = sky_.uncertainty();
  return QtConcurrent::run(
      [book = std::move(book), terms, months, uncertainty](QPromise<std::vector<char>> &promise) {
        const std::vector<BookEntry> &rows = *book;
        promise.setProgressRange(0, static_cast<int>(rows.size()));
        Skies skies;
        const Sky &sky = skies.sky(terms, months);
        std::vector<char> hangs(rows.size(), 0);
        for (size_t i = 0; i < rows.size(); ++i) {
          if (i % 512 == 0) {
            if (promise.isCanceled()) return;
            promise.setProgressValue(static_cast<int>(i));
          }
          const RecordRow &row = rows[i].row;
          // A row that may not be stored is not charted, so not listed; a placed one is read at its
          // place.
          if (!rowProblem(row).isEmpty()) continue;
          try {
            hangs[i] = hangsWithin(validateRequest(requestOfRecord(row), sky), uncertainty) ? 1 : 0;
          } catch (const std::exception &) {
          }
        }
        promise.setProgressValue(static_cast<int>(rows.size()));
        promise.addResult(std::move(hangs));
      });
}

void Service::update(qint64 seq, const ChartRequest &request, const QString &memo,
                     const QStringList &tags, const QString &expectedTag,
                     const std::optional<Contact> &contact) {
  if (!store_)
    throw RecordsError(QStringLiteral("데이터베이스가 열려 있지 않아 고칠 수 없습니다."));
  store_->updateRequest(seq, request, memo, tags, expectedTag, contact);
  emit recordsChanged();
}

void Service::addConsultation(qint64 seq, const QDate &day, const QString &text) {
  if (!store_)
    throw RecordsError(
        QStringLiteral("데이터베이스가 열려 있지 않아 상담 기록을 더할 수 없습니다."));
  store_->addConsultation(seq, day, text);
}

} // namespace daon
