// Mean solar terms and the four pillars of a moment.
#pragma once

#include <array>
#include <cstdint>

#include "calendar/daycalc.hpp"

namespace daon {

// 1996-02-04 22:08, the start of spring that opens the 丙子 year.
inline constexpr Moment baseIpchun{1996, 2, 4, 22, 8};
inline constexpr int64_t yearMinutes = 525949;
// Minute offsets of the 24 terms from a solar year's start of spring; index 24 is the next one.
inline constexpr int32_t jeolgiMinutes[25] = {
    0,      21355,  42843,  64498,  86335,  108366, 130578, 152958, 175471,
    198077, 220728, 243370, 265955, 288432, 310767, 332928, 354903, 376685,
    398290, 419736, 441060, 462295, 483493, 504693, 525949};

// The month pillar (sixty-pair index) of month `monthIndex` (0 寅月 … 11 丑月) of the year whose
// pillar is `yearGanji`: years of 甲 and 己 open at 丙寅, and so on by the year's stem.
constexpr int monthGanjiOf(int yearGanji, int monthIndex) {
  return ((yearGanji % 10 % 5) * 12 + 2 + monthIndex) % 60;
}

struct GanjiOfMoment {
  int8_t yearGanji;
  int8_t monthGanji;
  int8_t dayGanji;
  int8_t hourGanji;
};

struct JeolgiMoment {
  int16_t index;
  Moment moment;
  friend bool operator==(const JeolgiMoment &, const JeolgiMoment &) = default;
};

GanjiOfMoment getGanjiOfMoment(int32_t year, uint16_t month, uint16_t day, uint16_t hour,
                               uint16_t minute);
inline GanjiOfMoment getGanjiOfMoment(const Moment &m) {
  return getGanjiOfMoment(m.year, m.month, m.day, m.hour, m.minute);
}

// The month-opening term at or before the moment, that month's middle term and the next
// month-opening term (index 24 is the following start of spring).
std::array<JeolgiMoment, 3> getJeolgiAround(int32_t year, uint16_t month, uint16_t day,
                                            uint16_t hour, uint16_t minute);
inline std::array<JeolgiMoment, 3> getJeolgiAround(const Moment &m) {
  return getJeolgiAround(m.year, m.month, m.day, m.hour, m.minute);
}

} // namespace daon
