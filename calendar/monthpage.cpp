#include "calendar/monthpage.hpp"

#include "calendar/gregorian.hpp"
#include "calendar/intmath.hpp"

namespace daon {

int weekdayOf(const Date &d) {
  return static_cast<int>(floorMod(civilDayNumber(d.year, d.month, d.day) + 4, 7));
}

MonthPage buildMonthPage(const Sky &sky, int32_t year, uint16_t month) {
  if (!sky.covers(year)) throw SkyRangeError(sky.kind(), sky.firstYear(), sky.lastYear());
  MonthPage page;
  page.year = year;
  page.month = month;
  page.sky = sky.kind();
  page.dayCount = gregorianMonthDays(year, month);
  LunarDate lunar{};
  for (int i = 0; i < page.dayCount; ++i) {
    MonthPageDay &d = page.days[static_cast<size_t>(i)];
    d.date = {year, month, static_cast<uint16_t>(i + 1)};
    d.weekday = weekdayOf(d.date);
    // Every lunar month has at least 29 days: only a day after the 28th can start a new month,
    // so the others follow from the day before without a conversion.
    if (i > 0 && lunar.day < 29) {
      ++lunar.day;
    } else {
      lunar = sky.solarToLunar(year, month, d.date.day);
    }
    d.lunar = lunar;
    d.pillars = sky.ganjiOfMoment({year, month, d.date.day, 12, 0});
  }
  const Date next =
      month == 12 ? Date{year + 1, 1, 1} : Date{year, static_cast<uint16_t>(month + 1), 1};
  page.termCount = sky.termsBetween({year, month, 1, 0, 0}, {next.year, next.month, 1, 0, 0},
                                    page.terms.data(), static_cast<int>(page.terms.size()));
  return page;
}

} // namespace daon
