#include "records/pairingkey.hpp"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <sys/stat.h>

#include "files/safefile.hpp"

namespace daon {
namespace {

QByteArray randomHex(int bytes) {
  QByteArray raw(bytes, '\0');
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
  return raw.toHex();
}

bool isKey(const QByteArray &text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

QByteArray hashOf(const QByteArray &session) {
  return QCryptographicHash::hash(session, QCryptographicHash::Sha256).toHex();
}

qint64 nowOr(qint64 now) {
  return now > 0 ? now : QDateTime::currentMSecsSinceEpoch();
}

} // namespace

PairingKey::PairingKey(QString dataDir, QObject *parent)
    : QObject(parent), path_(QDir(dataDir).filePath(QLatin1String(kFileName))),
      sessionsPath_(QDir(dataDir).filePath(QLatin1String(kSessionsFileName))) {
  connect(&watch_, &QTimer::timeout, this, [this] { refresh(); });
  keyStamp_ = stampOf(path_);
  QFile f(path_);
  if (f.open(QIODevice::ReadOnly)) {
    const QByteArray stored = f.readAll().trimmed();
    if (isKey(stored)) {
      key_ = QString::fromLatin1(stored);
      return;
    }
  }
  renew();
}

PairingKey::Stamp PairingKey::stampOf(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {static_cast<qint64>(st.st_dev), static_cast<qint64>(st.st_ino),
          static_cast<qint64>(st.st_size),
          static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

QByteArray PairingKey::keyTag() const {
  return QCryptographicHash::hash(key_.toLatin1(), QCryptographicHash::Sha256).toHex().left(16);
}

QString PairingKey::key() {
  refresh();
  return key_;
}

void PairingKey::renew() {
  // The new key takes effect only once it is on disk.
  const QString fresh = QString::fromLatin1(randomHex(16)); // 128 bits
  writeFileSafely(path_, fresh.toLatin1() + '\n');
  key_ = fresh;
  keyStamp_ = stampOf(path_);
  // Every session opened with the old key ends with it (they carry its digest, so they end even
  // where the sessions file is read before it is written again below).
  sessions_.clear();
  save();
  emit keyChanged();
}

bool PairingKey::refresh() {
  const Stamp stamp = stampOf(path_);
  if (stamp == keyStamp_) return false;
  keyStamp_ = stamp;
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) return false; // gone: the key known stays until a new one
  const QByteArray stored = f.readAll().trimmed();
  if (!isKey(stored) || QString::fromLatin1(stored) == key_) return false;
  key_ = QString::fromLatin1(stored);
  sessionsStamp_ = {}; // read again: the sessions of the old key have ended
  emit keyChanged();
  return true;
}

void PairingKey::watch() {
  watch_.start(kWatchIntervalMs);
}

bool PairingKey::matches(const QByteArray &candidate) {
  refresh();
  const QByteArray key = key_.toLatin1();
  if (candidate.size() != key.size()) return false;
  unsigned char diff = 0; // the same time for every wrong key of the right length
  for (qsizetype i = 0; i < key.size(); ++i)
    diff |= static_cast<unsigned char>(candidate[i] ^ key[i]);
  return diff == 0;
}

void PairingKey::reload() {
  refresh();
  const Stamp stamp = stampOf(sessionsPath_);
  if (stamp == sessionsStamp_ && stamp.inode >= 0) return;
  sessionsStamp_ = stamp;
  sessions_.clear();
  QFile f(sessionsPath_);
  if (!f.open(QIODevice::ReadOnly)) return;
  const QByteArray current = keyTag();
  // One session a line: hash, created, last used, the browser's own words, the key's digest. A
  // line written before sessions carried the digest belongs to the key of its time, which is the
  // key in the file now unless a new one was made since (which emptied the file).
  for (const QByteArray &line : f.readAll().split('\n')) {
    const QList<QByteArray> parts = line.split('\t');
    if (parts.size() < 3 || parts[0].size() != 64) continue;
    Stored s;
    s.created = parts[1].toLongLong();
    s.lastUsed = parts[2].toLongLong();
    if (parts.size() > 3) s.agent = QString::fromUtf8(parts[3]);
    s.keyTag = parts.size() > 4 ? parts[4].trimmed() : current;
    if (s.keyTag != current) continue; // opened with a key that is no longer
    sessions_.insert(parts[0], s);
  }
}

void PairingKey::save() {
  QByteArray out;
  const QByteArray current = keyTag();
  for (auto it = sessions_.cbegin(); it != sessions_.cend(); ++it) {
    if (it->keyTag != current) continue;
    QString agent = it->agent.left(200);
    agent.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
    out += it.key() + '\t' + QByteArray::number(it->created) + '\t' +
           QByteArray::number(it->lastUsed) + '\t' + agent.toUtf8() + '\t' + current + '\n';
  }
  writeFileSafely(sessionsPath_, out);
  sessionsStamp_ = {}; // read back what was written, with its new time
  reload();
}

QByteArray PairingKey::openSession(const QString &agent, qint64 now) {
  now = nowOr(now);
  reload();
  const QByteArray s = randomHex(32);
  // Sessions long unused go when a new one is kept.
  for (auto it = sessions_.begin(); it != sessions_.end();)
    it = now - it->lastUsed > kSessionLifetimeMs ? sessions_.erase(it) : std::next(it);
  sessions_.insert(hashOf(s), Stored{agent, now, now, keyTag()});
  save();
  return s;
}

PairingKey::SessionCheck PairingKey::checkSession(const QByteArray &session, qint64 now) {
  if (session.isEmpty()) return {};
  now = nowOr(now);
  reload();
  const auto it = sessions_.find(hashOf(session));
  if (it == sessions_.end() || now - it->lastUsed > kSessionLifetimeMs) return {};
  if (now - it->lastUsed < kRenewAfterMs) return {true, false};
  it->lastUsed = now;
  try {
    save();
  } catch (const std::exception &) {
    return {true, false}; // still valid; the lifetime is extended another time
  }
  return {true, true};
}

std::vector<PairingKey::SessionInfo> PairingKey::sessions() {
  reload();
  std::vector<SessionInfo> out;
  for (auto it = sessions_.cbegin(); it != sessions_.cend(); ++it)
    out.push_back({it.key(), it->agent, it->created, it->lastUsed});
  std::sort(out.begin(), out.end(),
            [](const SessionInfo &a, const SessionInfo &b) { return a.lastUsed > b.lastUsed; });
  return out;
}

bool PairingKey::revoke(const QByteArray &id) {
  reload();
  if (!sessions_.remove(id)) return false;
  save();
  return true;
}

bool PairingKey::limited(const QString &address, qint64 now) {
  auto it = failures_.find(address);
  if (it == failures_.end()) return false;
  while (!it->empty() && now - it->front() > 60000) it->pop_front();
  return static_cast<int>(it->size()) >= kFailuresPerMinute;
}

void PairingKey::recordFailure(const QString &address, qint64 now) {
  failures_[address].push_back(now);
}

} // namespace daon
