#include "records/record.hpp"

namespace daon {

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
