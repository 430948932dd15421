#include "records/record.hpp"

#include <QDate>
#include <QJsonArray>
#include <algorithm>
#include <unordered_set>

#include "calendar/birthtime.hpp"
#include "ganji/fields.hpp"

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

namespace {

// The longest IANA zone name is about 30 characters; anything much longer is none.
constexpr int kMaxZoneLength = 64;

// A name with its topic particle: "경도는", "출생지 이름은".
QString topic(std::string_view name) {
  const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  const char16_t last = n.isEmpty() ? 0 : n.back().unicode();
  const bool closed = last >= 0xAC00 && last <= 0xD7A3 && (last - 0xAC00) % 28 != 0;
  return n + (closed ? QStringLiteral("은") : QStringLiteral("는"));
}

QString placeProblem(const RecordPlace &p) {
  const QString &place = p[PlaceField::Place].text;
  const QString &zone = p[PlaceField::Zone].text;
  if (place.size() > kMaxPlaceLength)
    return QStringLiteral("출생지 이름은 %1자까지 쓸 수 있습니다.").arg(kMaxPlaceLength);
  if (zone.size() > kMaxZoneLength)
    return QStringLiteral("알 수 없는 시간대입니다. (%1…)").arg(zone.left(kMaxZoneLength));
  if (firstUnstorableNameChar(place) >= 0)
    return QStringLiteral("출생지 이름에 쓸 수 없는 문자(제어 문자)가 있습니다.");
  if (!zone.isEmpty() && !isKnownZone(zone.toStdString()))
    return QStringLiteral("알 수 없는 시간대입니다. (%1)").arg(zone);
  // Every number within its range and every choice within its list, by the table.
  for (const PlaceFieldInfo &f : kPlaceFields) {
    const PlaceValue &v = p[f.field];
    if (f.kind == ValueKind::Number && v.number && !(*v.number >= -f.limit && *v.number <= f.limit))
      return QStringLiteral("%1 -%2에서 %2 사이여야 합니다. (%3)")
          .arg(topic(f.name), QString::number(f.limit))
          .arg(*v.number);
    if (f.kind == ValueKind::Choice && !f.accepts(v.code))
      return QStringLiteral("%1 값이 잘못되었습니다. (%2)")
          .arg(QString::fromUtf8(f.name.data(), static_cast<qsizetype>(f.name.size())))
          .arg(v.code);
  }
  if (p[PlaceField::Basis].code != 0 && !p[PlaceField::Longitude].number)
    return QStringLiteral("지방평균시와 진태양시에는 출생지의 경도가 필요합니다.");
  return {};
}

} // namespace

namespace {

QString keyOf(const RequestFieldInfo &f) {
  return QString::fromLatin1(f.key.data(), static_cast<qsizetype>(f.key.size()));
}

// The shared table's columns of the coded fields. They never change (other installations share
// the table), so a field added later never appears here: it lives in `fields`.
struct CodeColumn {
  const char *name;
  QString RecordRow::*text;
};
constexpr CodeColumn kCodeColumns[] = {{"YANGUM", &RecordRow::YANGUM},
                                       {"SEX", &RecordRow::SEX},
                                       {"YAJA", &RecordRow::YAJA},
                                       {"JUNGJONG", &RecordRow::JUNGJONG}};

QString RecordRow::*columnText(std::string_view column) {
  for (const CodeColumn &c : kCodeColumns)
    if (column == c.name) return c.text;
  return nullptr; // DOSI, a number
}

} // namespace

QString storedCodeText(const RecordRow &r, const RequestFieldInfo &f) {
  if (!f.hasColumn()) {
    const auto it = r.fields.find(keyOf(f));
    return it == r.fields.end() ? QString() : QString::number(*it);
  }
  if (const auto text = columnText(f.column)) return r.*text;
  return r.DOSI.toString();
}

