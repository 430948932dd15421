#include "records/recordfile.hpp"

#include "ganji/fields.hpp"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace daon {
namespace {

constexpr const char *kRoot = "daon-records";

void writeAttr(QXmlStreamWriter &w, const char *name, const QString &value) {
  if (!value.isNull()) w.writeAttribute(QLatin1String(name), value);
}

QString nonNull(const QString &s) {
  return s.isNull() ? QStringLiteral("") : s;
}

QString attr(const QXmlStreamAttributes &a, const char *name) {
  const QLatin1String key(name);
  return a.hasAttribute(key) ? a.value(key).toString() : QString();
}

// Whether a row holds what only version 3 carries: a contact or consultations.
bool hasClientBook(const RecordRow &r) {
  return !r.phone.isEmpty() || !r.email.isEmpty() || !r.history.empty();
}

// Whether a row holds what only version 2 (or 3) carries.
bool hasExtras(const RecordRow &r) {
  return r.place.has_value() || !r.memo.isEmpty() || !r.tags.isEmpty() || !r.fields.isEmpty() ||
         !r.hourKnown || hasClientBook(r);
}

// The shortest text that reads back as the same double.
QString numberText(double v) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return QString::fromLatin1(buf, end - buf);
}

QLatin1String latin(std::string_view s) {
  return QLatin1String(s.data(), static_cast<qsizetype>(s.size()));
}

// The place child: an attribute per entry of kPlaceFields, named by its column, when its entry
// says (a number as the shortest text that reads back the same, a choice as its code).
void writePlace(QXmlStreamWriter &w, const RecordPlace &p) {
  w.writeEmptyElement("place");
  for (const PlaceFieldInfo &f : kPlaceFields) {
    const PlaceValue &v = p[f.field];
    const bool always = f.inFile == Written::Always;
    switch (f.kind) {
    case ValueKind::Text:
      if (always || !v.text.isEmpty()) w.writeAttribute(latin(f.column), nonNull(v.text));
      break;
    case ValueKind::Number:
      if (v.number) w.writeAttribute(latin(f.column), numberText(*v.number));
      break;
    case ValueKind::Choice:
      if (always || v.code != 0) w.writeAttribute(latin(f.column), QString::number(v.code));
      break;
    }
  }
}

// XML 1.0 cannot carry some characters, and the writer would drop them without a word: the
// re-imported row would then differ from the stored one. Refuse the whole document instead.
void checkWritable(const RecordRow &r) {
  std::vector<std::pair<QLatin1String, const QString *>> texts = {
      {QLatin1String("NAME"), &r.NAME},        {QLatin1String("BIRTH"), &r.BIRTH},
      {QLatin1String("YANGUM"), &r.YANGUM},    {QLatin1String("SEX"), &r.SEX},
      {QLatin1String("YAJA"), &r.YAJA},        {QLatin1String("JUNGJONG"), &r.JUNGJONG},
      {QLatin1String("REG_DATE"), &r.REG_DATE}};
  if (r.place)
    for (const PlaceFieldInfo &f : kPlaceFields)
      if (f.kind == ValueKind::Text) texts.emplace_back(latin(f.column), &(*r.place)[f.field].text);
  texts.emplace_back(QLatin1String("MEMO"), &r.memo);
  texts.emplace_back(QLatin1String("PHONE"), &r.phone);
  texts.emplace_back(QLatin1String("EMAIL"), &r.email);
  for (const Consultation &c : r.history)
    if (firstUnwritableChar(c.DAY) >= 0 || firstUnwritableChar(c.TEXT) >= 0)
      throw RecordsError(QStringLiteral("SEQ %1 행의 상담 기록에 레코드 파일이 담을 수 없는 문자가 "
                                        "있어 내보내지 않았습니다.")
                             .arg(r.SEQ));
  for (const QString &tag : r.tags)
    if (firstUnwritableChar(tag) >= 0)
      throw RecordsError(QStringLiteral("SEQ %1 행의 태그에 레코드 파일이 담을 수 없는 문자가 있어 "
                                        "내보내지 않았습니다.")
                             .arg(r.SEQ));
  for (const auto &[column, text] : texts) {
    const qsizetype at = firstUnwritableChar(*text);
    if (at < 0) continue;
    throw RecordsError(
        QStringLiteral("SEQ %1 행의 %2 값에 레코드 파일이 담을 수 없는 문자(U+%3)가 있어 "
                       "내보내지 않았습니다. 그 행을 고치거나 지운 뒤 다시 하십시오.")
            .arg(r.SEQ)
            .arg(column)
            .arg(QString::number(text->at(at).unicode(), 16).rightJustified(4, '0').toUpper()));
  }
}

