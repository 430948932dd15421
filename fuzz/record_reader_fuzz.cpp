// libFuzzer target: the record document reader must reject bad input with RecordsError only.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "records/recordfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  try {
    const daon::RecordRows rows = daon::readRecordDocument(bytes, QStringLiteral("fuzz"));
    // Whatever was read writes back and reads again to the same rows.
    const daon::RecordRows again =
        daon::readRecordDocument(daon::writeRecordDocument(rows), QStringLiteral("again"));
    if (again.size() != rows.size()) __builtin_trap();
    for (size_t i = 0; i < rows.size(); ++i)
      if (again[i].NAME != rows[i].NAME || again[i].BIRTH != rows[i].BIRTH) __builtin_trap();
  } catch (const daon::RecordsError &) {
  }
  return 0;
}
