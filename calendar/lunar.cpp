#include "calendar/lunar.hpp"

#include <cstdio>

#include "calendar/gregorian.hpp"
#include "calendar/newmoon.hpp"

namespace daon {
namespace {

constexpr const char *kCodes[LunarMonthTable::yearCount] = {
    "1212122322121", "1212121221220", "1121121222120", "2112132122122", "2112112121220",
    "2121211212120", "2212321121212", "2122121121210", "2122121212120", "1232122121212",
    "1212121221220", "1121123221222", "1121121212220", "1212112121220", "2121231212121",
    "2221211212120", "1221212121210", "2123221212121", "2121212212120", "1211212232212",
    "1211212122210", "2121121212220", "1212132112212", "2212112112210", "2212211212120",
    "1221412121212", "1212122121210", "2112212122120", "1231212122212", "1211212122210",
    "2121123122122", "2121121122120", "2212112112120", "2212231212112", "2122121212120",
    "1212122121210", "2132122122121", "2112121222120", "1211212322122", "1211211221220",
    "2121121121220", "2122132112122", "1221212121120", "2121221212110", "2122321221212",
    "1121212212210", "2112121221220", "1231211221222", "1211211212220", "1221123121221",
    "2221121121210", "2221212112120", "1221241212112", "1212212212120", "1121212212210",
    "2114121212221", "2112112122210", "2211211412212", "2211211212120", "2212121121210",
    "2212214112121", "2122122121120", "1212122122120", "1121412122122", "1121121222120",
    "2112112122120", "2231211212122", "2121211212120", "2212121321212", "2122121121210",
    "2122121212120", "1212142121212", "1211221221220", "1121121221220", "2114112121222",
    "1212112121220", "2121211232122", "1221211212120", "1221212121210", "2121223212121",
    "2121212212120", "1211212212210", "2121321212221", "2121121212220", "1212112112220",
    "1223211211221", "2212211212120", "1221212321212", "1212122121210", "2112212122120",
    "1211232122212", "1211212122210", "2121121122210", "2212312112212", "2212112112120",
    "2212121232112", "2122121212110", "2212122121210", "2112124122121", "2112121221220",
    "1211211221220", "2121321122122", "2121121121220", "2122112112322", "1221212112120",
    "1221221212110", "2122123221212", "1121212212210", "2112121221220", "1211231212222",
    "1211211212220", "1221121121220", "1223212112121", "2221212112120", "1221221232112",
    "1212212122120", "1121212212210", "2112132212221", "2112112122210", "2211211212210",
    "2221321121212", "2212121121210", "2212212112120", "1232212121212", "1212122122110",
    "2121212322122", "1121121222120", "2112112122120", "2211231212122", "2121211212120",
    "2122121121210", "2124212112121", "2122121212120", "1212121223212", "1211212221210",
    "2121121221220", "1212132121222", "1212112121220", "2121211212120", "2122321121212",
    "1221212121210", "2121221212120", "1232121221212", "1211212212210", "2121123212221",
    "2121121212220", "1212112112220", "1221231211221", "2212211211220", "1212212121210",
    "2123212212121", "2112122122120", "1211212322212", "1211212122210", "2121121122120",
    "2212114112122", "2212112112120", "2212121211210", "2212232121211", "2122122121210",
    "2112122122120", "1231212122212", "1211211221220", "2121121321222", "2121121121220",
    "2122112112120", "2122141211212", "1221221212110", "2121221221210", "2114121221221",
    "2112121212220", "1211211232222", "1211211212220", "1221121121220", "1221214112121",
    "2221212112120", "1221212211210", "2121421212211", "2121212212210", "2112112212220",
    "1213211212221", "2211211212210", "2212121321212", "2212121121210", "2212212112120",
    "1212232121212", "1212122121210", "2121212122120", "2112312122212", "2112112122120",
    "2211211232122", "2121211212120", "2122121121210", "2122123212121", "2121221212120",
    "1212121221210", "2121321222121", "2121121221220", "1212112121220", "2123211212122",
    "2121211211220", "1222121321212", "1221212121210", "2121221212120", "1211241221212",
    "1211212212210", "2121121212220", "1212312112222", "1212112112210", "2221211231221",
    "2212121211220", "1212212121210", "2121214212121", "2112122122120", "1211212122210",
    "2121321212212", "2121121122120", "2212112112210", "2223211211212", "2212121211210",
};

constexpr int codeDays(char c) {
  return c == '1' || c == '3' ? 29 : 30;
}

constexpr LunarMonthTable buildTable() {
  LunarMonthTable t{};
  for (int y = 0; y < LunarMonthTable::yearCount; ++y) {
    int32_t days = 0;
    for (int i = 0; i < 13; ++i) {
      const char c = kCodes[y][i];
      t.codes[y][i] = c;
      if (c != '0') days += codeDays(c);
    }
    t.yearDays[y] = days;
  }
  return t;
}

constexpr LunarMonthTable kTable = buildTable();

constexpr bool tableIsSound() {
  for (int y = 0; y < LunarMonthTable::yearCount; ++y) {
    if (kTable.yearDays[y] < 353 || kTable.yearDays[y] > 385) return false;
    int leaps = 0;
    for (char c : kTable.codes[y]) leaps += c == '3' || c == '4';
    if (leaps > 1 || (leaps == 0 && kTable.codes[y][12] != '0')) return false;
  }
  return true;
}
static_assert(tableIsSound());

int solarYearDays(int32_t y) {
  return isLeapYearGregorian(y) ? 366 : 365;
}

} // namespace

LunarTableError::LunarTableError(int index, const std::string &ch)
    : std::runtime_error([&] {
        char buf[96];
        std::snprintf(buf, sizeof buf, "Incorrect lunar month table data(Index: %d, Char: %s)",
                      index, ch.c_str());
        return std::string(buf);
      }()) {}

const LunarMonthTable &lunarMonthTable() {
  return kTable;
}

int32_t calcLunarDaysBefore(int32_t year, const LunarMonthTable &table) {
  int32_t sum = 0;
  for (int32_t y = LunarMonthTable::firstYear;
       y <= year && y < LunarMonthTable::firstYear + LunarMonthTable::yearCount; ++y)
    sum += table.yearDays[static_cast<size_t>(y - LunarMonthTable::firstYear)];
  return sum;
}

int getLunarMonthPos(uint16_t month, bool leap, const std::array<char, 13> &codes) {
  int pos = month;
  for (int i = 0; i < month && i < 13; ++i) pos += codes[i] == '3' || codes[i] == '4';
  return pos + (leap ? 1 : 0);
}

int32_t calcLunarDaysBeforeMonth(int32_t year, uint16_t month, bool leap,
                                 const LunarMonthTable &table) {
  const auto &codes = table.yearCodes(year);
  const int pos = getLunarMonthPos(month, leap, codes);
  int32_t sum = 0;
  for (int i = 0; i < pos - 1 && i < 13; ++i) sum += codeDays(codes[i]);
  return sum;
}

Date lunarToSolarByTable(int32_t year, uint16_t month, uint16_t day, bool leap,
                         const LunarMonthTable &table) {
  int64_t n = calcLunarDaysBefore(year - 1, table) +
              calcLunarDaysBeforeMonth(year, month, leap, table) + day + 29;
  int32_t y = LunarMonthTable::firstYear;
  for (int i = 0; i < 219 && solarYearDays(y) < n; ++i) n -= solarYearDays(y++);
  int m = 1;
  for (; m < 12 && gregorianMonthDays(y, m) < n; ++m) n -= gregorianMonthDays(y, m);
  return {y, static_cast<uint16_t>(m), static_cast<uint16_t>(n)};
}

LunarDate solarToLunarByTable(int32_t year, uint16_t month, uint16_t day,
                              const LunarMonthTable &table) {
  int64_t n = int64_t{calcSolarDaysBefore(static_cast<uint16_t>(year))} +
              calcDaysBeforeMonth(static_cast<uint16_t>(year), month) + day - 29;
  int yi = 0;
  for (; yi < LunarMonthTable::yearCount - 1 && n > table.yearDays[yi]; ++yi)
    n -= table.yearDays[yi];
  const auto &codes = table.codes[yi];
  int lunarMonth = 0;
  for (int i = 0;; ++i) {
    const char c = i < 13 ? codes[i] : '\0';
    if (c < '1' || c > '4') throw LunarTableError(i, c ? std::string(1, c) : std::string());
    if (c == '1' || c == '2') ++lunarMonth;
    const int len = codeDays(c);
    if (n <= len)
      return {LunarMonthTable::firstYear + yi, static_cast<uint16_t>(lunarMonth),
              static_cast<uint16_t>(n), c == '3' || c == '4'};
    n -= len;
  }
}

LunarDate solarToLunar(int32_t year, uint16_t month, uint16_t day) {
  if (year >= firstTableYear && year <= lastTableYear) return solarToLunarByTable(year, month, day);
  return solarToLunarAstro(year, month, day);
}

std::optional<Date> lunarToSolar(int32_t year, uint16_t month, uint16_t day, bool leap) {
  if (year >= firstTableYear && year <= lastTableYear)
    return lunarToSolarByTable(year, month, day, leap);
  return lunarToSolarAstro(year, month, day, leap);
}

} // namespace daon