std::optional<int> storedCode(const RecordRow &r, const RequestFieldInfo &f) {
  if (!f.hasColumn()) {
    const auto it = r.fields.find(keyOf(f));
    return it == r.fields.end() ? f.defaultCode : *it;
  }
  if (const auto column = columnText(f.column)) {
    // One digit, as the char(1) columns hold a code.
    const QString &text = r.*column;
    if (text.size() != 1 || text[0] < '0' || text[0] > '9') return std::nullopt;
    return text[0].unicode() - '0';
  }
  bool ok = false;
  const int code = r.DOSI.isValid() && !r.DOSI.isNull() ? r.DOSI.toInt(&ok) : 0;
  return ok ? std::optional(code) : std::nullopt;
}

void setStoredCode(RecordRow &r, const RequestFieldInfo &f, int code) {
  if (!f.hasColumn())
    r.fields[keyOf(f)] = code;
  else if (const auto column = columnText(f.column))
    r.*column = QString::number(code);
  else
    r.DOSI = code;
}

QString rowProblem(const RecordRow &r) {
  if (r.NAME.isNull()) return QStringLiteral("성명이 없습니다.");
  if (r.NAME.size() > kMaxNameLength)
    return QStringLiteral("성명은 %1자까지 입력할 수 있습니다.").arg(kMaxNameLength);
  if (firstUnstorableNameChar(r.NAME) >= 0)
    return QStringLiteral("성명에 쓸 수 없는 문자(제어 문자)가 있습니다.");
  const bool twelveDigits =
      r.BIRTH.size() == 12 &&
      std::all_of(r.BIRTH.begin(), r.BIRTH.end(), [](QChar c) { return c >= '0' && c <= '9'; });
  if (!twelveDigits)
    return QStringLiteral("생년월일시는 198010100700과 같이 숫자 12자리여야 합니다. ('%1')")
        .arg(r.BIRTH.size() > 20 ? r.BIRTH.left(20) + QStringLiteral("…") : r.BIRTH);
  // A birth whose hour is not known is kept at noon, which is what other installations show.
  if (!r.hourKnown && !r.BIRTH.endsWith(QLatin1String(kUnknownHourClock)))
    return QStringLiteral("시간 모름인 명식의 생년월일시는 12시 00분(…1200)이어야 합니다. ('%1')")
        .arg(r.BIRTH);
  // The codes, as the request field table gives their storage, ranges and names.
  for (const RequestFieldInfo &f : kRequestFields) {
    const std::optional<int> code = storedCode(r, f);
    if (!code || !f.accepts(*code))
      return QStringLiteral("%1 값이 잘못되었습니다. (%2)")
          .arg(QString::fromUtf8(f.name.data(), static_cast<qsizetype>(f.name.size())),
               storedCodeText(r, f));
  }
  for (auto it = r.fields.begin(); it != r.fields.end(); ++it)
    if (const auto f = fieldOfKey(it.key().toStdString()); !f || fieldInfo(*f).hasColumn())
      return QStringLiteral("알 수 없는 항목입니다. (%1)").arg(it.key());
  if (r.place)
    if (QString problem = placeProblem(*r.place); !problem.isEmpty()) return problem;
  if (r.memo.size() > kMaxMemoLength)
    return QStringLiteral("메모는 %1자까지 쓸 수 있습니다.").arg(kMaxMemoLength);
  if (firstUnwritableChar(r.memo) >= 0)
    return QStringLiteral("메모에 쓸 수 없는 문자(제어 문자)가 있습니다.");
  if (QString problem = phoneProblem(r.phone); !problem.isEmpty()) return problem;
  if (QString problem = emailProblem(r.email); !problem.isEmpty()) return problem;
  if (r.history.size() > static_cast<size_t>(kMaxConsultations))
    return QStringLiteral("상담 기록은 %1개까지 둘 수 있습니다.").arg(kMaxConsultations);
  for (const Consultation &c : r.history)
    if (QString problem = consultationProblem(c); !problem.isEmpty()) return problem;
  if (r.tags.size() > kMaxTags)
    return QStringLiteral("태그는 %1개까지 붙일 수 있습니다.").arg(kMaxTags);
  std::unordered_set<QString> seen;
  seen.reserve(static_cast<size_t>(r.tags.size()));
  for (const QString &t : r.tags) {
    if (QString problem = tagProblem(t); !problem.isEmpty()) return problem;
    if (!seen.insert(t).second) return QStringLiteral("같은 태그가 두 번 있습니다. ('%1')").arg(t);
  }
  return {};
}

