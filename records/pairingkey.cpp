#include "records/pairingkey.hpp"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include "records/safefile.hpp"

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

} // namespace

PairingKey::PairingKey(QString dataDir) : path_(QDir(dataDir).filePath(QLatin1String(kFileName))) {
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

void PairingKey::renew() {
  // The new key takes effect only once it is on disk.
  const QString fresh = QString::fromLatin1(randomHex(16)); // 128 bits
  writeFileSafely(path_, fresh.toLatin1() + '\n');
  key_ = fresh;
  sessions_.clear();
}

bool PairingKey::matches(const QByteArray &candidate) const {
  const QByteArray key = key_.toLatin1();
  if (candidate.size() != key.size()) return false;
  unsigned char diff = 0; // the same time for every wrong key of the right length
  for (qsizetype i = 0; i < key.size(); ++i)
    diff |= static_cast<unsigned char>(candidate[i] ^ key[i]);
  return diff == 0;
}

QByteArray PairingKey::openSession() {
  const QByteArray s = randomHex(32);
  sessions_.insert(s);
  return s;
}

bool PairingKey::validSession(const QByteArray &session) const {
  return !session.isEmpty() && sessions_.contains(session);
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
