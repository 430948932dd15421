// One saved chart request as the records table stores it, and the texts the list shows.
#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/error.hpp"
#include "ganji/fields.hpp"

namespace daon {

// One field of the place group (kPlaceFields) as it is stored: a text, a number (none: not
// given) or a choice's code, kept as stored even outside its list (rowProblem says so).
struct PlaceValue {
  QString text;
  std::optional<double> number;
  int code = 0;
  friend bool operator==(const PlaceValue &, const PlaceValue &) = default;
};

// The place and time basis a chart was saved with, a value per entry of kPlaceFields. The shared
// table has no room for them: they live in a table of their own keyed by SEQ, and a record file
// carries them as a child of the row.
struct RecordPlace {
  std::array<PlaceValue, kPlaceFieldCount> values{};
  PlaceValue &operator[](PlaceField field) { return values[static_cast<size_t>(field)]; }
  const PlaceValue &operator[](PlaceField field) const {
    return values[static_cast<size_t>(field)];
  }
  friend bool operator==(const RecordPlace &, const RecordPlace &) = default;
};

// One consultation with a client: the day it was held ("yyyy-MM-dd") and what was said.
struct Consultation {
  QString DAY;
  QString TEXT;
  friend bool operator==(const Consultation &, const Consultation &) = default;
};

// A client's phone number and e-mail address (each optional: empty for none).
struct Contact {
  QString phone;
  QString email;
  friend bool operator==(const Contact &, const Contact &) = default;
};

// A null QString (or an invalid DOSI) stands for SQL NULL.
struct RecordRow {
  QString NAME;
  QString BIRTH;
  qint64 SEQ = 0;
  QString YANGUM;
  QString SEX;
  QString YAJA;
  QString JUNGJONG;
  QVariant DOSI;
  QString REG_DATE;
  std::optional<RecordPlace> place = std::nullopt;
  // The practitioner's own: a memo (any text, line breaks kept) and tags ("단골"), kept in a table
  // of their own keyed by SEQ like the place.
  QString memo = {};
  QStringList tags = {};
  // The codes of the request fields the shared table has no column for, by field key ("age"):
  // kept in one table of their own keyed by SEQ and field. A field a row lacks has its default.
  QMap<QString, int> fields = {};
  // False for a birth whose hour is not known (삼주): BIRTH then holds noon (yyyymmdd1200), which
  // is what another installation reading the shared table sees. Kept in a table of its own keyed
  // by SEQ (MyungSikHour), and in record files as the field child `hourKnown` (code 0).
  bool hourKnown = true;
  // How to reach the client and the consultations held, newest first: tables of their own keyed
  // by SEQ too.
  QString phone = {};
  QString email = {};
  std::vector<Consultation> history = {};
  friend bool operator==(const RecordRow &, const RecordRow &) = default;
};

using RecordRows = std::vector<RecordRow>;

// The nine columns in table order, with the types a record file declares for them.
struct RecordColumn {
  const char *name;
  const char *type;
};
inline constexpr RecordColumn kRecordColumns[9] = {
    {"NAME", "text(20)"},    {"BIRTH", "char(12)"}, {"SEQ", "integer"},
    {"YANGUM", "char(1)"},   {"SEX", "char(1)"},    {"YAJA", "char(1)"},
    {"JUNGJONG", "char(1)"}, {"DOSI", "smallint"},  {"REG_DATE", "datetime"}};

// Position of the first character an XML 1.0 record file cannot carry (controls other than tab,
// line feed and carriage return, U+FFFE, U+FFFF, an unpaired surrogate); -1 when there is none.
qsizetype firstUnwritableChar(const QString &text);
// Position of the first character a name may not hold: every control character (tab and line
// breaks too, which a one-line name box cannot show) and what a record file cannot carry; -1 when
// there is none.
qsizetype firstUnstorableNameChar(const QString &name);

// The longest name the name box takes, in UTF-16 units as the box counts them.
inline constexpr int kMaxNameLength = 20;

// A coded field's value in a row, as stored: its column's text (YANGUM "1", DOSI 14) or, for a
// field without a column, its code in `fields` (a null text when the row has none).
QString storedCodeText(const RecordRow &row, const RequestFieldInfo &field);
// Its code: the stored number; a field without a column that the row lacks has its default;
// nothing when the text is not a code (empty, NULL or not a number).
std::optional<int> storedCode(const RecordRow &row, const RequestFieldInfo &field);
// Stores a code in the field's column or in `fields`.
void setStoredCode(RecordRow &row, const RequestFieldInfo &field, int code);

// Why a row may not enter the table, or an empty text when it may: every row that is stored
// (saved, imported, pushed, posted) passes here. The name as the name box takes it (at most 20
// characters, none a name cannot hold), a birth of exactly 12 digits, and every code within its
// list (the request field table: YANGUM 0..2, SEX, YAJA and JUNGJONG 0..1, DOSI 0..14, and every
// field without a column that the row holds); a place with a zone the time-zone
// database knows (or none), a longitude within ±180°, a latitude within ±90°, BASIS 0..2, FOLD
// 0..1, and a longitude or zone when the basis is solar; a place name of at most kMaxPlaceLength
// characters; a memo a record file can carry (at most kMaxMemoLength characters); at most kMaxTags
// tags, each as tagProblem allows it, none twice; a phone and an e-mail as phoneProblem and
// emailProblem allow them; at most kMaxConsultations consultations, each as consultationProblem
// allows it. The lengths are checked before any character
// is looked at, so that a row of megabytes is refused at once.
QString rowProblem(const RecordRow &row);

inline constexpr int kMaxMemoLength = 10000;
inline constexpr int kMaxPlaceLength = 100;
inline constexpr int kMaxTagLength = 20;
inline constexpr int kMaxTags = 20;
// Why a tag may not be kept, or empty: 1..20 characters, no blank, control character, ',' or '#'.
QString tagProblem(const QString &tag);
// Why a phone number may not be kept, or empty (an empty one is none): at most 20 characters of
// digits, blanks, '+', '-', '(' and ')', with at least 7 digits.
QString phoneProblem(const QString &phone);
inline constexpr int kMaxPhoneLength = 20;
// Why an e-mail address may not be kept, or empty (an empty one is none): at most 254 characters,
// no blank or control character, one '@' with something before it and a dotted domain after it.
QString emailProblem(const QString &email);
inline constexpr int kMaxEmailLength = 254;
// Why a consultation may not be kept, or empty: a real date "yyyy-MM-dd" and a text of 1 to
// kMaxMemoLength characters a record file can carry.
QString consultationProblem(const Consultation &c);
inline constexpr int kMaxConsultations = 1000;
// Only the digits of a text ("010-1234 5678" → "01012345678"): how phone numbers are compared.
QString phoneDigits(const QString &text);

// "a, b,c" → {"a", "b", "c"}: blanks around each dropped, empty ones and repeats left out.
QStringList splitTags(const QString &text);
// The tags in their order with repeats left out (a set, not a search per tag).
QStringList uniqueTags(const QStringList &tags);

// A row as the web's list and `daon records show` give it: seq, name, birth, every coded field by
// its key in the table's order (calendar, sex, yaja, method, region, …), regDate, with "place"
// {name, zone, basis, longitude, latitude} when it has one, "phone" and "email" when it has them;
// with `withNote`, "memo" and "tags" too; with `withHistory`, "history" [{date, text}] newest
// first when it has consultations.
QJsonObject recordObject(const RecordRow &row, bool withNote, bool withHistory = false);

// Column the list is ordered by.
enum class RecordOrder { Name, Birth, Yangum };
const char *orderColumn(RecordOrder order);

// Index of the first row whose NAME begins with `prefix`, ignoring case; -1 when none (or when
// the prefix is empty). The list moves there; it never filters.
int findNamePrefix(const RecordRows &rows, const QString &prefix);
// The same over `count` rows that `row(i)` gives (a view of rows kept elsewhere).
int findNamePrefix(int count, const std::function<const RecordRow &(int)> &row,
                   const QString &prefix);

// List texts: BIRTH "1970년 10월 21일 07시 00분 " (with its trailing blank); YANGUM "양", "음",
// "윤" or empty.
QString birthDisplayText(const QString &birth);
// A row's birth as the lists show it: birthDisplayText, or for an hour not known the date with
// "시간 모름" ("1987년 03월 14일 시간 모름 ").
QString birthDisplayText(const RecordRow &row);
// The record file's field name of a row whose hour is not known (`<field NAME="hourKnown"
// CODE="0"/>`) and the JSON key of the fact.
inline constexpr const char *kHourKnownKey = "hourKnown";
QString yangumDisplayText(const QString &yangum);
inline constexpr const char *kNameTitle = "성명";
inline constexpr const char *kBirthTitle = "생년월일시";
inline constexpr const char *kYangumTitle = "양/ 음";

} // namespace daon
