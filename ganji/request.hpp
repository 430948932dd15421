// The chart request as the input form fills it, its validation and the chart built from it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ganji/fields.hpp"
#include "ganji/palja.hpp"

namespace daon {

// Region corrections in minutes, indexed by Dosi.
inline constexpr std::array<int16_t, 15> aDosiMin = {0,  -2, 6, 4, -3, -2, 0, 0,
                                                     -1, 1,  5, 7, 6,  -5, -4};

// ChartRequest, the request as the form holds it, is declared with its fields (ganji/fields.hpp).

// A rejected request; what() is the Korean message shown to the user, and detail() a sentence
// that says why where the message alone does not (the leap month a lunar year has).
class RequestError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
  RequestError(const std::string &message, std::string detail)
      : std::runtime_error(message), detail_(std::move(detail)) {}
  const std::string &detail() const { return detail_; }
  // The message and its detail, a line each, as a window or a page shows them.
  std::string shown() const { return detail_.empty() ? what() : what() + ("\n" + detail_); }

private:
  std::string detail_;
};

// Why a typed lunar date does not exist under a sky, in one Korean sentence: the month's length,
// the year's leap month, or the nearest year's.
std::string missingLunarSentence(const Sky &sky, int32_t year, uint16_t month, uint16_t day,
                                 bool leap);

// A request that passed the validation under a sky, with its SBirth set: the only kind the chart
// is built from. Beside the request as typed it holds the birth as the chart takes it (the solar
// moment, the codes as their types, the place), so that nothing is read from text again. It
// refers to the sky, which must outlive it.
class ValidRequest {
public:
  const ChartRequest &request() const { return request_; }
  const BirthInput &birth() const { return birth_; }
  const Sky &sky() const { return *sky_; }

private:
  friend ValidRequest validateRequest(const ChartRequest &request, const Sky &sky);
  ValidRequest(ChartRequest request, BirthInput birth, const Sky &sky)
      : request_(std::move(request)), birth_(std::move(birth)), sky_(&sky) {}
  ChartRequest request_;
  BirthInput birth_;
  const Sky *sky_;
};

// Validates the request in the fixed order of its rules under the sky the caller chose; throws
// RequestError with the message of the first rule that fails. Every code is checked against its
// list. A lunar birth is converted under the sky, and a date the sky does not cover is rejected.
ValidRequest validateRequest(const ChartRequest &request, const Sky &sky = meanSky());

// The refusal of a request that gives both a place and a region other than 기준시.
inline constexpr const char *kPlaceAndRegionMessage =
    "출생지와 출생 지역은 함께 쓸 수 없습니다: 둘 중 하나만 고르십시오.";

// Whether the request names a place (a place, a zone or a longitude).
bool givesPlace(const ChartRequest &r);

// In Korea on the standard basis: the place's longitude minutes against 127.5° (the region
// list's own minutes for its cities, else the longitude rounded to whole minutes; 0 without one).
int16_t koreanLongitudeMinutes(const ChartRequest &r);

// On a birth date where the month table and the official calendar give different lunar dates,
// the sentence that names both and the choice that gives the other; nothing on any other date.
std::optional<std::string> lunarMonthsWarning(const Tpalja &chart);

// Builds the chart of a valid request under the sky it was validated under.
Tpalja makePalja(const ValidRequest &valid);

} // namespace daon
