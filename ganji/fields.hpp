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
#include <string_view>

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

} // namespace daon
