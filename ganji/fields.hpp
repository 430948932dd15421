// The coded fields of a chart request, declared once: for each its name, list, default, where it
// is stored, its names on the command line, in JSON and in the forms, and how a request holds it.
// The command line (options, usage, help, completion), JSON in and out, the web API and pages, the
// input form and its settings, the records (columns, side table, record files) and the validation
// all loop over this table: a new coded field is one member of RequestCodes and one entry here,
// plus the engine code that uses it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "calendar/birthtime.hpp"
#include "calendar/lunarmonths.hpp"
#include "calendar/sky.hpp"

namespace daon {

// The codes a request holds. The first five have columns in the shared MyungSik table; a field
// added later is stored beside the row (the records' field table, keyed by SEQ and field).
struct RequestCodes {
  int16_t Sex = 0;      // Sex
  int16_t Yaja = 0;     // YajaRule
  int16_t Jungjong = 0; // StageMethod
  int16_t Yangum = 0;   // CalendarKind: 0 solar, 1 lunar normal month, 2 lunar leap month
  int32_t Dosi = 0;     // index of kDosiNames and aDosiMin
};

enum class RequestField : uint8_t { Calendar, Sex, Yaja, Method, Region };

struct RequestFieldInfo {
  RequestField field;
  std::string_view option;  // command line: "--calendar"
  std::string_view key;     // JSON key, web form name and the records' field name: "calendar"
  std::string_view column;  // its MyungSik column ("YANGUM"); empty: stored beside the row
  std::string_view form;    // the input form's list and its settings key: "CBYangum"
  std::string_view name;    // in messages: "양력/음력 구분 값이 잘못되었습니다. (7)"
  std::string_view caption; // beside the list in the input form and the web form
  std::span<const std::string_view> labels; // the list's entries by code, 0 first
  int16_t defaultCode;
  std::string_view help; // the help line of the option
  int32_t (*get)(const RequestCodes &codes);
  void (*set)(RequestCodes &codes, int32_t code);
  int16_t last() const { return static_cast<int16_t>(labels.size() - 1); }
  bool accepts(int64_t code) const { return code >= 0 && code <= last(); }
  bool hasColumn() const { return !column.empty(); }
};

// The clock a birth whose hour is not known (an 8-digit birth, 삼주) is read and stored at: noon,
// the middle of its day, so that the shared table's 12-character BIRTH holds it.
inline constexpr const char *kUnknownHourClock = "1200";

// The lists by code; the region's minutes are aDosiMin (ganji/request.hpp).
inline constexpr std::array<std::string_view, 3> kYangumNames = {"양력", "음력 평달", "음력 윤달"};
inline constexpr std::array<std::string_view, 2> kSexNames = {"여성", "남성"};
inline constexpr std::array<std::string_view, 2> kYajaNames = {"적용안함", "적용함"};
inline constexpr std::array<std::string_view, 2> kJungjongNames = {"연해자평식", "명리정종식"};
inline constexpr std::array<std::string_view, 15> kDosiNames = {
    "기준시(0)", "서울(-2)", "부산(+6)", "대구(+4)", "인천(-3)", "광주(-2)", "대전(0)", "청주(0)",
    "전주(-1)",  "춘천(+1)", "강릉(+5)", "포항(+7)", "경주(+6)", "목포(-5)", "제주(-4)"};

inline constexpr std::array<RequestFieldInfo, 5> kRequestFields = {{
    {RequestField::Calendar, "--calendar", "calendar", "YANGUM", "CBYangum", "양력/음력 구분",
     "양력/음력", kYangumNames, 0, "0 solar, 1 lunar normal month, 2 lunar leap month (default 0)",
     [](const RequestCodes &c) -> int32_t { return c.Yangum; },
     [](RequestCodes &c, int32_t v) { c.Yangum = static_cast<int16_t>(v); }},
    {RequestField::Sex, "--sex", "sex", "SEX", "CBSex", "성별", "성별", kSexNames, 0,
     "0 female, 1 male (default 0)", [](const RequestCodes &c) -> int32_t { return c.Sex; },
     [](RequestCodes &c, int32_t v) { c.Sex = static_cast<int16_t>(v); }},
    {RequestField::Yaja, "--yaja", "yaja", "YAJA", "CBYaja", "야자시/조자시", "야자시/조자시",
     kYajaNames, 0, "late Rat hour rule: 0 not applied, 1 applied (default 0)",
     [](const RequestCodes &c) -> int32_t { return c.Yaja; },
     [](RequestCodes &c, int32_t v) { c.Yaja = static_cast<int16_t>(v); }},
    {RequestField::Method, "--method", "method", "JUNGJONG", "CBJungjong", "십이운성 적용 방식",
     "십이운성 적용 방식", kJungjongNames, 0,
     "twelve stages: 0 연해자평식, 1 명리정종식 (default 0)",
     [](const RequestCodes &c) -> int32_t { return c.Jungjong; },
     [](RequestCodes &c, int32_t v) { c.Jungjong = static_cast<int16_t>(v); }},
    {RequestField::Region, "--region", "region", "DOSI", "CBDosi", "출생 지역", "출생지역",
     kDosiNames, 0, "birth region 0..14 (0 기준시, 1 서울, 2 부산, ... 14 제주; default 0)",
     [](const RequestCodes &c) -> int32_t { return c.Dosi; },
     [](RequestCodes &c, int32_t v) { c.Dosi = v; }},
}};

const RequestFieldInfo &fieldInfo(RequestField field);
// The entry of an option ("--sex") or a key ("sex"); nothing for any other name.
std::optional<RequestField> fieldOfOption(std::string_view option);
std::optional<RequestField> fieldOfKey(std::string_view key);

// A field's code in a request, and setting it (the caller has checked the range).
inline int32_t fieldCode(const RequestCodes &codes, RequestField field) {
  return fieldInfo(field).get(codes);
}
inline void setFieldCode(RequestCodes &codes, RequestField field, int32_t code) {
  fieldInfo(field).set(codes, code);
}

// The request as the form holds it: the codes (plain integers, whose ranges are the table above),
// the name and birth as typed, and the place group (kPlaceFields below); validateRequest checks
// them all and makePalja hands the chart the typed codes of ganji/codes.hpp.
struct ChartRequest : RequestCodes {
  std::string Name;
  std::string Birth; // as typed: 12 digits yyyymmddhhmm, solar or lunar per Yangum; 8 digits
                     // yyyymmdd for a birth whose hour is not known
  // False when the hour is not known (삼주). Validation writes such a birth at noon
  // (yyyymmdd1200), as the records keep it; the chart has no hour pillar.
  bool HourKnown = true;
  std::string SBirth; // the solar birth moment handed to the chart
  // The place of birth and the clock of the day and hour pillars, each an entry of kPlaceFields.
  // With no zone and the standard basis the plain Korean path (the region list) is all there is.
  std::string Place;               // its name, as shown
  std::string Zone;                // IANA zone; a longitude alone means Asia/Seoul
  std::optional<double> Longitude; // degrees east
  std::optional<double> Latitude;  // degrees north
  TimeBasis Basis = TimeBasis::Standard;
  Fold ClockFold = Fold::Earlier;
  bool placed() const {
    return !Place.empty() || !Zone.empty() || Longitude || Basis != TimeBasis::Standard;
  }
};

// The place of birth and the clock of the day and hour pillars: typed fields of the request (text,
// a number of degrees, or a choice named by a word), declared once like the coded fields. They are
// kept in MyungSikPlace (a column each, named by the entry), beside the shared table, and in the
// record file's `place` child (an attribute each, named like the column); the chart's JSON and the
// record object carry them in their `place` objects. The command line, the web API and pages, the
// input form and those stores and formats all loop over this table.
enum class PlaceField : uint8_t { Place, Zone, Longitude, Latitude, Basis, Fold };
inline constexpr size_t kPlaceFieldCount = 6;
enum class ValueKind : uint8_t { Text, Number, Choice };

// When a format writes a field. Always: even when it holds nothing (an empty text; an absent
// number is null in JSON and left out of the record file, which has no null); WhenSet: only a text
// that is not empty, a number that is there, a choice other than its first.
enum class Written : uint8_t { Always, WhenSet };

struct PlaceFieldInfo {
  PlaceField field;
  ValueKind kind;
  std::string_view option;    // command line: "--basis"
  std::string_view value;     // the value in the usage line: "DEG", "earlier|later"
  std::string_view helpValue; // the value's name beside the option in the help, if any
  std::string_view key;       // query key, web form name and the add/edit body's key: "basis"
  std::string_view member;    // its key in the JSON place objects (chart, record): "name"
  std::string_view column;    // its column of MyungSikPlace and attribute of the file's place child
  std::string_view name;      // in messages: "경도는 -180에서 180 사이여야 합니다."
  std::string_view caption;   // in the input form and the web form; empty: not shown as a field
  std::span<const std::string_view> words = {};  // Choice: the values by code, as typed and in JSON
  std::span<const std::string_view> labels = {}; // Choice: the list's entries by code, 0 first
  double limit = 0;                              // Number: the value lies within ±limit
  std::string_view help = {};                    // the help lines of the option
  std::string_view refusal = {};       // Choice: the command line's sentence for a bad word
  Written inFile = Written::WhenSet;   // in the record file's place child
  Written inRecord = Written::WhenSet; // in the record object's place (web list, records show)
  // Its place among the members of the chart JSON's place object (always written, an absent
  // number as null); -1: not there.
  int chartOrder = -1;
  // The field in a request. Text: `text`; Number: `number`; Choice: `code`/`setCode`.
  std::string ChartRequest::*text = nullptr;
  std::optional<double> ChartRequest::*number = nullptr;
  int (*code)(const ChartRequest &request) = nullptr;
  void (*setCode)(ChartRequest &request, int code) = nullptr;
  // The code of a word ("later" → 1), or nothing.
  std::optional<int> codeOf(std::string_view word) const {
    for (size_t i = 0; i < words.size(); ++i)
      if (words[i] == word) return static_cast<int>(i);
    return std::nullopt;
  }
  bool accepts(int64_t code) const {
    return code >= 0 && code < static_cast<int64_t>(words.size());
  }
  // A code's word; a code outside the list reads as the first (the default).
  std::string_view wordOf(int64_t code) const {
    return words[accepts(code) ? static_cast<size_t>(code) : 0];
  }
};

inline constexpr std::array<std::string_view, 3> kBasisWords = {"standard", "mean-solar",
                                                                "true-solar"};
inline constexpr std::array<std::string_view, 3> kBasisFieldLabels = {"표준시(기본)", "지방평균시",
                                                                      "진태양시"};
inline constexpr std::array<std::string_view, 2> kFoldWords = {"earlier", "later"};
inline constexpr std::array<std::string_view, 2> kFoldLabels = {"앞의 시각(기본)", "뒤의 시각"};

// By PlaceField, in the order the command line's help lists them.
inline constexpr std::array<PlaceFieldInfo, kPlaceFieldCount> kPlaceFields = {{
    {.field = PlaceField::Place,
     .kind = ValueKind::Text,
     .option = "--place",
     .value = "NAME",
     .helpValue = "",
     .key = "place",
     .member = "name",
     .column = "PLACE",
     .name = "출생지 이름",
     .caption = "출생지",
     .help = "the place of birth: the first of 'daon places NAME' (its zone and longitude)",
     .inFile = Written::Always,
     .inRecord = Written::Always,
     .chartOrder = 0,
     .text = &ChartRequest::Place},
    {.field = PlaceField::Zone,
     .kind = ValueKind::Text,
     .option = "--zone",
     .value = "ZONE",
     .helpValue = "",
     .key = "zone",
     .member = "zone",
     .column = "ZONE",
     .name = "시간대",
     .caption = "",
     .help = "the birth's time zone (IANA, as Asia/Seoul or America/New_York)",
     .inFile = Written::WhenSet,
     .inRecord = Written::Always,
     .chartOrder = 1,
     .text = &ChartRequest::Zone},
    {.field = PlaceField::Longitude,
     .kind = ValueKind::Number,
     .option = "--longitude",
     .value = "DEG",
     .helpValue = "DEG",
     .key = "longitude",
     .member = "longitude",
     .column = "LONGITUDE",
     .name = "경도",
     .caption = "",
     .limit = 180,
     .help = "the birthplace's longitude in degrees east (west negative)",
     .chartOrder = 3,
     .number = &ChartRequest::Longitude},
    {.field = PlaceField::Latitude,
     .kind = ValueKind::Number,
     .option = "--latitude",
     .value = "DEG",
     .helpValue = "DEG",
     .key = "latitude",
     .member = "latitude",
     .column = "LATITUDE",
     .name = "위도",
     .caption = "",
     .limit = 90,
     .help = "the birthplace's latitude in degrees north",
     .chartOrder = 2,
     .number = &ChartRequest::Latitude},
    // The chart's JSON has the basis as a member of its own, beside the place.
    {.field = PlaceField::Basis,
     .kind = ValueKind::Choice,
     .option = "--basis",
     .value = "standard|mean-solar|true-solar",
     .helpValue = "",
     .key = "basis",
     .member = "basis",
     .column = "BASIS",
     .name = "시간 기준",
     .caption = "시간 기준",
     .words = kBasisWords,
     .labels = kBasisFieldLabels,
     .help = "the clock of the day and hour pillars: standard time (default), local mean solar\n"
             "time at the longitude, or apparent solar time (with the equation of time)",
     .refusal = "--basis must be standard, mean-solar or true-solar",
     .inFile = Written::Always,
     .inRecord = Written::Always,
     .code = [](const ChartRequest &r) { return static_cast<int>(r.Basis); },
     .setCode = [](ChartRequest &r, int code) { r.Basis = static_cast<TimeBasis>(code); }},
    // Messages name it by its column, as they always have.
    {.field = PlaceField::Fold,
     .kind = ValueKind::Choice,
     .option = "--fold",
     .value = "earlier|later",
     .helpValue = "",
     .key = "fold",
     .member = "fold",
     .column = "FOLD",
     .name = "FOLD",
     .caption = "같은 시각 두 번",
     .words = kFoldWords,
     .labels = kFoldLabels,
     .help =
         "a clock time that happened twice (summer time ending): the earlier instant (default)\n"
         "or the later",
     .refusal = "--fold must be earlier or later",
     .inFile = Written::Always,
     .inRecord = Written::WhenSet,
     .code = [](const ChartRequest &r) { return static_cast<int>(r.ClockFold); },
     .setCode = [](ChartRequest &r,
                   int code) { r.ClockFold = code == 1 ? Fold::Later : Fold::Earlier; }},
}};

// Each entry sits at its field's place, so that placeFieldInfo is an index.
static_assert([] {
  for (size_t i = 0; i < kPlaceFieldCount; ++i)
    if (static_cast<size_t>(kPlaceFields[i].field) != i) return false;
  return true;
}());

inline const PlaceFieldInfo &placeFieldInfo(PlaceField field) {
  return kPlaceFields[static_cast<size_t>(field)];
}
std::optional<PlaceField> placeFieldOfOption(std::string_view option);
// The entries that the chart JSON's place object holds, in its order.
std::span<const PlaceFieldInfo *const> chartPlaceFields();

// The choices of a run rather than of a request: the sky the terms come from and the lunar months
// a conversion follows. Declared once like the fields: the command line's options, usage, help
// and completion, the web's chart query and add/edit body, the pages' lists, and the windows'
// lists and their settings come from this table.
struct RunChoices {
  SkyKind sky = SkyKind::Mean;
  std::optional<LunarMonths> lunar = std::nullopt; // none: the sky's own months
};

enum class RunChoice : uint8_t { Sky, Lunar };

struct RunChoiceInfo {
  RunChoice choice;
  std::string_view option;      // command line: "--sky"
  std::string_view key;         // the query's and the add/edit body's key: "sky"
  std::string_view settingsKey; // in daon.ini, its value the word: "Calendar/Sky"
  std::string_view caption;     // beside the windows' and the pages' lists: "절입 기준"
  std::span<const std::string_view> words;      // the values by code, as typed, asked and kept
  std::span<const std::string_view> labels;     // the windows' list by code: "평균(기본)"
  std::span<const std::string_view> pageLabels; // the pages' lists by code: "평균"
  std::string_view help;                        // the option's help lines
  // The choice's code in a run; none when it is not chosen (the lunar months follow the sky).
  std::optional<int> (*get)(const RunChoices &choices);
  void (*set)(RunChoices &choices, std::optional<int> code);
  std::optional<int> codeOf(std::string_view word) const {
    for (size_t i = 0; i < words.size(); ++i)
      if (words[i] == word) return static_cast<int>(i);
    return std::nullopt;
  }
};

// The words are skyName's and lunarMonthsName's, by SkyKind and LunarMonths.
inline constexpr std::array<std::string_view, 2> kSkyWords = {"mean", "precise"};
inline constexpr std::array<std::string_view, 2> kSkyLabels = {"평균(기본)", "천문(정밀)"};
inline constexpr std::array<std::string_view, 2> kSkyPageLabels = {"평균", "천문(정밀)"};
inline constexpr std::array<std::string_view, 2> kLunarWords = {"table", "official"};
inline constexpr std::array<std::string_view, 2> kLunarLabels = {"월표(기본)", "공식(천문)"};
inline constexpr std::array<std::string_view, 2> kLunarPageLabels = {"월표", "공식(천문)"};

inline constexpr std::array<RunChoiceInfo, 2> kRunChoices = {{
    {.choice = RunChoice::Sky,
     .option = "--sky",
     .key = "sky",
     .settingsKey = "Calendar/Sky",
     .caption = "절입 기준",
     .words = kSkyWords,
     .labels = kSkyLabels,
     .pageLabels = kSkyPageLabels,
     .help = "mean (default) or precise: the terms and the lunar date from the real sun and\n"
             "moon (years 1600..2400)",
     .get = [](const RunChoices &c) -> std::optional<int> { return static_cast<int>(c.sky); },
     .set = [](RunChoices &c,
               std::optional<int> code) { c.sky = static_cast<SkyKind>(code.value_or(0)); }},
    // Not chosen, the months are the sky's own (the table under the mean sky, the official ones
    // under the precise); a setting is kept only once the user chooses.
    {.choice = RunChoice::Lunar,
     .option = "--lunar",
     .key = "lunar",
     .settingsKey = "Calendar/Lunar",
     .caption = "음력 기준",
     .words = kLunarWords,
     .labels = kLunarLabels,
     .pageLabels = kLunarPageLabels,
     .help = "the lunar months: the built-in month table (default under the mean sky) or the\n"
             "official calendar's months from the true new moons (years 1600..2400; the default\n"
             "under the precise sky)",
     .get = [](const RunChoices &c) -> std::optional<int> {
       if (!c.lunar) return std::nullopt;
       return static_cast<int>(*c.lunar);
     },
     .set =
         [](RunChoices &c, std::optional<int> code) {
           c.lunar = code ? std::optional(static_cast<LunarMonths>(*code)) : std::nullopt;
         }},
}};

inline const RunChoiceInfo &runChoiceInfo(RunChoice choice) {
  return kRunChoices[static_cast<size_t>(choice)];
}
std::optional<RunChoice> runChoiceOfOption(std::string_view option);
std::optional<RunChoice> runChoiceOfKey(std::string_view key);
// The values as the usage line shows them: "mean|precise".
std::string runChoiceValues(const RunChoiceInfo &info);
// Its words as a sentence names them: "mean or precise", "a, b or c".
std::string runChoiceWords(const RunChoiceInfo &info, std::string_view or_ = " or ");

} // namespace daon
