// A month of the 만세력: every day's lunar date and pillars (of 12:00, uncorrected) and the solar
// terms whose moments fall in the month, under one sky.
#pragma once

#include <array>
#include <cstdint>

#include "calendar/sky.hpp"

namespace daon {

struct MonthPageDay {
  Date date;
  int weekday = 0; // 0 Sunday … 6 Saturday
  LunarDate lunar;
  GanjiOfMoment pillars{}; // of 12:00 on that date (the hour pillar is that of 12:00)
};

struct MonthPage {
  int32_t year = 0;
  uint16_t month = 1;
  SkyKind sky = SkyKind::Mean;
  std::array<MonthPageDay, 31> days{};
  int dayCount = 0;
  std::array<JeolgiMoment, 4> terms{}; // ordered by moment, index 0..23
  int termCount = 0;
};

// Days since 1970-01-01 give the weekday: that day was a Thursday.
int weekdayOf(const Date &d);

// Throws SkyRangeError when the sky does not cover the year.
MonthPage buildMonthPage(const Sky &sky, int32_t year, uint16_t month);

} // namespace daon
