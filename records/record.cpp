#include "records/record.hpp"

namespace daon {

qsizetype firstUnwritableChar(const QString &text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) return i;
    if (c == 0xFFFE || c == 0xFFFF) return i;
    if (QChar::isHighSurrogate(c)) {
      if (i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
        ++i;
        continue;
      }
      return i;
    }
    if (QChar::isLowSurrogate(c)) return i;
  }
  return -1;
}

qsizetype firstUnstorableNameChar(const QString &name) {
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    if (c < 0x20 || c == 0x7F) return i;
  }
  return firstUnwritableChar(name);
}

const char *orderColumn(RecordOrder order) {
  switch (order) {
  case RecordOrder::Birth:
    return "BIRTH";
  case RecordOrder::Yangum:
    return "YANGUM";
  case RecordOrder::Name:
    break;
  }
  return "NAME";
}

int findNamePrefix(const RecordRows &rows, const QString &prefix) {
  if (prefix.isEmpty()) return -1;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].NAME.startsWith(prefix, Qt::CaseInsensitive)) return static_cast<int>(i);
  return -1;
}

QString birthDisplayText(const QString &b) {
  return b.mid(0, 4) + "년 " + b.mid(4, 2) + "월 " + b.mid(6, 2) + "일 " + b.mid(8, 2) + "시 " +
         b.mid(10, 2) + "분 ";
}

QString yangumDisplayText(const QString &y) {
  if (y == "0") return QStringLiteral("양");
  if (y == "1") return QStringLiteral("음");
  if (y == "2") return QStringLiteral("윤");
  return QString();
}

} // namespace daon
