// Day and minute arithmetic of the chart's calendar: the proleptic Gregorian calendar under the
// 4000-year rule (years 0, 4000, 8000 … are common), which drives every day and minute difference
// of the solar terms and pillars. The ordinary civil calendar is in gregorian.hpp.
#pragma once

#include <cstdint>

#include "calendar/intmath.hpp"

namespace daon {

// Minutes in a day: every minute number of the engines counts days in these.
inline constexpr int64_t kMinutesPerDay = 1440;

struct Date {
  int32_t year = 0;
  uint16_t month = 1;
  uint16_t day = 1;
  friend bool operator==(const Date &, const Date &) = default;
};

struct Moment {
  int32_t year = 0;
  uint16_t month = 1;
  uint16_t day = 1;
  uint16_t hour = 0;
  uint16_t minute = 0;
  constexpr Date date() const { return {year, month, day}; }
  friend bool operator==(const Moment &, const Moment &) = default;
};

// 1 when y is a leap year under the 4000-year rule, else 0.
constexpr int leapTerm4000(int32_t y) {
  return (y % 4 == 0) - (y % 100 == 0) + (y % 400 == 0) - (y % 4000 == 0);
}
constexpr bool isLeapYear4000(int32_t y) {
  return leapTerm4000(y) != 0;
}

namespace detail {
// Days before month m (1..13) in a common year.
inline constexpr int16_t kDaysBeforeMonth[14] = {0,   0,   31,  59,  90,  120, 151,
                                                 181, 212, 243, 273, 304, 334, 365};
inline constexpr int kCommonMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
} // namespace detail

// 1-based day number within the year. Months past 12 count on with 31 days each and days
// past the end of a month run into the next one; the minute search depends on both.
constexpr int16_t getDayOfYear(int32_t year, uint16_t month, uint16_t day) {
  if (month <= 1) return static_cast<int16_t>(day);
  const int leap = month > 2 ? leapTerm4000(year) : 0;
  const int before = month <= 13 ? detail::kDaysBeforeMonth[month] : 365 + 31 * (month - 13);
  return static_cast<int16_t>(before + leap + day);
}

// Days from 1 January of year 0 to 1 January of year y under the 4000-year rule. The literal
// algorithm walks the years one by one and sums their lengths; counting the leap years below y
// gives the same number at once (ceilDiv counts the multiples of 4, 100, … in [0, y)). The test
// suite proves it equal to the walk for every year -9000..9999. Exact for |y| < 2^52 / 1461.
constexpr int64_t yearStart4000(int64_t y) {
  return 365 * y + ceilDiv(y, 4) - ceilDiv(y, 100) + ceilDiv(y, 400) - ceilDiv(y, 4000);
}
inline constexpr int64_t kDaysPer4000Years = yearStart4000(4000);
static_assert(kDaysPer4000Years == 4000 * 365 + 1000 - 40 + 10 - 1);

// Day number with 1 January of year 0 as day 1.
constexpr int64_t dayNumber4000(int32_t y, uint16_t m, uint16_t d) {
  return yearStart4000(y) + getDayOfYear(y, m, d);
}

// First argument minus second, always. Years within ±5,800,000 keep the result in 32 bits.
constexpr int32_t calcDaysBetween(const Date &date1, const Date &date2) {
  return static_cast<int32_t>(dayNumber4000(date1.year, date1.month, date1.day) -
                              dayNumber4000(date2.year, date2.month, date2.day));
}
constexpr int64_t calcMinutesBetween(const Moment &moment1, const Moment &moment2) {
  return int64_t{calcDaysBetween(moment1.date(), moment2.date())} * kMinutesPerDay +
         (int64_t{moment1.hour} - moment2.hour) * 60 + (int64_t{moment1.minute} - moment2.minute);
}

// The moment X with calcMinutesBetween(reference, X) == t: t minutes before the reference. The
// literal algorithm searches field by field; this inverts the closed form directly (the test
// suite checks both agree).
constexpr Moment calcMomentFromMinutes(const Moment &reference, int64_t t) {
  const int64_t target =
      dayNumber4000(reference.year, reference.month, reference.day) * kMinutesPerDay +
      int64_t{reference.hour} * 60 + reference.minute - t;
  const int64_t days = floorDiv(target, kMinutesPerDay);
  const int64_t minuteOfDay = target - days * kMinutesPerDay;
  const int64_t zeroBased = days - 1; // day number 1 is 1 January of year 0
  int64_t y = floorDiv(zeroBased * 4000, kDaysPer4000Years);
  while (yearStart4000(y) > zeroBased) --y;
  while (yearStart4000(y + 1) <= zeroBased) ++y;
  int doy = static_cast<int>(zeroBased - yearStart4000(y)); // 0-based
  const int leap = leapTerm4000(static_cast<int32_t>(y));
  int month = 1;
  while (month < 12) {
    const int len = detail::kCommonMonthDays[month] + (month == 2 ? leap : 0);
    if (doy < len) break;
    doy -= len;
    ++month;
  }
  return {static_cast<int32_t>(y), static_cast<uint16_t>(month), static_cast<uint16_t>(doy + 1),
          static_cast<uint16_t>(minuteOfDay / 60), static_cast<uint16_t>(minuteOfDay % 60)};
}

static_assert(calcDaysBetween({2000, 3, 1}, {2000, 2, 28}) == 2);
static_assert(calcDaysBetween({4000, 3, 1}, {4000, 2, 28}) == 1); // 4000 is common
static_assert(calcMinutesBetween({1990, 1, 1, 0, 0}, {1989, 12, 31, 23, 59}) == 1);
static_assert(calcMomentFromMinutes({2000, 1, 1, 0, 0}, 1) == Moment{1999, 12, 31, 23, 59});

// Days from 1881-01-01 to 1 January of y, plain Gregorian rule (the lunar month table's count).
constexpr int32_t calcSolarDaysBefore(uint16_t y) {
  const int32_t p = int32_t{y} - 1;
  return 365 * p + p / 4 - p / 100 + p / 400 - 686656;
}
static_assert(calcSolarDaysBefore(1881) == 0);
// Days of months 1..month-1 of year y, plain Gregorian rule.
int32_t calcDaysBeforeMonth(uint16_t y, uint16_t month);

// Days from 1 January of the block-start year to 31 December 1990 inclusive (4000-year rule).
struct YearBlock {
  int32_t startYear;
  int32_t daysToEnd1990;
};
inline constexpr YearBlock yearBlockDays[23] = {
    {-9000, 4014377}, {-8000, 3649135}, {-7000, 3283893}, {-6000, 2918651}, {-5000, 2553408},
    {-4000, 2188166}, {-3000, 1822924}, {-2000, 1457682}, {-1750, 1366371}, {-1500, 1275060},
    {-1250, 1183750}, {-1000, 1092439}, {-750, 1001128},  {-500, 909818},   {-250, 818507},
    {0, 727197},      {250, 635887},    {500, 544576},    {750, 453266},    {1000, 361955},
    {1250, 270644},   {1500, 179334},   {1750, 88023}};

} // namespace daon
