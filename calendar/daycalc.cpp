#include "calendar/daycalc.hpp"

namespace daon {
namespace {

constexpr int64_t floorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && (a < 0));
}
constexpr int64_t ceilDiv(int64_t a, int64_t b) {
  return -floorDiv(-a, b);
}

// Days before month m (1..13) in a common year.
constexpr int16_t kDaysBeforeMonth[14] = {0,   0,   31,  59,  90,  120, 151,
                                          181, 212, 243, 273, 304, 334, 365};
constexpr int kMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days from 1 January of year 0 to 1 January of year y under the 4000-year rule. The year walk
// of the original algorithm sums the same year lengths; a closed form gives the identical count
// without a loop (proved against the walk by the test suite).
constexpr int64_t yearStart(int64_t y) {
  return 365 * y + ceilDiv(y, 4) - ceilDiv(y, 100) + ceilDiv(y, 400) - ceilDiv(y, 4000);
}

constexpr int64_t kDaysPer4000Years = yearStart(4000);
static_assert(kDaysPer4000Years == 4000 * 365 + 1000 - 40 + 10 - 1);

int64_t dayNumber(int32_t y, uint16_t m, uint16_t d) {
  return yearStart(y) + getDayOfYear(y, m, d);
}

int64_t minuteNumber(const Moment &m) {
  return dayNumber(m.year, m.month, m.day) * 1440 + int64_t{m.hour} * 60 + m.minute;
}

} // namespace

int gregorianMonthDays(int32_t y, int month) {
  return month == 2 && isLeapYearGregorian(y) ? 29 : kMonthDays[month];
}

int16_t getDayOfYear(int32_t year, uint16_t month, uint16_t day) {
  if (month <= 1) return static_cast<int16_t>(day);
  const int leap = month > 2 ? leapTerm4000(year) : 0;
  const int before = month <= 13 ? kDaysBeforeMonth[month] : 365 + 31 * (month - 13);
  return static_cast<int16_t>(before + leap + day);
}

int32_t calcDaysBetween(const Date &date1, const Date &date2) {
  return static_cast<int32_t>(dayNumber(date1.year, date1.month, date1.day) -
                              dayNumber(date2.year, date2.month, date2.day));
}

int64_t calcMinutesBetween(const Moment &moment1, const Moment &moment2) {
  return int64_t{calcDaysBetween(moment1.date(), moment2.date())} * 1440 +
         (int64_t{moment1.hour} - moment2.hour) * 60 + (int64_t{moment1.minute} - moment2.minute);
}

Moment calcMomentFromMinutes(const Moment &reference, int64_t t) {
  const int64_t target = minuteNumber(reference) - t;
  // minuteNumber counts day-of-year from 1, so day number d is 1 January of year 0 at d == 1.
  const int64_t days = floorDiv(target, 1440);
  const int64_t minuteOfDay = target - days * 1440;
  const int64_t zeroBased = days - 1;
  int64_t y = floorDiv(zeroBased * 4000, kDaysPer4000Years);
  while (yearStart(y) > zeroBased) --y;
  while (yearStart(y + 1) <= zeroBased) ++y;
  int doy = static_cast<int>(zeroBased - yearStart(y)); // 0-based
  const int leap = leapTerm4000(static_cast<int32_t>(y));
  int month = 1;
  while (month < 12) {
    const int len = kMonthDays[month] + (month == 2 ? leap : 0);
    if (doy < len) break;
    doy -= len;
    ++month;
  }
  return {static_cast<int32_t>(y), static_cast<uint16_t>(month), static_cast<uint16_t>(doy + 1),
          static_cast<uint16_t>(minuteOfDay / 60), static_cast<uint16_t>(minuteOfDay % 60)};
}

int32_t calcSolarDaysBefore(uint16_t y) {
  const int32_t p = int32_t{y} - 1;
  return 365 * p + p / 4 - p / 100 + p / 400 - 686656;
}

int32_t calcDaysBeforeMonth(uint16_t y, uint16_t month) {
  int32_t sum = 0;
  for (int m = 1; m < month && m <= 12; ++m) sum += gregorianMonthDays(y, m);
  return sum;
}

int64_t civilDayNumber(int32_t y, int month, int day) {
  // Days since 1970-01-01 on the plain proleptic Gregorian calendar (era-based closed form).
  const int64_t yy = int64_t{y} - (month <= 2);
  const int64_t era = floorDiv(yy, 400);
  const int64_t yoe = yy - era * 400;
  const int64_t mp = (month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date civilDateFromDayNumber(int64_t z) {
  z += 719468;
  const int64_t era = floorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int32_t>(yoe + era * 400 + (m <= 2)), static_cast<uint16_t>(m),
          static_cast<uint16_t>(d)};
}

bool isValidCivilDate(int32_t y, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= gregorianMonthDays(y, month);
}

} // namespace daon
