#include "records/clientsheet.hpp"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

#include "ganji/ganji.hpp"
#include "ganji/lookups.hpp"
#include "ganji/palja.hpp"
#include "ganji/request.hpp"
#include "records/recordstore.hpp"

namespace daon {

namespace {

// Headers compare without case, blanks and the punctuation people put in them ("양력/음력",
// "Birth Date" and "birth_date" alike).
QString headerKey(const QString &text) {
  QString out;
  for (const QChar c : text)
    if (!c.isSpace() && !QStringLiteral("/_-().·:").contains(c)) out += c.toLower();
  return out;
}

QString u(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The Korean header of a place field without a caption of its own in the field table.
QString placeHeader(const PlaceFieldInfo &f) {
  if (!f.caption.empty()) return u(f.caption);
  switch (f.field) {
  case PlaceField::Zone:
    return QStringLiteral("시간대");
  case PlaceField::Longitude:
    return QStringLiteral("경도");
  case PlaceField::Latitude:
    return QStringLiteral("위도");
  default:
    return u(f.key);
  }
}

const QString kPillarHeaders[4] = {QStringLiteral("시주"), QStringLiteral("일주"),
                                   QStringLiteral("월주"), QStringLiteral("연주")};
const QString kDecadeHeader = QStringLiteral("현재 대운");
const QString kMemoHeader = QStringLiteral("메모");
const QString kTagsHeader = QStringLiteral("태그");

enum class Column { Name, Birth, Time, Code, Place, Memo, Tags, Shown, Unknown };
struct ColumnOf {
  Column kind = Column::Unknown;
  int index = 0; // the field's entry for Code and Place
};

ColumnOf columnOf(const QString &header) {
  const QString k = headerKey(header);
  auto any = [&](std::initializer_list<QString> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const QString &n) { return headerKey(n) == k; });
  };
  if (k.isEmpty()) return {};
  if (any({QStringLiteral("name"), QStringLiteral("이름"), QString::fromUtf8(kNameTitle)}))
    return {Column::Name};
  if (any({QStringLiteral("birth"), QString::fromUtf8(kBirthTitle), QStringLiteral("생년월일"),
           QStringLiteral("birthdate"), QStringLiteral("date")}))
    return {Column::Birth};
  if (any({QStringLiteral("time"), QStringLiteral("birthtime"), QStringLiteral("시각"),
           QStringLiteral("태어난시각"), QStringLiteral("출생시각")}))
    return {Column::Time};
  for (size_t i = 0; i < kRequestFields.size(); ++i) {
    const RequestFieldInfo &f = kRequestFields[i];
    if (any({u(f.key), u(f.caption), u(f.name)}) ||
        (f.field == RequestField::Calendar &&
         any({QStringLiteral("양음력"), QString::fromUtf8(kYangumTitle)})))
      return {Column::Code, static_cast<int>(i)};
  }
  for (size_t i = 0; i < kPlaceFields.size(); ++i)
    if (any({u(kPlaceFields[i].key), placeHeader(kPlaceFields[i])}))
      return {Column::Place, static_cast<int>(i)};
  if (any({QStringLiteral("memo"), kMemoHeader})) return {Column::Memo};
  if (any({QStringLiteral("tags"), QStringLiteral("tag"), kTagsHeader})) return {Column::Tags};
  for (const QString &h : kPillarHeaders)
    if (any({h})) return {Column::Shown};
  if (any({kDecadeHeader})) return {Column::Shown};
  return {};
}

// A cell a spreadsheet would run (= + - @, a tab, a carriage return) is written with a leading
// '; so is one that begins with ' itself, so that reading takes exactly one off again.
bool risky(const QString &cell) {
  static const QString kLeads = QStringLiteral("=+-@\t\r'");
  return !cell.isEmpty() && kLeads.contains(cell.front());
}

bool plainNumber(const QString &cell) {
  static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
  return number.match(cell).hasMatch();
}

QString unguarded(const QString &cell) {
  return cell.size() > 1 && cell.front() == '\'' && risky(cell.mid(1)) ? cell.mid(1) : cell;
}

// The records of a CSV text: cells split by `sep`, quoted cells with "" for a quote and line
// breaks inside.
std::vector<QStringList> csvRecords(const QString &text, QChar sep) {
  std::vector<QStringList> out;
  QStringList record;
  QString cell;
  bool quoted = false, any = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          cell += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cell += c;
      }
      continue;
    }
    if (c == '"' && cell.isEmpty()) {
      quoted = any = true;
    } else if (c == sep) {
      record << cell;
      cell.clear();
      any = true;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      record << cell;
      out.push_back(record);
      record.clear();
      cell.clear();
      any = false;
    } else {
      cell += c;
      any = true;
    }
  }
  if (any || !cell.isEmpty()) {
    record << cell;
    out.push_back(record);
  }
  return out;
}

