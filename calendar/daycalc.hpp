// Integer day and minute arithmetic on the proleptic Gregorian calendar.
#pragma once

#include <cstdint>

namespace daon {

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

// The 4000-year rule (years 0, 4000, 8000 are common) drives every day and minute difference.
constexpr int leapTerm4000(int32_t y) {
  return (y % 4 == 0) - (y % 100 == 0) + (y % 400 == 0) - (y % 4000 == 0);
}
constexpr bool isLeapYear4000(int32_t y) {
  return leapTerm4000(y) != 0;
}

// The plain Gregorian rule is used only by the lunar month table path.
constexpr bool isLeapYearGregorian(int32_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int gregorianMonthDays(int32_t y, int month);

// 1-based day number within the year. Months past 12 count on with 31 days each and days
// past the end of a month run into the next one; the minute search depends on both.
int16_t getDayOfYear(int32_t year, uint16_t month, uint16_t day);

// First argument minus second, always.
int32_t calcDaysBetween(const Date &date1, const Date &date2);
int64_t calcMinutesBetween(const Moment &moment1, const Moment &moment2);

// The moment X with calcMinutesBetween(reference, X) == t: t minutes before the reference.
Moment calcMomentFromMinutes(const Moment &reference, int64_t t);

// Days from 1881-01-01 to 1 January of y, plain Gregorian rule.
int32_t calcSolarDaysBefore(uint16_t y);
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

// Plain proleptic Gregorian day numbers (days since 1970-01-01), for the civil clock arithmetic of
// birth-time correction, which follows the ordinary calendar rather than the 4000-year rule.
int64_t civilDayNumber(int32_t y, int month, int day);
Date civilDateFromDayNumber(int64_t dayNumber);
bool isValidCivilDate(int32_t y, int month, int day);

} // namespace daon
