#include <gtest/gtest.h>

#include <random>

#include "calendar/daycalc.hpp"
#include "calendar/gregorian.hpp"

using namespace daon;

namespace {

// The plain year walk, block shortcut included: the reference for the closed form.
int32_t literalDaysBetween(const Date &d1, const Date &d2) {
  if (d1.year == d2.year)
    return getDayOfYear(d1.year, d1.month, d1.day) - getDayOfYear(d2.year, d2.month, d2.day);
  const bool firstIsLower = d1.year < d2.year;
  const Date &lower = firstIsLower ? d1 : d2;
  const Date &upper = firstIsLower ? d2 : d1;
  int64_t count =
      getDayOfYear(lower.year, 12, 31) - getDayOfYear(lower.year, lower.month, lower.day);
  for (int32_t y = lower.year + 1; y <= upper.year - 1; ++y) {
    if (upper.year - 1 > 1990) {
      for (const auto &row : yearBlockDays) {
        if (row.startYear == y) {
          count += row.daysToEnd1990;
          y = 1991;
          break;
        }
      }
    }
    count += getDayOfYear(y, 12, 31);
  }
  count += getDayOfYear(upper.year, upper.month, upper.day);
  return static_cast<int32_t>(firstIsLower ? -count : count);
}

// The plain field-by-field search of calcMomentFromMinutes.
Moment literalMomentFromMinutes(const Moment &ref, int64_t t) {
  Moment x{ref.year - static_cast<int32_t>(t / 525949), 1, 1, 0, 0};
  auto D = [&] { return calcMinutesBetween(ref, x); };
  if (t >= 0) {
    x.year += 2;
    do {
      --x.year;
    } while (!(D() >= t));
    x.month = 13;
    do {
      --x.month;
    } while (!(D() >= t));
    x.day = 32;
    do {
      --x.day;
    } while (!(D() >= t));
    x.hour = 24;
    do {
      --x.hour;
    } while (!(D() >= t));
  } else {
    x.year -= 2;
    do {
      ++x.year;
    } while (D() >= t);
    --x.year;
    x.month = 0;
    do {
      ++x.month;
    } while (D() >= t);
    --x.month;
    x.day = 0;
    do {
      ++x.day;
    } while (D() >= t);
    --x.day;
    int hour = -1;
    do {
      ++hour;
      x.hour = static_cast<uint16_t>(hour);
    } while (D() >= t);
    x.hour = static_cast<uint16_t>(hour - 1);
  }
  x.minute = static_cast<uint16_t>(D() - t);
  return x;
}

} // namespace

TEST(DayOfYear, KnownDays) {
  struct Case {
    int32_t y;
    uint16_t m, d;
    int16_t expected;
  };
  const Case cases[] = {{2000, 3, 1, 61},    {1900, 3, 1, 60},    {4000, 3, 1, 60},
                        {0, 3, 1, 60},       {-4, 3, 1, 61},      {2023, 12, 31, 365},
                        {2024, 13, 1, 367},  {2023, 13, 1, 366},  {2023, 2, 31, 62},
                        {8000, 12, 31, 365}, {1600, 12, 31, 366}, {2023, 0, 5, 5},
                        {2023, 14, 1, 397}};
  for (const auto &c : cases)
    EXPECT_EQ(getDayOfYear(c.y, c.m, c.d), c.expected) << c.y << '-' << c.m << '-' << c.d;
  // The two leap-year rules stay apart: 0, 4000 and 8000 are common only under the 4000 rule.
  for (int32_t y : {0, 4000, 8000}) {
    EXPECT_FALSE(isLeapYear4000(y)) << y;
    EXPECT_TRUE(isLeapYearGregorian(y)) << y;
  }
  for (int32_t y : {2000, 1600, -4, 2024}) EXPECT_TRUE(isLeapYear4000(y)) << y;
  for (int32_t y : {1900, 2023}) EXPECT_FALSE(isLeapYear4000(y)) << y;
}

TEST(DaysBetween, KnownDifferences) {
  struct Case {
    Date a, b;
    int32_t expected;
  };
  const Case cases[] = {{{1996, 2, 4}, {2000, 1, 1}, -1427},   {{2000, 1, 1}, {1996, 2, 4}, 1427},
                        {{1000, 1, 1}, {2000, 1, 1}, -365242}, {{0, 1, 1}, {1, 1, 1}, -365},
                        {{2000, 1, 1}, {2000, 1, 1}, 0},       {{4001, 1, 1}, {4000, 1, 1}, 365},
                        {{8001, 1, 1}, {8000, 1, 1}, 365},     {{2001, 1, 1}, {2000, 1, 1}, 366}};
  for (const auto &c : cases) EXPECT_EQ(calcDaysBetween(c.a, c.b), c.expected);
  EXPECT_EQ(calcMinutesBetween({1996, 2, 4, 22, 8}, {2000, 1, 1, 12, 0}), -2054272);
}

