// New-moon search with a short analytical model of the sun's and the moon's longitudes, and the
// lunar calendar conversion built on it for years outside the month table.
#pragma once

#include <cstdint>
#include <optional>

#include "calendar/daycalc.hpp"
#include "calendar/lunar.hpp"

namespace daon {

// A moment of the search: days since 1995-12-31 09:00 local time, reached from a whole day by
// whole numbers of the search's hour and minute steps (each a little short of an hour and a
// minute; the moments found depend on it). It is kept as those counts rather than as a sum of
// floating-point steps, so that a value is the same however it was reached and on any processor.
struct TimeValue {
  int64_t days = 0;
  int64_t hours = 0;   // steps of 0.04166666666 days
  int64_t minutes = 0; // steps of 0.000694444 days

  constexpr TimeValue() = default;
  constexpr TimeValue(int64_t wholeDays) : days(wholeDays) {} // NOLINT: a day is a time value
  constexpr TimeValue(int64_t d, int64_t h, int64_t m) : days(d), hours(h), minutes(m) {}
  constexpr TimeValue operator-() const { return {-days, -hours, -minutes}; }
  constexpr TimeValue operator*(int64_t n) const { return {days * n, hours * n, minutes * n}; }
  constexpr TimeValue &operator+=(const TimeValue &o) {
    days += o.days;
    hours += o.hours;
    minutes += o.minutes;
    return *this;
  }
  friend constexpr bool operator==(const TimeValue &, const TimeValue &) = default;
};
inline constexpr TimeValue kDayStep{1, 0, 0};
inline constexpr TimeValue kHourStep{0, 1, 0};
inline constexpr TimeValue kMinuteStep{0, 0, 1};

double normDegree(double x);
// Moon longitude minus sun longitude in [0, 360): 0 at new moon, 180 at full moon. Rounding can
// give 360 itself for an angle a hair short of it (never 0: the search's thresholds must see it
// on the side where it lies).
double getMoonSunAngle(TimeValue x);
Moment momentOfTimeValue(TimeValue x);

struct NewMoons {
  Moment nm1; // new moon that opens the lunar month containing the date
  Moment fm;  // full moon after nm1
  Moment nm2; // new moon that ends that lunar month
};
NewMoons getNewMoonsAround(int32_t year, uint16_t month, uint16_t day);

LunarDate solarToLunarAstro(int32_t year, uint16_t month, uint16_t day);
std::optional<Date> lunarToSolarAstro(int32_t year, uint16_t month, uint16_t day, bool leap);

} // namespace daon