// What a pass over the bytes finds before the document is parsed: the most attributes any start
// tag holds (an '=' outside quotes inside a tag) and whether a document type declaration is
// there. Comments, CDATA sections and processing instructions are passed over whole, so that what
// they hold is not counted.
struct Markup {
  int mostAttributes = 0;
  bool doctype = false;
};

Markup scanMarkup(const QByteArray &bytes) {
  const char *p = bytes.constData();
  const char *end = p + bytes.size();
  Markup found;
  auto skipPast = [&](const char *from, std::string_view close) {
    const char *at = std::search(from, end, close.begin(), close.end());
    return at == end ? end : at + close.size();
  };
  auto startsWith = [&](const char *at, std::string_view text) {
    return static_cast<size_t>(end - at) >= text.size() &&
           std::memcmp(at, text.data(), text.size()) == 0;
  };
  while (p < end) {
    p = static_cast<const char *>(std::memchr(p, '<', static_cast<size_t>(end - p)));
    if (!p) break;
    ++p;
    if (startsWith(p, "!--")) {
      p = skipPast(p + 3, "-->");
      continue;
    }
    if (startsWith(p, "![CDATA[")) {
      p = skipPast(p + 8, "]]>");
      continue;
    }
    if (startsWith(p, "!DOCTYPE")) {
      found.doctype = true;
      return found;
    }
    if (p < end && (*p == '!' || *p == '?')) {
      p = skipPast(p, ">");
      continue;
    }
    int count = 0;
    char quote = 0;
    for (; p < end; ++p) {
      if (quote) {
        if (*p == quote) quote = 0;
      } else if (*p == '"' || *p == '\'') {
        quote = *p;
      } else if (*p == '=') {
        ++count;
      } else if (*p == '>') {
        break;
      }
    }
    found.mostAttributes = std::max(found.mostAttributes, count);
  }
  return found;
}

// A <place> child of row number `number`; a number that does not read rejects the file.
template <typename Fail>
RecordPlace readPlace(const QXmlStreamReader &x, int number, const Fail &fail) {
  const auto a = x.attributes();
  auto text = [&](const char *name, bool &present) {
    const QString t = attr(a, name);
    present = !t.isNull();
    return t;
  };
  auto notANumber = [&](const char *name, const QString &t) {
    return fail(QStringLiteral("%1번째 행의 place %2 '%3'는 수가 아닙니다")
                    .arg(number)
                    .arg(QLatin1String(name), t));
  };
  auto real = [&](const char *name) -> std::optional<double> {
    bool present = false;
    const QString t = text(name, present);
    if (!present) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok) throw notANumber(name, t);
    return v;
  };
  auto integer = [&](const char *name) {
    bool present = false;
    const QString t = text(name, present);
    if (!present) return 0;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok) throw notANumber(name, t);
    return v;
  };
  // Each entry's attribute by its column: a text left out reads as empty, a number as none, a
  // code as 0.
  RecordPlace p;
  for (const PlaceFieldInfo &f : kPlaceFields) {
    const std::string column(f.column);
    PlaceValue &v = p[f.field];
    switch (f.kind) {
    case ValueKind::Text:
      v.text = nonNull(attr(a, column.c_str()));
      break;
    case ValueKind::Number:
      v.number = real(column.c_str());
      break;
    case ValueKind::Choice:
      v.code = integer(column.c_str());
      break;
    }
  }
  return p;
}

} // namespace