TEST(DaysBetween, BlockTableEqualsSumOfYearLengths) {
  for (const auto &row : yearBlockDays) {
    int64_t sum = 0;
    for (int32_t y = row.startYear; y <= 1990; ++y) sum += getDayOfYear(y, 12, 31);
    EXPECT_EQ(sum, row.daysToEnd1990) << row.startYear;
  }
}

// The closed form must agree with the year walk for every year, 0, 4000 and 8000 included.
TEST(DaysBetween, ClosedFormMatchesYearWalkFromMinus9000To9999) {
  const Date anchors[] = {{1996, 2, 4}, {1881, 1, 1}};
  for (int32_t y = -9000; y <= 9999; ++y) {
    const Date probes[] = {{y, 2, 29}, {y, 3, 1}, {y, 13, 1}};
    for (const Date &p : probes) {
      for (const Date &a : anchors) {
        ASSERT_EQ(calcDaysBetween(p, a), literalDaysBetween(p, a)) << y;
        ASSERT_EQ(calcDaysBetween(a, p), literalDaysBetween(a, p)) << y;
      }
      const Date near{y + 3, 7, 15};
      ASSERT_EQ(calcDaysBetween(p, near), literalDaysBetween(p, near)) << y;
    }
  }
  std::mt19937 rng(42);
  std::uniform_int_distribution<int32_t> year(-9000, 9999);
  for (int i = 0; i < 3000; ++i) {
    const Date a{year(rng), static_cast<uint16_t>(1 + i % 12), static_cast<uint16_t>(1 + i % 28)};
    const Date b{year(rng), static_cast<uint16_t>(1 + (i * 7) % 12), 15};
    ASSERT_EQ(calcDaysBetween(a, b), literalDaysBetween(a, b));
  }
}

TEST(DaysBetween, AgreesWithGregorianDayCountForYears1To3999) {
  for (int32_t y = 1; y < 4000; y += 7) {
    EXPECT_EQ(calcDaysBetween({y, 5, 17}, {1970, 1, 1}), civilDayNumber(y, 5, 17)) << y;
  }
  // From 4000 on the 4000-year rule drops a day.
  EXPECT_EQ(calcDaysBetween({4000, 3, 1}, {1970, 1, 1}), civilDayNumber(4000, 3, 1) - 1);
}

TEST(MomentFromMinutes, KnownMoments) {
  struct Case {
    Moment ref;
    int64_t t;
    Moment expected;
  };
  const Moment base{1996, 2, 4, 22, 8};
  const Case cases[] = {{base, 0, base},
                        {base, 1, {1996, 2, 4, 22, 7}},
                        {base, -1, {1996, 2, 4, 22, 9}},
                        {base, 525949, {1995, 2, 4, 16, 19}},
                        {base, -2103796, {2000, 2, 4, 21, 24}},
                        {{2000, 3, 1, 0, 0}, 1, {2000, 2, 29, 23, 59}},
                        {{2000, 2, 28, 23, 59}, -1, {2000, 2, 29, 0, 0}},
                        {{4000, 3, 1, 0, 0}, 1, {4000, 2, 28, 23, 59}},
                        {{1, 1, 1, 0, 0}, 1, {0, 12, 31, 23, 59}}};
  for (const auto &c : cases) EXPECT_EQ(calcMomentFromMinutes(c.ref, c.t), c.expected) << c.t;
}

TEST(MomentFromMinutes, InvertsMinutesBetweenAndMatchesFieldSearch) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int32_t> year(-500, 9999);
  std::uniform_int_distribution<int> month(1, 12), day(1, 28), hour(0, 23), minute(0, 59);
  const Moment refs[] = {{1996, 2, 4, 22, 8}, {1995, 12, 31, 0, 0}};
  for (int i = 0; i < 200000; ++i) {
    const Moment x{year(rng), static_cast<uint16_t>(month(rng)), static_cast<uint16_t>(day(rng)),
                   static_cast<uint16_t>(hour(rng)), static_cast<uint16_t>(minute(rng))};
    const Moment &ref = refs[i % 2];
    const int64_t t = calcMinutesBetween(ref, x);
    ASSERT_EQ(calcMomentFromMinutes(ref, t), x) << t;
    if (i % 20 == 0) {
      ASSERT_EQ(literalMomentFromMinutes(ref, t), x) << t;
    }
  }
}

TEST(TablePathHelpers, PlainGregorianCounts) {
  EXPECT_EQ(calcSolarDaysBefore(1881), 0);
  EXPECT_EQ(calcSolarDaysBefore(1882), 365);
  EXPECT_EQ(calcSolarDaysBefore(1901), 20 * 365 + 4); // 1884, 1888, 1892, 1896; 1900 is common
  EXPECT_EQ(calcDaysBeforeMonth(2000, 1), 0);
  EXPECT_EQ(calcDaysBeforeMonth(2000, 3), 60);
  EXPECT_EQ(calcDaysBeforeMonth(1900, 3), 59);
  EXPECT_EQ(calcDaysBeforeMonth(2023, 12), 334);
}
