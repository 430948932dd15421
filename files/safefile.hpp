// Writing a whole file so that a failure leaves the previous file as it was: the bytes go to a
// new file beside it, every write and the flush to disk are checked, and only then does the new
// file take the old one's name. Qt's QSaveFile misses a short write and a failed flush.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QSettings;

namespace daon {

// What the new file may be read by. People's birth data is for the owner only.
enum class FileAccess { OwnerOnly, Everyone };

// Replaces (or creates) `path` with `bytes`; throws RecordsError naming the file and the reason,
// with nothing changed, when any step fails.
void writeFileSafely(const QString &path, const QByteArray &bytes,
                     FileAccess access = FileAccess::OwnerOnly);

// A write past the process's file-size limit (ulimit -f) would end the program with SIGXFSZ and
// leave the new file behind; with the signal ignored the write fails with EFBIG and the writer
// above removes its file and says why. The program calls this once as it starts.
void ignoreFileSizeSignal();

// Changes a settings file (Qt's INI format) through `change` and writes it with
// writeFileSafely: the new text is made and read back in a scratch folder first, so that a file
// cut short anywhere never replaces the old one. Throws RecordsError saying why.
void updateSettingsSafely(const QString &path, const std::function<void(QSettings &)> &change);

} // namespace daon
