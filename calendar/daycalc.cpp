/*
 * Sums gregorianMonthDays for each month before `month`, stopping at 12, so month 1 gives 0.
 */
#include "calendar/daycalc.hpp"

#include "calendar/gregorian.hpp"

namespace daon {

int32_t calcDaysBeforeMonth(uint16_t y, uint16_t month) {
  int32_t sum = 0;
  for (int m = 1; m < month && m <= 12; ++m) sum += gregorianMonthDays(y, m);
  return sum;
}

} // namespace daon
