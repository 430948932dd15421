// New-moon search with a short analytical model of the sun's and the moon's longitudes, and the
// lunar calendar conversion built on it for years outside the month table.
#pragma once

#include <cstdint>
#include <optional>

#include "calendar/daycalc.hpp"
#include "calendar/lunar.hpp"

namespace daon {

// Time value: days since 1995-12-31 09:00 local time, in x87 extended precision.
using TimeValue = long double;

long double normDegree(long double x);
// Moon longitude minus sun longitude in [0, 360): 0 at new moon, 180 at full moon.
long double getMoonSunAngle(TimeValue x);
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
