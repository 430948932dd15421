// Which lunar months a conversion follows, where the two sources part, and whether a typed lunar
// date exists.
//
// The built-in month table (lunar.hpp) is the default: stored charts and every installation rely
// on it. The official months are the astronomical ones of the precise sky (true new moons, months
// starting on their UTC+9 dates), which the official Korean calendar follows from 1912 on. The two
// give different lunar dates on a few days only; those spans are listed here so that a chart or a
// conversion can say so without computing the astronomical months.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "calendar/daycalc.hpp"
#include "calendar/lunar.hpp"

namespace daon {

class Sky;

enum class LunarMonths : int8_t { Table = 0, Official = 1 };

// "table" or "official", as the command line, the settings and the pages write it.
std::string_view lunarMonthsName(LunarMonths months);
std::optional<LunarMonths> lunarMonthsOf(std::string_view name);
// "월표" or "공식", as the windows and the pages name them.
std::string_view lunarMonthsLabel(LunarMonths months);

// A run of solar days, both ends included, where the month table and the official calendar give
// different lunar dates (1912..2097).
struct LunarTableSpan {
  Date first;
  Date last;
};
std::span<const LunarTableSpan> lunarTableSpans();

// The official lunar date of a day that lies in one of those spans; nothing for any other day
// (there the two agree, or the day lies before 1912 or after 2097).
std::optional<LunarDate> officialLunarInSpan(int32_t year, uint16_t month, uint16_t day);

// The lunar date a source gives a day of a span, and the other source's: for the sentence that
// names both. Nothing outside the spans.
struct LunarSpanDates {
  LunarTableSpan span;
  LunarDate table;
  LunarDate official;
};
std::optional<LunarSpanDates> lunarSpanDates(int32_t year, uint16_t month, uint16_t day);

// A typed lunar date converted as the input form converts it: to solar under the sky and back,
// and accepted only when the same year, month and day come back (with `sameLeap`, the same leap
// flag too). Nothing when the date does not exist or lies outside the sky's years.
std::optional<Date> solarOfTypedLunar(const Sky &sky, int32_t year, uint16_t month, uint16_t day,
                                      bool leap, bool sameLeap);

// Why a typed lunar date does not exist under a sky: the month is shorter (monthDays), or the
// year has another leap month (leapMonth), or none (then the nearest leap month, counted in months
// from the one asked for, within 30 years and the sky's years).
struct MissingLunarDate {
  uint16_t monthDays = 0;    // the month exists: its length (29 or 30)
  uint16_t leapMonth = 0;    // a leap month was asked for and the year's is this one
  int32_t nearestYear = 0;   // a leap month was asked for and the year has none: the nearest
  uint16_t nearestMonth = 0; //   leap month (0 when none was found)
};
MissingLunarDate whyNoLunarDate(const Sky &sky, int32_t year, uint16_t month, uint16_t day,
                                bool leap);

// "1990-09-02", or "윤2033-11-01" for a leap month.
std::string lunarDateText(const LunarDate &d);

} // namespace daon