QChar separatorOf(const QString &text) {
  const QString firstLine = text.left(text.indexOf('\n'));
  QChar best = ',';
  qsizetype most = firstLine.count(',');
  for (const QChar c : {QChar(';'), QChar('\t')})
    if (firstLine.count(c) > most) {
      most = firstLine.count(c);
      best = c;
    }
  return best;
}

// A code by its number, its label (also without the bracket: "서울" for "서울(-2)") or, for the
// calendar and the sex, the words spreadsheets use.
std::optional<int> codeOf(const RequestFieldInfo &f, const QString &text) {
  const QString k = headerKey(text);
  if (k.isEmpty()) return f.defaultCode;
  bool number = false;
  const int n = k.toInt(&number);
  if (number) return f.accepts(n) ? std::optional<int>(n) : std::nullopt;
  for (size_t i = 0; i < f.labels.size(); ++i) {
    const QString label = u(f.labels[i]);
    if (headerKey(label) == k || headerKey(label.left(label.indexOf('('))) == k)
      return static_cast<int>(i);
  }
  struct Alias {
    RequestField field;
    int code;
    const char *words;
  };
  static const Alias aliases[] = {
      {RequestField::Calendar, 0, "양|양력|solar"},
      {RequestField::Calendar, 1, "음|음력|평달|음력평달|lunar"},
      {RequestField::Calendar, 2, "윤|윤달|음력윤달|leap"},
      {RequestField::Sex, 0, "여|여자|여성|f|female|w|woman"},
      {RequestField::Sex, 1, "남|남자|남성|m|male|man"},
  };
  for (const Alias &a : aliases)
    if (a.field == f.field && QString::fromUtf8(a.words).split('|').contains(k)) return a.code;
  return std::nullopt;
}

std::optional<int> choiceOf(const PlaceFieldInfo &f, const QString &text) {
  const QString k = headerKey(text);
  if (k.isEmpty()) return 0;
  bool number = false;
  const int n = k.toInt(&number);
  if (number)
    return n >= 0 && static_cast<size_t>(n) < f.words.size() ? std::optional(n) : std::nullopt;
  for (size_t i = 0; i < f.words.size(); ++i) {
    const QString label = u(f.labels[i]);
    if (headerKey(u(f.words[i])) == k || headerKey(label) == k ||
        headerKey(label.left(label.indexOf('('))) == k)
      return static_cast<int>(i);
  }
  return std::nullopt;
}

// "07:00", "7:00:00", "0700", "7시 30분", "오후 3:30", "3:30 PM" → minutes of the day.
std::optional<int> timeOf(QString t) {
  t = t.trimmed();
  int add = 0;
  bool twelve = false;
  static const QRegularExpression marker(QStringLiteral("^(오전|오후|am|pm|a\\.m\\.|p\\.m\\.)\\s*|"
                                                        "\\s*(오전|오후|am|pm|a\\.m\\.|p\\.m\\.)$"),
                                         QRegularExpression::CaseInsensitiveOption);
  if (const auto m = marker.match(t); m.hasMatch()) {
    const QString word = (m.captured(1) + m.captured(2)).toLower();
    twelve = true;
    add = word.startsWith(QStringLiteral("오후")) || word.startsWith('p') ? 12 : 0;
    t.remove(m.capturedStart(), m.capturedLength());
    t = t.trimmed();
  }
  static const QRegularExpression forms[] = {
      QRegularExpression(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::\\d{2}(?:\\.\\d+)?)?$")),
      QRegularExpression(QStringLiteral("^(\\d{2})(\\d{2})$")),
      QRegularExpression(QStringLiteral("^(\\d{1,2})\\s*시(?:\\s*(\\d{1,2})\\s*분)?$"))};
  for (const auto &form : forms) {
    const auto m = form.match(t);
    if (!m.hasMatch()) continue;
    int h = m.captured(1).toInt();
    const int mi = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    if (twelve) {
      if (h < 1 || h > 12) return std::nullopt;
      h = h % 12 + add;
    }
    if (h > 23 || mi > 59) return std::nullopt;
    return h * 60 + mi;
  }
  return std::nullopt;
}