QByteArray writeRecordDocument(const RecordRows &rows) {
  QByteArray out;
  out.reserve(static_cast<qsizetype>(rows.size()) * 160 + 1024);
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(1);
  w.writeStartDocument();
  w.writeStartElement(kRoot);
  // Version 2 rows may hold a <place>; a table without one is written as version 1 was, byte for
  // byte, so that every reader of version 1 reads it as before. Version 3 only where a row holds
  // a contact or consultations: every other table is written as before.
  const bool anyExtra = std::any_of(rows.begin(), rows.end(), hasExtras);
  const bool anyBook = anyExtra && std::any_of(rows.begin(), rows.end(), hasClientBook);
  w.writeAttribute("version", anyBook ? "3" : anyExtra ? "2" : "1");
  w.writeStartElement("table");
  w.writeAttribute("name", "MyungSik");
  w.writeStartElement("columns");
  for (const auto &c : kRecordColumns) {
    w.writeEmptyElement("column");
    w.writeAttribute("name", c.name);
    w.writeAttribute("type", c.type);
  }
  w.writeEndElement();
  w.writeStartElement("rows");
  for (const RecordRow &r : rows) {
    checkWritable(r);
    if (hasExtras(r))
      w.writeStartElement("row");
    else
      w.writeEmptyElement("row");
    writeAttr(w, "NAME", r.NAME);
    writeAttr(w, "BIRTH", r.BIRTH);
    w.writeAttribute("SEQ", QString::number(r.SEQ));
    writeAttr(w, "YANGUM", r.YANGUM);
    writeAttr(w, "SEX", r.SEX);
    writeAttr(w, "YAJA", r.YAJA);
    writeAttr(w, "JUNGJONG", r.JUNGJONG);
    if (r.DOSI.isValid() && !r.DOSI.isNull()) w.writeAttribute("DOSI", r.DOSI.toString());
    writeAttr(w, "REG_DATE", r.REG_DATE);
    if (hasExtras(r)) {
      if (r.place) writePlace(w, *r.place);
      if (!r.memo.isEmpty()) {
        w.writeEmptyElement("memo");
        w.writeAttribute("TEXT", r.memo);
      }
      for (const QString &tag : r.tags) {
        w.writeEmptyElement("tag");
        w.writeAttribute("NAME", tag);
      }
      for (auto it = r.fields.begin(); it != r.fields.end(); ++it) {
        w.writeEmptyElement("field");
        w.writeAttribute("NAME", it.key());
        w.writeAttribute("CODE", QString::number(it.value()));
      }
      // An hour not known travels as a field of its own name: a reader that does not know it
      // leaves it out and reads the row at noon, as BIRTH says.
      if (!r.hourKnown) {
        w.writeEmptyElement("field");
        w.writeAttribute("NAME", QLatin1String(kHourKnownKey));
        w.writeAttribute("CODE", QStringLiteral("0"));
      }
      if (!r.phone.isEmpty() || !r.email.isEmpty()) {
        w.writeEmptyElement("contact");
        if (!r.phone.isEmpty()) w.writeAttribute("PHONE", r.phone);
        if (!r.email.isEmpty()) w.writeAttribute("EMAIL", r.email);
      }
      for (const Consultation &c : r.history) { // newest first, as they are shown
        w.writeEmptyElement("consultation");
        w.writeAttribute("DATE", c.DAY);
        w.writeAttribute("TEXT", c.TEXT);
      }
      w.writeEndElement();
    }
  }
  w.writeEndDocument();
  if (w.hasError()) throw RecordsError(QStringLiteral("레코드 문서를 쓸 수 없습니다."));
  return out;
}

