#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calendar/gregorian.hpp"
#include "calendar/jeolgi.hpp"
#include "calendar/lunar.hpp"
#include "calendar/newmoon.hpp"

using namespace daon;

namespace {

struct Conversion {
  Date solar;
  LunarDate lunar;
};

void expectBothWays(const Conversion &c) {
  EXPECT_EQ(solarToLunar(c.solar.year, c.solar.month, c.solar.day), c.lunar)
      << c.solar.year << '-' << c.solar.month << '-' << c.solar.day;
  const auto back = lunarToSolar(c.lunar.year, c.lunar.month, c.lunar.day, c.lunar.leap);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, c.solar) << c.lunar.year << '-' << c.lunar.month << '-' << c.lunar.day;
}

int monthLength(int32_t y, int m) {
  return gregorianMonthDays(y, m);
}

// Solar -> lunar -> solar for every day of [fromYear, toYear]; returns the days that do not
// come back, printed so that the model's own misses stay visible.
std::vector<Date> roundTripMisses(int32_t fromYear, int32_t toYear) {
  std::vector<Date> misses;
  for (int32_t y = fromYear; y <= toYear; ++y)
    for (uint16_t m = 1; m <= 12; ++m)
      for (uint16_t d = 1; d <= monthLength(y, m); ++d) {
        const LunarDate l = solarToLunar(y, m, d);
        const auto s = lunarToSolar(l.year, l.month, l.day, l.leap);
        if (!s || *s != Date{y, m, d}) misses.push_back({y, m, d});
      }
  std::printf("round trip %d..%d: %zu days do not come back\n", fromYear, toYear, misses.size());
  for (size_t i = 0; i < misses.size() && i < 10; ++i) {
    const Date &d = misses[i];
    const LunarDate l = solarToLunar(d.year, d.month, d.day);
    const auto s = lunarToSolar(l.year, l.month, l.day, l.leap);
    std::printf("  %d-%02u-%02u -> lunar %d-%02u-%02u%s -> %s\n", d.year, unsigned{d.month},
                unsigned{d.day}, l.year, unsigned{l.month}, unsigned{l.day}, l.leap ? " leap" : "",
                s ? (std::to_string(s->year) + "-" + std::to_string(s->month) + "-" +
                     std::to_string(s->day))
                        .c_str()
                  : "no result");
  }
  return misses;
}

} // namespace

TEST(LunarTable, KnownConversions) {
  const Conversion cases[] = {
      {{2000, 1, 1}, {1999, 11, 25, false}}, {{2024, 2, 10}, {2024, 1, 1, false}},
      {{2023, 3, 22}, {2023, 2, 1, true}},   {{2023, 2, 20}, {2023, 2, 1, false}},
      {{2023, 4, 20}, {2023, 3, 1, false}},  {{1884, 1, 1}, {1883, 12, 4, false}},
      {{1884, 1, 30}, {1884, 1, 3, false}},  {{2098, 1, 30}, {2097, 12, 29, false}},
  };
  for (const auto &c : cases) {
    if (c.solar.year <= lastTableYear) {
      EXPECT_EQ(solarToLunar(c.solar.year, c.solar.month, c.solar.day), c.lunar);
    }
    if (c.lunar.year >= firstTableYear) {
      const auto s = lunarToSolar(c.lunar.year, c.lunar.month, c.lunar.day, c.lunar.leap);
      ASSERT_TRUE(s);
      EXPECT_EQ(*s, c.solar);
    }
  }
}

TEST(LunarTable, ImpossibleDatesRunOn) {
  // 2024's first month has 29 days and 2024 has no leap month: both land on the second month.
  EXPECT_EQ(*lunarToSolar(2024, 1, 30, false), (Date{2024, 3, 10}));
  EXPECT_EQ(*lunarToSolar(2024, 1, 1, true), (Date{2024, 3, 10}));
  EXPECT_EQ(solarToLunar(2024, 3, 10), (LunarDate{2024, 2, 1, false}));
}

TEST(LunarTable, YearLengthsAndMonthPositions) {
  const auto &t = lunarMonthTable();
  EXPECT_EQ(calcLunarDaysBefore(1880), 0);
  EXPECT_EQ(calcLunarDaysBefore(1881), t.yearDays[0]);
  const auto &codes2023 = t.yearCodes(2023);
  EXPECT_EQ(std::string(codes2023.begin(), codes2023.end()), "1232121221212");
  EXPECT_EQ(getLunarMonthPos(2, false, codes2023), 2);
  EXPECT_EQ(getLunarMonthPos(2, true, codes2023), 3);
  EXPECT_EQ(getLunarMonthPos(3, false, codes2023), 4);
  EXPECT_EQ(calcLunarDaysBeforeMonth(2023, 3, false), 29 + 30 + 29);
  int leapYears = 0;
  for (const auto &codes : t.codes)
    for (char c : codes) leapYears += c == '3' || c == '4';
  EXPECT_EQ(leapYears, 81);
}

