// The one error of the stored files and records: a file not written, a record refused, the
// database unreadable. what() is UTF-8 text for the user and names the file or row.
#pragma once

#include <QString>
#include <stdexcept>

namespace daon {

class RecordsError : public std::runtime_error {
public:
  explicit RecordsError(const QString &message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromUtf8(what()); }
};

} // namespace daon
