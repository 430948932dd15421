// Record files (*.daon) and the phone link's payload: one UTF-8 XML document holding the table's
// columns and rows. See docs/record-file.md.
#pragma once

#include <QByteArray>
#include <QString>

#include "records/record.hpp"

namespace daon {

QByteArray writeRecordDocument(const RecordRows &rows);

// Throws RecordsError naming `source` and what is wrong when the bytes are not a record
// document or a row lacks NAME or BIRTH.
RecordRows readRecordDocument(const QByteArray &bytes, const QString &source);

} // namespace daon
