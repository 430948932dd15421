// The ordinary civil calendar (proleptic Gregorian, plain 400-year rule): the clock arithmetic of
// birth-time correction and the region offset, the lunar month table's day counts, and the
// 12-digit birth texts. The chart's own day arithmetic follows the 4000-year rule: daycalc.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/daycalc.hpp"
#include "calendar/intmath.hpp"

namespace daon {

constexpr bool isLeapYearGregorian(int32_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
constexpr int gregorianMonthDays(int32_t y, int month) {
  return month == 2 && isLeapYearGregorian(y) ? 29 : detail::kCommonMonthDays[month];
}
constexpr bool isValidCivilDate(int32_t y, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= gregorianMonthDays(y, month);
}

// Days since 1970-01-01 (negative before it) of a valid civil date. Howard Hinnant's
// days_from_civil (http://howardhinnant.github.io/date_algorithms.html): the year is shifted to
// start in March so that the leap day ends it, then counted in 400-year eras of 146097 days.
// Exact for every 32-bit year.
constexpr int64_t civilDayNumber(int32_t y, int month, int day) {
  const int64_t yy = int64_t{y} - (month <= 2);
  const int64_t era = floorDiv(yy, 400);
  const int64_t yoe = yy - era * 400;                        // [0, 399]
  const int64_t mp = (month + 9) % 12;                       // [0, 11], March = 0
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;          // [0, 365]
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy; // [0, 146096]
  return era * 146097 + doe - 719468;
}

// The inverse: Hinnant's civil_from_days. Exact for day numbers of 32-bit years.
constexpr Date civilDateFromDayNumber(int64_t z) {
  z += 719468;
  const int64_t era = floorDiv(z, 146097);
  const int64_t doe = z - era * 146097;                                      // [0, 146096]
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365; // [0, 399]
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);               // [0, 365]
  const int64_t mp = (5 * doy + 2) / 153;                                    // [0, 11]
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;                            // [1, 31]
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;                               // [1, 12]
  return {static_cast<int32_t>(yoe + era * 400 + (m <= 2)), static_cast<uint16_t>(m),
          static_cast<uint16_t>(d)};
}

static_assert(civilDayNumber(1970, 1, 1) == 0 && civilDayNumber(2000, 3, 1) == 11017);
static_assert(civilDateFromDayNumber(-1) == Date{1969, 12, 31});
static_assert(civilDateFromDayNumber(civilDayNumber(0, 2, 29)) == Date{0, 2, 29});

// 1899-12-30, the epoch of the platform date-time value the corrections were defined on, as days
// since 1970-01-01: dateTimeMinutes counts from it.
inline constexpr int64_t kDateTimeEpochDay = -25569;
static_assert(civilDayNumber(1899, 12, 30) == kDateTimeEpochDay);

// Minutes since 1899-12-30 00:00 of a civil moment.
constexpr int64_t dateTimeMinutes(int32_t year, int month, int day, int hour, int minute) {
  return (civilDayNumber(year, month, day) - kDateTimeEpochDay) * kMinutesPerDay +
         int64_t{hour} * 60 + minute;
}
static_assert(dateTimeMinutes(1899, 12, 30, 0, 0) == 0);

// Minutes since 1970-01-01 00:00 of a civil moment, and back.
constexpr int64_t civilMinuteNumber(const Moment &m) {
  return civilDayNumber(m.year, m.month, m.day) * kMinutesPerDay + int64_t{m.hour} * 60 + m.minute;
}
constexpr Moment momentOfMinuteNumber(int64_t minutes) {
  const int64_t days = floorDiv(minutes, kMinutesPerDay);
  const int64_t rest = minutes - days * kMinutesPerDay;
  const Date d = civilDateFromDayNumber(days);
  return {d.year, d.month, d.day, static_cast<uint16_t>(rest / 60),
          static_cast<uint16_t>(rest % 60)};
}

// The civil moment plus `minutes`, which may be negative.
constexpr Moment addMinutes(const Moment &m, int64_t minutes) {
  return momentOfMinuteNumber(civilMinuteNumber(m) + minutes);
}
static_assert(addMinutes({2000, 1, 1, 0, 1}, -2) == Moment{1999, 12, 31, 23, 59});

// Moment of a 12-digit text yyyymmddhhmm; no validation.
Moment parseBirth(std::string_view digits12);
// The 12-digit text yyyymmddhhmm of a moment (years outside 0..9999 written as they are).
std::string formatBirth(const Moment &m);

} // namespace daon