QString birthText(int y, int m, int d, int minutes) {
  return QStringLiteral("%1%2%3%4%5")
      .arg(y, 4, 10, QChar('0'))
      .arg(m, 2, 10, QChar('0'))
      .arg(d, 2, 10, QChar('0'))
      .arg(minutes / 60, 2, 10, QChar('0'))
      .arg(minutes % 60, 2, 10, QChar('0'));
}

QString shownBirth(const QString &birth) {
  if (birth.size() != 12) return birth;
  return QStringLiteral("%1-%2-%3 %4:%5")
      .arg(birth.left(4), birth.mid(4, 2), birth.mid(6, 2), birth.mid(8, 2), birth.mid(10, 2));
}

} // namespace

QString sheetBirth(const QString &dateCell, const QString &timeCell, QString *problem) {
  const QString date = dateCell.trimmed();
  auto refuse = [&](const QString &why) {
    *problem = why;
    return QString();
  };
  if (date.isEmpty()) return refuse(QStringLiteral("생년월일시가 없습니다"));
  static const QRegularExpression stored(
      QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(\\d{2})(\\d{2})$"));
  static const QRegularExpression compact(
      QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:[\\sT]+(.*))?$"));
  static const QRegularExpression yearFirst(
      QStringLiteral("^(\\d{4})\\s*(?:[-./]|년)\\s*(\\d{1,2})\\s*(?:[-./"
                     "]|월)\\s*(\\d{1,2})\\s*[.일]?(?:[\\sT]+(.*))?$"));
  static const QRegularExpression yearLast(
      QStringLiteral("^(\\d{1,2})\\s*[-./]\\s*(\\d{1,2})\\s*[-./]\\s*(\\d{4})(?:[\\sT]+(.*))?$"));
  static const QRegularExpression shortYear(
      QStringLiteral("^\\d{1,2}\\s*[-./]\\s*\\d{1,2}\\s*[-./]\\s*\\d{1,2}(?:\\s|$)"));
  int y = 0, m = 0, d = 0;
  QString rest;
  if (const auto s = stored.match(date); s.hasMatch() && timeCell.trimmed().isEmpty()) {
    y = s.captured(1).toInt();
    m = s.captured(2).toInt();
    d = s.captured(3).toInt();
    rest = s.captured(4) + ':' + s.captured(5);
  } else if (const auto c = compact.match(date); c.hasMatch()) {
    y = c.captured(1).toInt();
    m = c.captured(2).toInt();
    d = c.captured(3).toInt();
    rest = c.captured(4);
  } else if (const auto f = yearFirst.match(date); f.hasMatch()) {
    y = f.captured(1).toInt();
    m = f.captured(2).toInt();
    d = f.captured(3).toInt();
    rest = f.captured(4);
  } else if (const auto l = yearLast.match(date); l.hasMatch()) {
    const int a = l.captured(1).toInt(), b = l.captured(2).toInt();
    y = l.captured(3).toInt();
    rest = l.captured(4);
    // Day-month or month-day: read only when one order alone makes a date.
    if (a <= 12 && b <= 12 && a != b)
      return refuse(QStringLiteral("'%1'은(는) 월과 일의 순서를 알 수 없습니다 "
                                   "(1980-10-21처럼 연-월-일로 적어 주십시오)")
                        .arg(date));
    m = a <= 12 ? a : b;
    d = a <= 12 ? b : a;
  } else if (shortYear.match(date).hasMatch()) {
    return refuse(
        QStringLiteral("'%1'의 연도를 알 수 없습니다 (연도는 네 자리로 적어 주십시오)").arg(date));
  } else {
    return refuse(QStringLiteral("생년월일시 '%1'을(를) 읽을 수 없습니다").arg(date));
  }
  if (m < 1 || m > 12 || d < 1 || d > 31)
    return refuse(QStringLiteral("생년월일시 '%1'은(는) 날짜가 아닙니다").arg(date));
  rest = rest.trimmed();
  const QString time = timeCell.trimmed();
  if (!rest.isEmpty() && !time.isEmpty())
    return refuse(QStringLiteral("태어난 시각이 두 번 적혀 있습니다 ('%1', '%2')").arg(rest, time));
  const QString clock = rest.isEmpty() ? time : rest;
  if (clock.isEmpty())
    return refuse(QStringLiteral("'%1'에 태어난 시각이 없습니다 (1980-10-21 07:00처럼 시각까지, "
                                 "또는 시각 열에 적어 주십시오)")
                      .arg(date));
  const std::optional<int> minutes = timeOf(clock);
  if (!minutes) return refuse(QStringLiteral("시각 '%1'을(를) 읽을 수 없습니다").arg(clock));
  return birthText(y, m, d, *minutes);
}

SheetImport readClientCsv(const QByteArray &bytes, const QString &source, const Sky &sky) {
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decode(bytes);
  if (decode.hasError())
    throw RecordsError(QStringLiteral("%1: UTF-8 CSV가 아닙니다 (스프레드시트에서 'CSV UTF-8'로 "
                                      "저장해 주십시오)")
                           .arg(source));
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  const std::vector<QStringList> records = csvRecords(text, separatorOf(text));
  if (records.empty()) throw RecordsError(QStringLiteral("%1: 빈 파일입니다").arg(source));

  std::vector<ColumnOf> columns;
  SheetImport out;
  bool placeSeen[kPlaceFields.size()] = {};
  bool codeSeen[kRequestFields.size()] = {};
  bool plainSeen[static_cast<int>(Column::Unknown) + 1] = {};
  for (const QString &h : records[0]) {
    ColumnOf c = columnOf(h);
    bool *slot = c.kind == Column::Code    ? &codeSeen[c.index]
                 : c.kind == Column::Place ? &placeSeen[c.index]
                                           : &plainSeen[static_cast<int>(c.kind)];
    if (c.kind != Column::Unknown && c.kind != Column::Shown && *slot) c.kind = Column::Unknown;
    if (c.kind == Column::Unknown) {
      if (!h.trimmed().isEmpty()) out.ignoredColumns << h.trimmed();
    } else {
      *slot = true;
    }
    columns.push_back(c);
  }
  if (!plainSeen[static_cast<int>(Column::Name)] || !plainSeen[static_cast<int>(Column::Birth)])
    throw RecordsError(QStringLiteral("%1: 첫 줄에 이름(name)과 생년월일시(birth) 열이 있어야 "
                                      "합니다")
                           .arg(source));

  const QString registered =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  for (size_t r = 1; r < records.size(); ++r) {
    const QStringList &cells = records[r];
    const int rowNumber = static_cast<int>(r) + 1;
    if (std::all_of(cells.begin(), cells.end(),
                    [](const QString &c) { return c.trimmed().isEmpty(); }))
      continue;
    ChartRequest request;
    QString date, time, memo, tags, problem;
    for (size_t i = 0; i < columns.size() && problem.isEmpty(); ++i) {
      const QString cell = i < static_cast<size_t>(cells.size())
                               ? unguarded(cells[static_cast<qsizetype>(i)])
                               : QString();
      const ColumnOf &c = columns[i];
      switch (c.kind) {
      case Column::Name:
        request.Name = cell.trimmed().toStdString();
        break;
      case Column::Birth:
        date = cell;
        break;
      case Column::Time:
        time = cell;
        break;
      case Column::Memo:
        memo = cell;
        break;
      case Column::Tags:
        tags = cell;
        break;
      case Column::Code: {
        const RequestFieldInfo &f = kRequestFields[static_cast<size_t>(c.index)];
        if (const auto code = codeOf(f, cell))
          f.set(request, *code);
        else
          problem =
              QStringLiteral("%1 '%2'을(를) 알 수 없습니다").arg(u(f.caption), cell.trimmed());
        break;
      }
      case Column::Place: {
        const PlaceFieldInfo &f = kPlaceFields[static_cast<size_t>(c.index)];
        const QString v = cell.trimmed();
        if (f.kind == ValueKind::Text) {
          request.*f.text = v.toStdString();
        } else if (f.kind == ValueKind::Number) {
          bool ok = true;
          const double n = v.toDouble(&ok);
          if (!v.isEmpty() && !ok)
            problem = QStringLiteral("%1 '%2'은(는) 수가 아닙니다").arg(placeHeader(f), v);
          else if (!v.isEmpty())
            request.*f.number = n;
        } else if (const auto code = choiceOf(f, v)) {
          f.setCode(request, *code);
        } else {
          problem = QStringLiteral("%1 '%2'을(를) 알 수 없습니다").arg(placeHeader(f), v);
        }
        break;
      }
      case Column::Shown:
      case Column::Unknown:
        break;
      }
    }
    if (problem.isEmpty() && request.Name.empty()) problem = QStringLiteral("이름이 없습니다");
    if (problem.isEmpty()) request.Birth = sheetBirth(date, time, &problem).toStdString();
    const QStringList tagList = splitTags(tags);
    for (const QString &t : tagList)
      if (problem.isEmpty()) problem = tagProblem(t);
    RecordRow row = recordOfRequest(request, memo, tagList);
    row.REG_DATE = registered;
    if (problem.isEmpty()) problem = rowProblem(row);
    if (problem.isEmpty()) {
      try {
        validateRequest(request, sky);
      } catch (const RequestError &e) {
        problem = QString::fromStdString(e.what());
      }
    }
    if (!problem.isEmpty()) {
      const QString name = QString::fromStdString(request.Name).left(kMaxNameLength);
      out.refused
          << (name.isEmpty()
                  ? QStringLiteral("%1행: %2").arg(rowNumber).arg(problem)
                  : QStringLiteral("%1행(이름 '%2'): %3").arg(rowNumber).arg(name, problem));
      continue;
    }
    out.rows.push_back(std::move(row));
    out.rowNumbers.push_back(rowNumber);
  }
  return out;
}

SheetTable clientSheet(const RecordRows &rows, const Sky &sky, const QDate &today) {
  SheetTable t;
  t.header << QStringLiteral("이름") << QString::fromUtf8(kBirthTitle);
  for (const RequestFieldInfo &f : kRequestFields) t.header << u(f.caption);
  t.header << kPillarHeaders[3] << kPillarHeaders[2] << kPillarHeaders[1] << kPillarHeaders[0]
           << kDecadeHeader << kMemoHeader << kTagsHeader;
  for (const PlaceFieldInfo &f : kPlaceFields) t.header << placeHeader(f);
  t.rows.reserve(rows.size());
  for (const RecordRow &r : rows) {
    QStringList cells;
    cells << r.NAME << shownBirth(r.BIRTH);
    for (const RequestFieldInfo &f : kRequestFields) {
      const std::optional<int> code = storedCode(r, f);
      cells << (code && f.accepts(*code) ? u(f.labels[static_cast<size_t>(*code)])
                                         : storedCodeText(r, f));
    }
    QStringList pillars = {QString(), QString(), QString(), QString()};
    QString decade;
    try {
      const ChartRequest request = requestOfRecord(r);
      const Tpalja chart = makePalja(validateRequest(request, sky));
      const std::array<int, 4> p = chart.pillarIndexes();
      for (int i = 0; i < 4; ++i) pillars[3 - i] = u(arrGanji(p[static_cast<size_t>(i)]));
      const CurrentLuck now = currentLuckOf(chart, today.year());
      if (now.decade >= 0)
        decade = QStringLiteral("%1 (%2세~)")
                     .arg(QString::fromStdString(
                         chart.Daeun()[static_cast<size_t>(now.decade)].StrGanji))
                     .arg(chart.aDaeunNo()[static_cast<size_t>(now.decade)]);
    } catch (const std::exception &) {
      // A stored row no chart can be made from: its texts alone.
    }
    cells << pillars << decade << r.memo << r.tags.join(QStringLiteral(", "));
    const RecordPlace place = r.place.value_or(RecordPlace{});
    for (const PlaceFieldInfo &f : kPlaceFields) {
      const PlaceValue &v = place[f.field];
      switch (f.kind) {
      case ValueKind::Text:
        cells << v.text;
        break;
      case ValueKind::Number:
        cells << (v.number ? QString::number(*v.number, 'g', 12) : QString());
        break;
      case ValueKind::Choice:
        cells << u(f.labels[static_cast<size_t>(
            std::clamp(v.code, 0, static_cast<int>(f.labels.size()) - 1))]);
        break;
      }
    }
    t.rows.push_back(cells);
  }
  return t;
}

QByteArray writeClientCsv(const SheetTable &table) {
  QString out = QChar(0xFEFF);
  auto line = [&](const QStringList &cells) {
    for (qsizetype i = 0; i < cells.size(); ++i) {
      QString c = cells[i];
      if (risky(c) && !plainNumber(c)) c.prepend('\'');
      if (c.contains(',') || c.contains('"') || c.contains('\n') || c.contains('\r') ||
          c.contains(';') || c.contains('\t'))
        c = '"' + QString(c).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + '"';
      if (i > 0) out += ',';
      out += c;
    }
    out += QStringLiteral("\r\n");
  };
  line(table.header);
  for (const QStringList &r : table.rows) line(r);
  return out.toUtf8();
}

} // namespace daon
