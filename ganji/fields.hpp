// The coded fields of a chart request, in one table: for each its command-line option, JSON key
// and web form name, its records column, the name its validation message uses, its labels (the
// input form's list, by code), its default and its help. The command line, the web API and form,
// the input form's lists, the validation and the records check all read this table; a new coded
// field is one entry here plus where it is used.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace daon {

struct ChartRequest;

enum class RequestField : uint8_t { Calendar, Sex, Yaja, Method, Region };

struct RequestFieldInfo {
  RequestField field;
  std::string_view option;  // command line: "--calendar"
  std::string_view key;     // JSON key and web form name: "calendar"
  std::string_view column;  // records column: "YANGUM"
  std::string_view name;    // in messages: "양력/음력 구분 값이 잘못되었습니다. (7)"
  std::string_view caption; // beside the list in the input form and the web form
  std::span<const std::string_view> labels; // the list's entries by code, 0 first
  int16_t defaultCode;
  std::string_view valueText; // the usage line's value: "0|1|2"
  std::string_view help;      // the help line of the option
  int16_t last() const { return static_cast<int16_t>(labels.size() - 1); }
  bool accepts(int64_t code) const { return code >= 0 && code <= last(); }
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
    {RequestField::Calendar, "--calendar", "calendar", "YANGUM", "양력/음력 구분", "양력/음력",
     kYangumNames, 0, "0|1|2", "0 solar, 1 lunar normal month, 2 lunar leap month (default 0)"},
    {RequestField::Sex, "--sex", "sex", "SEX", "성별", "성별", kSexNames, 0, "0|1",
     "0 female, 1 male (default 0)"},
    {RequestField::Yaja, "--yaja", "yaja", "YAJA", "야자시/조자시", "야자시/조자시", kYajaNames, 0,
     "0|1", "late Rat hour rule: 0 not applied, 1 applied (default 0)"},
    {RequestField::Method, "--method", "method", "JUNGJONG", "십이운성 적용 방식",
     "십이운성 적용 방식", kJungjongNames, 0, "0|1",
     "twelve stages: 0 연해자평식, 1 명리정종식 (default 0)"},
    {RequestField::Region, "--region", "region", "DOSI", "출생 지역", "출생지역", kDosiNames, 0,
     "0..14", "birth region 0..14 (0 기준시, 1 서울, 2 부산, ... 14 제주; default 0)"},
}};

const RequestFieldInfo &fieldInfo(RequestField field);
// The entry of an option ("--sex") or a key ("sex"); nothing for any other name.
std::optional<RequestField> fieldOfOption(std::string_view option);
std::optional<RequestField> fieldOfKey(std::string_view key);

// A field's code in a request, and setting it (the caller has checked the range).
int32_t fieldCode(const ChartRequest &request, RequestField field);
void setFieldCode(ChartRequest &request, RequestField field, int32_t code);

} // namespace daon
