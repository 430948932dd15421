#include "files/safefile.hpp"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <cerrno>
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

} // namespace

void writeFileSafely(const QString &path, const QByteArray &bytes, FileAccess access) {
  // The new file lies in the target's folder, so that the final rename cannot cross a file system.
  QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
  const int fd = ::mkstemp(temp.data()); // created 0600
  if (fd < 0) fail(path, errno);
  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp.constData());
    fail(path, error);
  };
  if (access == FileAccess::Everyone) {
    // What the user's umask allows, as any new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) abandon(errno);
  }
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
