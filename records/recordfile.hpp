// Record files (*.daon) and the phone link's payload: one UTF-8 XML document holding the table's
// columns and rows. See docs/record-file.md.
#pragma once

#include <QByteArray>
#include <QString>

#include "records/record.hpp"

namespace daon {

QByteArray writeRecordDocument(const RecordRows &rows);

// More attributes than this in one element refuse the document before it is parsed: the XML
// reader's time grows with the square of an element's attribute count.
inline constexpr int kMaxAttributesPerElement = 40;

// Throws RecordsError naming `source` and what is wrong when the bytes are not a record
// document, an element has too many attributes or a row lacks NAME or BIRTH. The rows are not
// validated here: a fetched or exported table is read as it is; the merge checks every row.
RecordRows readRecordDocument(const QByteArray &bytes, const QString &source);

} // namespace daon
