#include "calendar/lunarmonths.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar/gregorian.hpp"
#include "calendar/sky.hpp"

namespace daon {
namespace {

// The spans where the month table and the astronomical months disagree, from 1912 (when the
// official calendar took up the UTC+9 dates of true new moons) to the table's last year. Found by
// comparing the two day by day; lunarmonths_test walks every day again and checks this list. The
// four in 1912..2050 are also where the official calendar's own data differ from the table
// (tools/compare-kasi.js); 2052 is the astronomical months' alone, the official data ending with
// 2050. Before 1912 the official calendar agrees with the table.
constexpr std::array<LunarTableSpan, 5> kSpans = {{
    {{1990, 10, 18}, {1990, 11, 16}},
    {{2033, 8, 25}, {2034, 1, 19}},
    {{2036, 12, 17}, {2037, 1, 15}},
    {{2042, 12, 12}, {2043, 1, 10}},
    {{2052, 10, 22}, {2052, 11, 20}},
}};

// The official months that cover the spans: the solar date each starts on and its lunar month.
struct OfficialMonth {
  Date start;
  int32_t year;
  uint16_t month;
  bool leap;
};
constexpr std::array<OfficialMonth, 12> kOfficialMonths = {{
    {{1990, 9, 19}, 1990, 8, false},
    {{1990, 10, 19}, 1990, 9, false},
    {{2033, 8, 25}, 2033, 8, false},
    {{2033, 9, 23}, 2033, 9, false},
    {{2033, 10, 23}, 2033, 10, false},
    {{2033, 11, 22}, 2033, 11, false},
    {{2033, 12, 22}, 2033, 11, true},
    {{2036, 11, 18}, 2036, 10, false},
    {{2036, 12, 18}, 2036, 11, false},
    {{2042, 12, 12}, 2042, 11, false},
    {{2052, 9, 23}, 2052, 8, true},
    {{2052, 10, 23}, 2052, 9, false},
}};

int64_t dayNumber(const Date &d) {
  return civilDayNumber(d.year, d.month, d.day);
}

bool sameDate(const LunarDate &a, int32_t year, uint16_t month, uint16_t day) {
  return a.year == year && a.month == month && a.day == day;
}

} // namespace

std::string_view lunarMonthsName(LunarMonths months) {
  return months == LunarMonths::Official ? "official" : "table";
}

std::optional<LunarMonths> lunarMonthsOf(std::string_view name) {
  if (name == "table") return LunarMonths::Table;
  if (name == "official") return LunarMonths::Official;
  return std::nullopt;
}

std::string_view lunarMonthsLabel(LunarMonths months) {
  return months == LunarMonths::Official ? "공식" : "월표";
}

std::span<const LunarTableSpan> lunarTableSpans() {
  return kSpans;
}

std::optional<LunarDate> officialLunarInSpan(int32_t year, uint16_t month, uint16_t day) {
  if (!isValidCivilDate(year, month, day)) return std::nullopt;
  const int64_t d = civilDayNumber(year, month, day);
  bool inSpan = false;
  for (const LunarTableSpan &s : kSpans)
    inSpan = inSpan || (d >= dayNumber(s.first) && d <= dayNumber(s.last));
  if (!inSpan) return std::nullopt;
  const OfficialMonth *found = nullptr;
  for (const OfficialMonth &m : kOfficialMonths)
    if (dayNumber(m.start) <= d) found = &m;
  return LunarDate{found->year, found->month,
                   static_cast<uint16_t>(d - dayNumber(found->start) + 1), found->leap};
}

std::optional<LunarSpanDates> lunarSpanDates(int32_t year, uint16_t month, uint16_t day) {
  const auto official = officialLunarInSpan(year, month, day);
  if (!official) return std::nullopt;
  const int64_t d = civilDayNumber(year, month, day);
  LunarTableSpan span{};
  for (const LunarTableSpan &s : kSpans)
    if (d >= dayNumber(s.first) && d <= dayNumber(s.last)) span = s;
  return LunarSpanDates{span, solarToLunarByTable(year, month, day), *official};
}

std::optional<Date> solarOfTypedLunar(const Sky &sky, int32_t year, uint16_t month, uint16_t day,
                                      bool leap, bool sameLeap) {
  if (!sky.covers(year)) return std::nullopt;
  const auto s = sky.lunarToSolar(year, month, day, leap);
  if (!s || !sky.covers(s->year)) return std::nullopt;
  const LunarDate back = sky.solarToLunar(s->year, s->month, s->day);
  if (!sameDate(back, year, month, day) || (sameLeap && back.leap != leap)) return std::nullopt;
  return s;
}

MissingLunarDate whyNoLunarDate(const Sky &sky, int32_t year, uint16_t month, uint16_t day,
                                bool leap) {
  MissingLunarDate why;
  auto monthExists = [&](int32_t y, uint16_t m, bool l) {
    return sky.covers(y) && solarOfTypedLunar(sky, y, m, 1, l, true).has_value();
  };
  auto leapMonthOf = [&](int32_t y) -> uint16_t {
    for (uint16_t m = 1; m <= 12; ++m)
      if (monthExists(y, m, true)) return m;
    return 0;
  };
  if (month >= 1 && month <= 12 && monthExists(year, month, leap)) {
    why.monthDays = solarOfTypedLunar(sky, year, month, 30, leap, true) ? 30 : 29;
    (void)day;
    return why;
  }
  if (!leap) return why; // a regular month always exists; only its days can run out
  why.leapMonth = leapMonthOf(year);
  if (why.leapMonth) return why;
  // The nearest leap month, counted in months from the one asked for (a leap month counts as
  // half a month after its regular month).
  const int64_t asked = int64_t{year} * 24 + 2 * month + 1;
  int64_t best = INT64_MAX;
  for (int32_t k = 1; k <= 30; ++k) {
    for (const int32_t y : {year - k, year + k}) {
      if (!sky.covers(y)) continue;
      if (const uint16_t m = leapMonthOf(y)) {
        const int64_t distance = std::llabs(int64_t{y} * 24 + 2 * m + 1 - asked);
        if (distance < best) {
          best = distance;
          why.nearestYear = y;
          why.nearestMonth = m;
        }
      }
    }
    if (why.nearestMonth && int64_t{k} * 24 - 24 > best) break; // farther years cannot be nearer
  }
  return why;
}

std::string lunarDateText(const LunarDate &d) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%04d-%02u-%02u", d.leap ? "윤" : "", d.year, unsigned{d.month},
                unsigned{d.day});
  return buf;
}

} // namespace daon
