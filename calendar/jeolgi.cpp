/*
 * Places a moment in its solar year counted from baseIpchun, then reads the four pillar indices
 * and the solar terms around it from that position. Both public functions share solarYearPosition.
 */
#include "calendar/jeolgi.hpp"

#include "calendar/intmath.hpp"

namespace daon {
namespace {

struct SolarYearPosition {
  int64_t t;      // minutes from baseIpchun
  int64_t n;      // whole solar years from baseIpchun
  int64_t b;      // minutes into the solar year, 0 <= b < yearMinutes
  int monthIndex; // 0 for the 寅 month .. 11 for the 丑 month
};

SolarYearPosition solarYearPosition(const Moment &m) {
  SolarYearPosition p{};
  p.t = calcMinutesBetween(m, baseIpchun);
  // floorMod keeps b non-negative before baseIpchun: t = -1 gives b = yearMinutes - 1 and n = -1.
  p.b = floorMod(p.t, yearMinutes);
  p.n = (p.t - p.b) / yearMinutes;
  int i = 11;
  while (i > 0 && jeolgiMinutes[2 * i] > p.b) --i;
  p.monthIndex = i;
  return p;
}

constexpr int8_t hourBranch(uint16_t hour) {
  return hour >= 23 ? 0 : static_cast<int8_t>((hour + 1) / 2);
}

} // namespace

GanjiOfMoment getGanjiOfMoment(int32_t year, uint16_t month, uint16_t day, uint16_t hour,
                               uint16_t minute) {
  const Moment m{year, month, day, hour, minute};
  const SolarYearPosition p = solarYearPosition(m);
  const int yearGanji = static_cast<int>(floorMod(12 + p.n, 60));
  const int monthGanji = monthGanjiOf(yearGanji, p.monthIndex);
  const int32_t d = calcDaysBetween(m.date(), baseIpchun.date());
  int dayGanji = static_cast<int>(floorMod(7 + int64_t{d}, 60));
  // 23:00-23:59 is the 子 hour of the next day.
  if (hour >= 23) dayGanji = dayGanji == 59 ? 0 : dayGanji + 1;
  // The day stem chooses the hour block; hourBranch maps hours 23 and 0 to 0, hours 1-2 to 1, and
  // hour 13 to 7.
  const int hourGanji = (dayGanji % 10 % 5) * 12 + hourBranch(hour);
  return {static_cast<int8_t>(yearGanji), static_cast<int8_t>(monthGanji),
          static_cast<int8_t>(dayGanji), static_cast<int8_t>(hourGanji)};
}

std::array<JeolgiMoment, 3> getJeolgiAround(int32_t year, uint16_t month, uint16_t day,
                                            uint16_t hour, uint16_t minute) {
  const SolarYearPosition p = solarYearPosition({year, month, day, hour, minute});
  std::array<JeolgiMoment, 3> out{};
  for (int j = 0; j < 3; ++j) {
    const int k = 2 * p.monthIndex + j;
    out[j].index = static_cast<int16_t>(k);
    // t - b is the start of the solar year counted from baseIpchun; the sign flips because
    // calcMomentFromMinutes counts back from the reference.
    out[j].moment = calcMomentFromMinutes(baseIpchun, -(p.t - p.b + jeolgiMinutes[k]));
  }
  return out;
}

} // namespace daon
