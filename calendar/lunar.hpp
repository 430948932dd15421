// Solar <-> Korean lunar calendar conversion: a month table for 1884..2097, new-moon search
// for every other year.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "calendar/daycalc.hpp"

namespace daon {

struct LunarDate {
  int32_t year = 0;
  uint16_t month = 1;
  uint16_t day = 1;
  bool leap = false;
  friend bool operator==(const LunarDate &, const LunarDate &) = default;
};

// Raised only when the month table holds a code other than "1".."4" where a month is needed.
class LunarTableError : public std::runtime_error {
public:
  LunarTableError(int index, const std::string &ch);
};

// One code string per lunar year 1881..2100: "1"/"2" regular month of 29/30 days, "3"/"4" leap
// month of 29/30 days, "0" filler of a year without a leap month.
struct LunarMonthTable {
  static constexpr int32_t firstYear = 1881;
  static constexpr int yearCount = 220;
  std::array<std::array<char, 13>, yearCount> codes{};
  std::array<int32_t, yearCount> yearDays{}; // sum of each year's month lengths

  constexpr const std::array<char, 13> &yearCodes(int32_t year) const {
    return codes[static_cast<size_t>(year - firstYear)];
  }
};

const LunarMonthTable &lunarMonthTable();

inline constexpr int32_t firstTableYear = 1884;
inline constexpr int32_t lastTableYear = 2097;

// Entry points: the input year picks the method (table for 1884..2097, astronomical otherwise).
LunarDate solarToLunar(int32_t year, uint16_t month, uint16_t day);
// No result when the astronomical method finds neither candidate month.
std::optional<Date> lunarToSolar(int32_t year, uint16_t month, uint16_t day, bool leap);

// The table method, also usable with another table (a corrupt one raises LunarTableError).
LunarDate solarToLunarByTable(int32_t year, uint16_t month, uint16_t day,
                              const LunarMonthTable &table = lunarMonthTable());
Date lunarToSolarByTable(int32_t year, uint16_t month, uint16_t day, bool leap,
                         const LunarMonthTable &table = lunarMonthTable());

int32_t calcLunarDaysBefore(int32_t year, const LunarMonthTable &table = lunarMonthTable());
int getLunarMonthPos(uint16_t month, bool leap, const std::array<char, 13> &codes);
int32_t calcLunarDaysBeforeMonth(int32_t year, uint16_t month, bool leap,
                                 const LunarMonthTable &table = lunarMonthTable());

} // namespace daon
