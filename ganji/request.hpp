// The chart request as the input form fills it, its validation and the chart built from it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ganji/palja.hpp"

namespace daon {

// Region corrections in minutes, indexed by Dosi.
inline constexpr std::array<int16_t, 15> aDosiMin = {0,  -2, 6, 4, -3, -2, 0, 0,
                                                     -1, 1,  5, 7, 6,  -5, -4};
inline constexpr std::array<std::string_view, 15> kDosiNames = {
    "기준시(0)", "서울(-2)", "부산(+6)", "대구(+4)", "인천(-3)", "광주(-2)", "대전(0)", "청주(0)",
    "전주(-1)",  "춘천(+1)", "강릉(+5)", "포항(+7)", "경주(+6)", "목포(-5)", "제주(-4)"};
inline constexpr std::array<std::string_view, 3> kYangumNames = {"양력", "음력 평달", "음력 윤달"};
inline constexpr std::array<std::string_view, 2> kSexNames = {"여성", "남성"};
inline constexpr std::array<std::string_view, 2> kYajaNames = {"적용안함", "적용함"};
inline constexpr std::array<std::string_view, 2> kJungjongNames = {"연해자평식", "명리정종식"};

// The request as the form holds it: plain integers, checked by chkBirth (calendar kind and
// region) and by the form's lists; makePalja hands the chart the typed codes of ganji/codes.hpp.
struct ChartRequest {
  std::string Name;
  std::string Birth;    // as typed: 12 digits yyyymmddhhmm, solar or lunar per Yangum
  std::string SBirth;   // the solar birth moment handed to the chart
  int16_t Sex = 0;      // Sex
  int16_t Yaja = 0;     // YajaRule
  int16_t Jungjong = 0; // StageMethod
  int16_t Yangum = 0;   // CalendarKind: 0 solar, 1 lunar normal month, 2 lunar leap month
  int32_t Dosi = 0;
};

// A rejected request; what() is the Korean message shown to the user.
class RequestError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Validates the request in the fixed order of its rules and sets SBirth; throws RequestError
// with the message of the first rule that fails. A lunar birth is converted under the sky, and
// a date the sky does not cover is rejected.
void chkBirth(ChartRequest &request, const Sky &sky = meanSky());

// Builds the chart of a request that passed chkBirth under the same sky.
std::unique_ptr<Tpalja> makePalja(const ChartRequest &request, const Sky &sky = meanSky());

} // namespace daon