QString tagProblem(const QString &tag) {
  if (tag.isEmpty()) return QStringLiteral("빈 태그는 붙일 수 없습니다.");
  if (tag.size() > kMaxTagLength)
    return QStringLiteral("태그는 %1자까지입니다. ('%2…')")
        .arg(kMaxTagLength)
        .arg(tag.left(kMaxTagLength));
  for (const QChar c : tag)
    if (c.isSpace() || c.unicode() < 0x20 || c == QChar(0x7F) || c == ',' || c == '#')
      return QStringLiteral("태그에는 빈칸, 쉼표, '#'을 쓸 수 없습니다. ('%1')").arg(tag);
  if (firstUnwritableChar(tag) >= 0)
    return QStringLiteral("태그에 쓸 수 없는 문자가 있습니다. ('%1')").arg(tag);
  return {};
}

QString phoneProblem(const QString &phone) {
  if (phone.isEmpty()) return {};
  if (phone.size() > kMaxPhoneLength)
    return QStringLiteral("전화번호는 %1자까지 쓸 수 있습니다.").arg(kMaxPhoneLength);
  int digits = 0;
  for (const QChar c : phone) {
    if (c >= '0' && c <= '9')
      ++digits;
    else if (c != ' ' && c != '+' && c != '-' && c != '(' && c != ')')
      return QStringLiteral("전화번호에는 숫자, 빈칸, +, -, 괄호만 쓸 수 있습니다. ('%1')")
          .arg(phone);
  }
  if (digits < 7)
    return QStringLiteral("전화번호는 숫자가 7자리 이상이어야 합니다. ('%1')").arg(phone);
  return {};
}

QString emailProblem(const QString &email) {
  if (email.isEmpty()) return {};
  if (email.size() > kMaxEmailLength)
    return QStringLiteral("이메일 주소는 %1자까지 쓸 수 있습니다.").arg(kMaxEmailLength);
  for (const QChar c : email)
    if (c.isSpace() || c.unicode() < 0x20 || c == QChar(0x7F) ||
        c.category() == QChar::Other_Control)
      return QStringLiteral("이메일 주소에는 빈칸이나 제어 문자를 쓸 수 없습니다.");
  const qsizetype at = email.indexOf('@');
  const QString domain = email.mid(at + 1);
  const bool valid = at > 0 && email.indexOf('@', at + 1) < 0 && domain.contains('.') &&
                     !domain.startsWith('.') && !domain.endsWith('.') &&
                     !domain.contains(QLatin1String("..")) && firstUnwritableChar(email) < 0;
  if (!valid)
    return QStringLiteral("이메일 주소는 name@example.com과 같아야 합니다. ('%1')").arg(email);
  return {};
}

QString consultationProblem(const Consultation &c) {
  // Lengths first: a day of megabytes is refused without being read.
  const QDate day = c.DAY.size() == 10 ? QDate::fromString(c.DAY, Qt::ISODate) : QDate();
  if (!day.isValid())
    return QStringLiteral("상담 날짜는 2026-12-01과 같은 날짜여야 합니다. ('%1')")
        .arg(c.DAY.size() > 20 ? c.DAY.left(20) + QStringLiteral("…") : c.DAY);
  if (c.TEXT.trimmed().isEmpty()) return QStringLiteral("상담 내용이 비어 있습니다.");
  if (c.TEXT.size() > kMaxMemoLength)
    return QStringLiteral("상담 내용은 %1자까지 쓸 수 있습니다.").arg(kMaxMemoLength);
  if (firstUnwritableChar(c.TEXT) >= 0)
    return QStringLiteral("상담 내용에 쓸 수 없는 문자(제어 문자)가 있습니다.");
  return {};
}

