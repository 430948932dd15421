#include "files/safefile.hpp"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/error.hpp"

namespace daon {
namespace {

[[noreturn]] void fail(const QString &path, int error) {
  throw RecordsError(QStringLiteral("%1: 파일을 쓰지 못했습니다 (%2). 기존 파일은 그대로입니다.")
                         .arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

// Creates a new file beside `path` under a name no other file has, with `mode` as the file's
// mode (the user's umask applies, as to any new file); its descriptor, and its name in `temp`.
int createBeside(const QString &path, mode_t mode, QByteArray &temp) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const QByteArray base = QFile::encodeName(path) + '.';
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = base;
    for (int i = 0; i < 8; ++i)
      temp += kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))];
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

} // namespace

void writeFileSafely(const QString &path, const QByteArray &bytes, FileAccess access) {
  // The new file lies in the target's folder, so that the final rename cannot cross a file system.
  // It is created with its mode: nothing process-wide (the umask) changes under other threads.
  QByteArray temp;
  const int fd = createBeside(path, access == FileAccess::Everyone ? 0666 : 0600, temp);
  if (fd < 0) fail(path, errno);
  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp.constData());
    fail(path, error);
  };
  const char *p = bytes.constData();
  qint64 left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon(errno);
    }
    if (n == 0) abandon(ENOSPC);
    p += n;
    left -= n;
  }
  // A file system may take the bytes and find no room for them only when they go to disk.
  if (::fsync(fd) != 0) abandon(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.constData());
    fail(path, error);
  }
  if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
    const int error = errno;
    ::unlink(temp.constData());
    fail(path, error);
  }
}

void ignoreFileSizeSignal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

void updateSettingsSafely(const QString &path, const std::function<void(QSettings &)> &change) {
  auto failed = [&](const QString &why) {
    return RecordsError(
        QStringLiteral("%1: 설정을 저장하지 못했습니다 (%2). 기존 파일은 그대로입니다.")
            .arg(path, why));
  };
  const QTemporaryDir scratch;
  if (!scratch.isValid()) throw failed(scratch.errorString());
  const QString work = scratch.filePath(QStringLiteral("settings.ini"));
  if (QFileInfo::exists(path) && !QFile::copy(path, work))
    throw failed(QStringLiteral("읽기 실패"));
  QHash<QString, QString> expected;
  {
    QSettings s(work, QSettings::IniFormat);
    change(s);
    s.sync();
    if (s.status() != QSettings::NoError) throw failed(QStringLiteral("쓰기 실패"));
    for (const QString &key : s.allKeys()) expected.insert(key, s.value(key).toString());
  }
  QFile f(work);
  if (!f.open(QIODevice::ReadOnly)) throw failed(f.errorString());
  const QByteArray bytes = f.readAll();
  f.close();
  // Qt's INI writer does not notice a short write: what it wrote must read back whole. It is read
  // under another name, since Qt keeps what it wrote under the first one and would answer from
  // that.
  const QString check = scratch.filePath(QStringLiteral("check.ini"));
  QFile c(check);
  if (!c.open(QIODevice::WriteOnly) || c.write(bytes) != bytes.size() || !c.flush())
    throw failed(c.errorString());
  c.close();
  const QSettings back(check, QSettings::IniFormat);
  for (auto it = expected.cbegin(); it != expected.cend(); ++it)
    if (back.value(it.key()).toString() != it.value()) throw failed(QStringLiteral("쓰기 실패"));
  writeFileSafely(path, bytes);
}

} // namespace daon