RecordRows readRecordDocument(const QByteArray &bytes, const QString &source) {
  auto fail = [&](const QString &what) -> RecordsError {
    return RecordsError(QStringLiteral("%1: %2").arg(source, what));
  };
  // A record document is UTF-8: a zero byte (UTF-16 and wider encodings of ASCII) would hide its
  // markup from the pass below.
  if (bytes.contains('\0') || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE"))
    throw fail(QStringLiteral("레코드 파일이 아닙니다 (UTF-8 문서가 아닙니다)"));
  const Markup markup = scanMarkup(bytes);
  if (markup.doctype)
    throw fail(
        QStringLiteral("레코드 파일이 아닙니다 (문서 형식 선언 <!DOCTYPE>은 받지 않습니다)"));
  if (markup.mostAttributes > kMaxAttributesPerElement)
    throw fail(QStringLiteral("레코드 파일이 아닙니다 (한 요소의 속성이 %1개를 넘습니다)")
                   .arg(kMaxAttributesPerElement));
  QXmlStreamReader x(bytes);
  auto notADocument = [&](const QString &why) {
    return fail(QStringLiteral("레코드 파일이 아닙니다 (줄 %1: %2)").arg(x.lineNumber()).arg(why));
  };
  // Up to the root element: a document type declaration is refused here too.
  while (!x.atEnd() && x.readNext() != QXmlStreamReader::StartElement)
    if (x.tokenType() == QXmlStreamReader::DTD)
      throw fail(
          QStringLiteral("레코드 파일이 아닙니다 (문서 형식 선언 <!DOCTYPE>은 받지 않습니다)"));
  if (x.tokenType() != QXmlStreamReader::StartElement)
    throw notADocument(x.errorString().isEmpty() ? "빈 문서" : x.errorString());
  if (x.name() != QLatin1String(kRoot))
    throw notADocument(QStringLiteral("최상위 요소 <%1>").arg(x.name().toString()));

  RecordRows rows;
  bool sawTable = false;
  // Elements other than table, rows and row are skipped wherever they occur.
  while (x.readNextStartElement()) {
    if (x.name() != QLatin1String("table")) {
      x.skipCurrentElement();
      continue;
    }
    sawTable = true;
    while (x.readNextStartElement()) {
      if (x.name() != QLatin1String("rows")) {
        x.skipCurrentElement();
        continue;
      }
      while (x.readNextStartElement()) {
        if (x.name() != QLatin1String("row")) {
          x.skipCurrentElement();
          continue;
        }
        const auto a = x.attributes();
        const int number = static_cast<int>(rows.size()) + 1;
        RecordRow r;
        r.NAME = attr(a, "NAME");
        r.BIRTH = attr(a, "BIRTH");
        if (r.NAME.isNull()) throw fail(QStringLiteral("%1번째 행에 NAME이 없습니다").arg(number));
        if (r.BIRTH.isNull())
          throw fail(QStringLiteral("%1번째 행에 BIRTH가 없습니다").arg(number));
        r.SEQ = attr(a, "SEQ").toLongLong();
        r.YANGUM = attr(a, "YANGUM");
        r.SEX = attr(a, "SEX");
        r.YAJA = attr(a, "YAJA");
        r.JUNGJONG = attr(a, "JUNGJONG");
        if (const QString dosi = attr(a, "DOSI"); !dosi.isNull()) {
          bool ok = false;
          const int v = dosi.toInt(&ok);
          if (!ok)
            throw fail(
                QStringLiteral("%1번째 행의 DOSI '%2'는 정수가 아닙니다").arg(number).arg(dosi));
          r.DOSI = v;
        }
        r.REG_DATE = attr(a, "REG_DATE");
        // Children (version 2): a place, a memo, tags, the codes of fields without a column (those
        // of fields this program does not know are left out); (version 3) a contact and the
        // consultations; anything else is skipped. Repeated
        // tags are dropped through a set: a row of many thousand tags costs no search per tag.
        std::unordered_set<QString> seenTags;
        while (x.readNextStartElement()) {
          if (x.name() == QLatin1String("place") && !r.place) {
            r.place = readPlace(x, number, fail);
          } else if (x.name() == QLatin1String("memo")) {
            r.memo = x.attributes().value(QLatin1String("TEXT")).toString();
          } else if (x.name() == QLatin1String("tag")) {
            QString tag = x.attributes().value(QLatin1String("NAME")).toString();
            if (seenTags.insert(tag).second) r.tags << std::move(tag);
          } else if (x.name() == QLatin1String("field")) {
            const QString key = attr(x.attributes(), "NAME");
            const QString text = attr(x.attributes(), "CODE");
            const auto field = fieldOfKey(key.toStdString());
            bool ok = false;
            const int code = text.toInt(&ok);
            if (!ok)
              throw fail(QStringLiteral("%1번째 행의 field %2 '%3'는 정수가 아닙니다")
                             .arg(number)
                             .arg(key, text));
            if (key == QLatin1String(kHourKnownKey))
              r.hourKnown = code != 0;
            else if (field && !fieldInfo(*field).hasColumn())
              r.fields.insert(key, code);
          } else if (x.name() == QLatin1String("contact")) {
            r.phone = attr(x.attributes(), "PHONE");
            r.email = attr(x.attributes(), "EMAIL");
          } else if (x.name() == QLatin1String("consultation")) {
            // Counted as read: a row of a million entries is refused without keeping them all.
            if (r.history.size() <= static_cast<size_t>(kMaxConsultations))
              r.history.push_back({attr(x.attributes(), "DATE"), attr(x.attributes(), "TEXT")});
          }
          x.skipCurrentElement();
        }
        rows.push_back(std::move(r));
      }
    }
  }
  while (!x.atEnd() && !x.hasError()) x.readNext(); // anything after the root must be well-formed
  if (x.hasError()) throw notADocument(x.errorString());
  if (!sawTable) throw notADocument(QStringLiteral("table 요소가 없습니다"));
  return rows;
}

} // namespace daon
