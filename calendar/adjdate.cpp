/*
 * Corrects a clock time by two tables of periods. The constructor checks the fields and turns them
 * into minutes since 1899-12-30 00:00. It then sums -60 for a summer-time period and -30 for a
 * 135° meridian period holding that minute, and writes the shifted moment back into the fields.
 * Periods within one table never overlap, so each table adds at most one reason and ReasonList's
 * two slots hold them.
 */
#include "calendar/adjdate.hpp"

#include <array>
#include <stdexcept>

#include "calendar/gregorian.hpp"
#include "calendar/intmath.hpp"

namespace daon {
namespace {

struct PeriodRow {
  int y1, mo1, d1, h1, mi1, y2, mo2, d2, h2, mi2;
};

// Closed intervals, both ends included.
constexpr PeriodRow summerTimePeriods[12] = {
    {1948, 6, 1, 0, 0, 1948, 9, 13, 0, 0},   {1949, 4, 3, 0, 0, 1949, 9, 11, 0, 0},
    {1950, 4, 1, 0, 0, 1950, 9, 10, 0, 0},   {1951, 5, 6, 0, 0, 1951, 9, 9, 0, 0},
    {1955, 5, 5, 0, 0, 1955, 9, 9, 0, 0},    {1956, 5, 20, 0, 0, 1956, 9, 30, 0, 0},
    {1957, 5, 5, 0, 0, 1957, 9, 22, 0, 0},   {1958, 5, 4, 0, 0, 1958, 9, 21, 0, 0},
    {1959, 5, 3, 0, 0, 1959, 9, 20, 0, 0},   {1960, 5, 1, 0, 0, 1960, 9, 18, 0, 0},
    {1987, 5, 10, 2, 0, 1987, 10, 11, 3, 0}, {1988, 5, 8, 2, 0, 1988, 10, 9, 3, 0}};

constexpr PeriodRow meridian135Periods[2] = {
    {1912, 1, 1, 12, 0, 1954, 3, 21, 23, 59},
    // ends at the date-time value 99999: no end in practice
    {1961, 8, 10, 0, 30, 2173, 10, 13, 0, 0}};

// The periods as minute numbers, worked out once by the compiler: every chart and every probe of
// its boundaries reads them.
struct Period {
  int64_t first, last;
};
template <size_t N> constexpr std::array<Period, N> minutesOf(const PeriodRow (&rows)[N]) {
  std::array<Period, N> out{};
  for (size_t i = 0; i < N; ++i) {
    const PeriodRow &r = rows[i];
    out[i] = {dateTimeMinutes(r.y1, r.mo1, r.d1, r.h1, r.mi1),
              dateTimeMinutes(r.y2, r.mo2, r.d2, r.h2, r.mi2)};
  }
  return out;
}
constexpr auto kSummerTimes = minutesOf(summerTimePeriods);
constexpr auto kMeridian135s = minutesOf(meridian135Periods);

bool inPeriod(int64_t t, const Period &p) {
  return p.first <= t && t <= p.last;
}

} // namespace

TAdjDate::TAdjDate(uint16_t year1, uint16_t month1, uint16_t day1, uint16_t hour1, uint16_t minite1,
                   bool laterFold)
    : year(year1), month(month1), day(day1), hour(hour1), minite(minite1) {
  // 1900-02-29 throws here, because the civil rule makes 1900 a common year.
  if (year1 < 1 || year1 > 9999 || !isValidCivilDate(year1, month1, day1) || hour1 > 23 ||
      minite1 > 59)
    throw std::invalid_argument("invalid date-time");
  DateTimeIn = dateTimeMinutes(year1, month1, day1, hour1, minite1);
  // At or before the epoch, the fields keep their input values and diffMin and DateTimeOut stay 0.
  if (DateTimeIn <= 0) return; // no historic correction before 1899-12-30 00:00
  chkSummerTime(laterFold);
  chkMeridian135();
  applyDiffMin();
}

void TAdjDate::chkSummerTime(bool laterFold) {
  for (const Period &p : kSummerTimes) {
    if (inPeriod(DateTimeIn, p)) {
      // The clock went back an hour at the period's end: the hour before it came twice.
      const int64_t end = p.last;
      // With last = 1987-10-11 03:00, clock times 02:00 to 02:59 are marked doubled, while 03:00
      // itself is still corrected and is not doubled.
      if (DateTimeIn >= end - 60 && DateTimeIn < end) {
        doubled = true;
        // The later reading is standard time, so the -60 is skipped for it.
        if (laterFold) continue;
      }
      // 1950-05-01 12:00 lies in a period of both tables, so diffMin becomes -90 and the corrected
      // time is 10:30.
      diffMin += kSummerTimeMinutes;
      reason.push_back(kSummerTimeReason);
    }
  }
}

void TAdjDate::chkMeridian135() {
  for (const Period &p : kMeridian135s) {
    if (inPeriod(DateTimeIn, p)) {
      diffMin += kMeridian135Minutes;
      reason.push_back(kMeridian135Reason);
    }
  }
}

void TAdjDate::applyDiffMin() {
  DateTimeOut = DateTimeIn + diffMin;
  // Adding the negative epoch day turns the count into minutes since 1970-01-01, which is the form
  // momentOfMinuteNumber reads.
  const Moment m = momentOfMinuteNumber(DateTimeOut + kDateTimeEpochDay * kMinutesPerDay);
  year = static_cast<uint16_t>(m.year);
  month = m.month;
  day = m.day;
  hour = m.hour;
  minite = m.minute;
}

} // namespace daon