TEST(LunarTable, CorruptTableIsReported) {
  LunarMonthTable bad = lunarMonthTable();
  bad.codes[2000 - LunarMonthTable::firstYear][3] = 'x';
  try {
    solarToLunarByTable(2000, 6, 1, bad);
    FAIL() << "no error";
  } catch (const LunarTableError &e) {
    EXPECT_STREQ(e.what(), "Incorrect lunar month table data(Index: 3, Char: x)");
  }
  // A year too long for its codes runs into the "0" filler, or past the thirteenth place.
  struct Case {
    int32_t longYear;
    Date solar;
    const char *message;
  };
  for (const Case c :
       {Case{2002, {2003, 2, 10}, "Incorrect lunar month table data(Index: 12, Char: 0)"},
        Case{2001, {2002, 2, 20}, "Incorrect lunar month table data(Index: 13, Char: )"}}) {
    LunarMonthTable longYears = lunarMonthTable();
    longYears.yearDays[c.longYear - LunarMonthTable::firstYear] += 40;
    try {
      solarToLunarByTable(c.solar.year, c.solar.month, c.solar.day, longYears);
      ADD_FAILURE() << "no error for " << c.solar.year;
    } catch (const LunarTableError &e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(LunarTable, EveryDayOf1884To2097RoundTrips) {
  for (int32_t y = 1884; y <= 2097; ++y)
    for (uint16_t m = 1; m <= 12; ++m)
      for (uint16_t d = 1; d <= monthLength(y, m); ++d) {
        if (y == 1884 && m == 1) continue;
        const LunarDate l = solarToLunar(y, m, d);
        if (l.year < firstTableYear || l.year > lastTableYear) continue;
        const auto s = lunarToSolar(l.year, l.month, l.day, l.leap);
        ASSERT_TRUE(s);
        ASSERT_EQ(*s, (Date{y, m, d}));
      }
}

TEST(NewMoon, AngleModel) {
  struct Case {
    double in, out;
  };
  for (const Case c :
       {Case{-30, 330}, Case{725.5, 5.5}, Case{360, 0}, Case{-720, 0}, Case{359.999, 359.999}})
    EXPECT_EQ(normDegree(c.in), c.out) << c.in;
  EXPECT_NEAR(getMoonSunAngle(0), 113.712664, 5e-7);
  EXPECT_NEAR(getMoonSunAngle(1461), 284.077145, 5e-7);
  EXPECT_NEAR(getMoonSunAngle(-36524), 169.165784, 5e-7);
}

TEST(NewMoon, KnownNewAndFullMoons) {
  const NewMoons a = getNewMoonsAround(2000, 1, 1);
  EXPECT_EQ(a.nm1, (Moment{1999, 12, 8, 7, 38}));
  EXPECT_EQ(a.fm, (Moment{1999, 12, 23, 2, 23}));
  EXPECT_EQ(a.nm2, (Moment{2000, 1, 7, 3, 12}));
  const NewMoons b = getNewMoonsAround(2098, 1, 1);
  EXPECT_EQ(b.nm1, (Moment{2097, 12, 4, 4, 35}));
  EXPECT_EQ(b.fm, (Moment{2097, 12, 19, 9, 17}));
  EXPECT_EQ(b.nm2, (Moment{2098, 1, 2, 23, 37}));
}

namespace {

// The search with the angle evaluated at every single step, as the method is written.
NewMoons literalNewMoonsAround(int32_t y, uint16_t m, uint16_t d) {
  NewMoons r{};
  const TimeValue x0 = calcDaysBetween({y, m, d}, {1995, 12, 31});
  TimeValue x = x0;
  double a = getMoonSunAngle(x);
  auto step = [&](TimeValue dx) {
    x += dx;
    a = getMoonSunAngle(x);
  };
  while (a > 13.5) step(-kDayStep);
  while (a > 1.0) step(-kHourStep);
  while (a < 359.99) step(-kMinuteStep);
  r.nm1 = momentOfTimeValue(x);
  x = x0;
  a = getMoonSunAngle(x);
  while (a < 346.5) step(kDayStep);
  while (a < 359.0) step(kHourStep);
  while (a > 0.01) step(kMinuteStep);
  r.nm2 = momentOfTimeValue(x);
  if (r.nm2.month == m && r.nm2.day == d) {
    r.nm1 = r.nm2;
    while (a < 347.0) step(kDayStep);
    while (a < 359.0) step(kHourStep);
    while (a > 0.01) step(kMinuteStep);
    r.nm2 = momentOfTimeValue(x);
  }
  x = TimeValue{calcDaysBetween(r.nm1.date(), {1995, 12, 31}) + 12};
  a = getMoonSunAngle(x);
  while (a < 166.5) step(kDayStep);
  while (a < 179.0) step(kHourStep);
  while (a < 179.99) step(kMinuteStep);
  r.fm = momentOfTimeValue(x);
  return r;
}

} // namespace

// The engine skips evaluating steps that cannot end a loop; that must never change a moment.
TEST(NewMoon, SkippingSearchEqualsStepByStepSearch) {
  for (int32_t y = 1001; y <= 9999; y += 13) {
    for (uint16_t m = 1; m <= 12; m += 5) {
      const uint16_t d = static_cast<uint16_t>(1 + (y * 7 + m) % 28);
      const NewMoons fast = getNewMoonsAround(y, m, d);
      const NewMoons slow = literalNewMoonsAround(y, m, d);
      ASSERT_EQ(fast.nm1, slow.nm1) << y << '-' << m << '-' << d;
      ASSERT_EQ(fast.fm, slow.fm) << y << '-' << m << '-' << d;
      ASSERT_EQ(fast.nm2, slow.nm2) << y << '-' << m << '-' << d;
    }
  }
}

TEST(LunarAstro, KnownConversions) {
  EXPECT_EQ(solarToLunar(2098, 1, 1), (LunarDate{2097, 11, 29, false}));
  EXPECT_EQ(solarToLunar(1883, 1, 1), (LunarDate{1882, 11, 22, false}));
  const Conversion cases[] = {
      {{2098, 2, 1}, {2098, 1, 1, false}},  {{1883, 2, 8}, {1883, 1, 1, false}},
      {{2099, 8, 1}, {2099, 6, 15, false}}, {{2099, 4, 21}, {2099, 3, 1, true}},
      {{2099, 3, 22}, {2099, 3, 1, false}}, {{2099, 5, 20}, {2099, 4, 1, false}},
  };
  for (const auto &c : cases) expectBothWays(c);
  EXPECT_EQ(*lunarToSolar(1882, 12, 29, false), (Date{1883, 2, 6}));
  // A leap flag on a month without a leap month gives the regular month here.
  EXPECT_EQ(*lunarToSolar(2099, 5, 1, true), (Date{2099, 6, 19}));
}

TEST(LunarAstro, MonthsWithoutResult) {
  for (int32_t y : {2910, 4379, 5324, 7556, 8501}) {
    EXPECT_FALSE(lunarToSolar(y, 10, 1, false).has_value()) << y;
    EXPECT_FALSE(lunarToSolar(y, 10, 15, true).has_value()) << y;
  }
}

// The leap flag only picks between the two candidate new moons, so one pass per month finds
// every month without result.
class LunarAstroNoResultScan : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(LunarAstroNoResultScan, OnlyTheKnownMonthsHaveNoResult) {
  const auto [from, to] = GetParam();
  std::vector<int> found;
  for (int32_t y = from; y <= to; ++y) {
    if (y >= firstTableYear && y <= lastTableYear) continue;
    for (uint16_t m = 1; m <= 12; ++m)
      if (!lunarToSolar(y, m, 1, false)) found.push_back(y * 100 + m);
  }
  std::vector<int> expected;
  for (int v : {291010, 437910, 532410, 755610, 850110})
    if (v / 100 >= from && v / 100 <= to) expected.push_back(v);
  EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Years, LunarAstroNoResultScan,
                         testing::Values(std::pair{1001, 2500}, std::pair{2501, 4000},
                                         std::pair{4001, 5500}, std::pair{5501, 7000},
                                         std::pair{7001, 8500}, std::pair{8501, 9999}));

// Every day of 1001..1883 and 2098..2300 comes back through the new-moon method; a miss is
// printed with its conversions so that a change to the model is easy to see.
class LunarAstroRoundTrip : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(LunarAstroRoundTrip, EveryDayComesBack) {
  const auto [from, to] = GetParam();
  EXPECT_EQ(roundTripMisses(from, to).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Years, LunarAstroRoundTrip,
                         testing::Values(std::pair{1001, 1200}, std::pair{1201, 1400},
                                         std::pair{1401, 1600}, std::pair{1601, 1800},
                                         std::pair{1801, 1883}, std::pair{2098, 2300}));