QString phoneDigits(const QString &text) {
  QString out;
  for (const QChar c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

QStringList splitTags(const QString &text) {
  QStringList parts;
  for (const QString &part : text.split(','))
    if (QString t = part.trimmed(); !t.isEmpty()) parts << std::move(t);
  return uniqueTags(parts);
}

QStringList uniqueTags(const QStringList &tags) {
  QStringList out;
  std::unordered_set<QString> seen;
  for (const QString &t : tags)
    if (seen.insert(t).second) out << t;
  return out;
}

QJsonObject recordObject(const RecordRow &r, bool withNote, bool withHistory) {
  auto code = [](const QString &text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? QJsonValue(v) : QJsonValue(QJsonValue::Null);
  };
  QJsonObject o{
      {"seq", r.SEQ},
      {"name", r.NAME},
      {"birth", r.BIRTH},
  };
  for (const RequestFieldInfo &f : kRequestFields) {
    const QString text = storedCodeText(r, f);
    o[keyOf(f)] = f.hasColumn() || !text.isNull() ? code(text) : QJsonValue(f.defaultCode);
  }
  o["regDate"] = r.REG_DATE;
  // Only when the hour is not known: a row with its hour reads as it always did.
  if (!r.hourKnown) o[QLatin1String(kHourKnownKey)] = false;
  if (r.place) {
    // Each field under its key, as its entry says when (kPlaceFields); a choice by its word.
    QJsonObject place;
    for (const PlaceFieldInfo &f : kPlaceFields) {
      const PlaceValue &v = (*r.place)[f.field];
      const bool always = f.inRecord == Written::Always;
      const QString key =
          QString::fromLatin1(f.member.data(), static_cast<qsizetype>(f.member.size()));
      switch (f.kind) {
      case ValueKind::Text:
        if (always || !v.text.isEmpty()) place[key] = v.text;
        break;
      case ValueKind::Number:
        if (v.number)
          place[key] = *v.number;
        else if (always)
          place[key] = QJsonValue(QJsonValue::Null);
        break;
      case ValueKind::Choice:
        if (always || (f.accepts(v.code) && v.code != 0))
          place[key] = QString::fromUtf8(f.wordOf(v.code).data(),
                                         static_cast<qsizetype>(f.wordOf(v.code).size()));
        break;
      }
    }
    o["place"] = place;
  }
  // Only when there is one: the rows without them (and their tags) stay as they were.
  if (!r.phone.isEmpty()) o["phone"] = r.phone;
  if (!r.email.isEmpty()) o["email"] = r.email;
  if (withHistory && !r.history.empty()) {
    QJsonArray history;
    for (const Consultation &c : r.history)
      history.append(QJsonObject{{"date", c.DAY}, {"text", c.TEXT}});
    o["history"] = history;
  }
  if (withNote) {
    o["memo"] = r.memo.isNull() ? QStringLiteral("") : r.memo;
    o["tags"] = QJsonArray::fromStringList(r.tags);
  }
  return o;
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

int findNamePrefix(int count, const std::function<const RecordRow &(int)> &row,
                   const QString &prefix) {
  if (prefix.isEmpty()) return -1;
  for (int i = 0; i < count; ++i)
    if (row(i).NAME.startsWith(prefix, Qt::CaseInsensitive)) return i;
  return -1;
}

int findNamePrefix(const RecordRows &rows, const QString &prefix) {
  return findNamePrefix(
      static_cast<int>(rows.size()),
      [&](int i) -> const RecordRow & { return rows[static_cast<size_t>(i)]; }, prefix);
}

QString birthDisplayText(const QString &b) {
  return b.mid(0, 4) + "년 " + b.mid(4, 2) + "월 " + b.mid(6, 2) + "일 " + b.mid(8, 2) + "시 " +
         b.mid(10, 2) + "분 ";
}

QString birthDisplayText(const RecordRow &row) {
  if (row.hourKnown) return birthDisplayText(row.BIRTH);
  const QString &b = row.BIRTH;
  return b.mid(0, 4) + "년 " + b.mid(4, 2) + "월 " + b.mid(6, 2) + "일 " +
         QStringLiteral("시간 모름 ");
}

QString yangumDisplayText(const QString &y) {
  if (y == "0") return QStringLiteral("양");
  if (y == "1") return QStringLiteral("음");
  if (y == "2") return QStringLiteral("윤");
  return QString();
}

} // namespace daon
