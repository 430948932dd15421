#include <gtest/gtest.h>

#include <string>

#include "calendar/jeolgi.hpp"

using namespace daon;

namespace {

std::string pillarName(int n) {
  static const char *stems[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
  static const char *branches[] = {"子", "丑", "寅", "卯", "辰", "巳",
                                   "午", "未", "申", "酉", "戌", "亥"};
  return std::string(stems[n % 10]) + branches[n % 12];
}

std::string pillars(const Moment &m) {
  const auto g = getGanjiOfMoment(m);
  return pillarName(g.yearGanji) + ' ' + pillarName(g.monthGanji) + ' ' + pillarName(g.dayGanji) +
         ' ' + pillarName(g.hourGanji);
}

} // namespace

TEST(Pillars, KnownMoments) {
  struct Case {
    Moment m;
    const char *expected;
  };
  const Case cases[] = {
      {{2000, 1, 1, 12, 0}, "己卯 丙子 戊午 戊午"}, {{1996, 2, 4, 22, 8}, "丙子 庚寅 辛未 己亥"},
      {{1996, 2, 4, 22, 7}, "乙亥 己丑 辛未 己亥"}, {{1997, 2, 4, 3, 57}, "丁丑 壬寅"},
      {{1997, 2, 4, 3, 56}, "丙子 辛丑"},           {{1995, 2, 4, 16, 19}, "乙亥 戊寅"},
      {{1995, 2, 4, 16, 18}, "甲戌 丁丑"},          {{2024, 2, 4, 17, 0}, "甲辰 丙寅 戊戌"},
      {{2024, 2, 4, 16, 59}, "癸卯 乙丑 戊戌"},     {{1984, 2, 4, 23, 30}, "癸亥 乙丑 己巳 甲子"},
      {{1984, 2, 4, 0, 30}, "癸亥 乙丑 戊辰 壬子"}, {{1000, 6, 1, 12, 0}, "庚子 辛巳 丁卯 丙午"},
      {{2999, 6, 1, 12, 0}, "己未 己巳 丁未 丙午"},
  };
  // An expectation may name only the leading pillars.
  for (const auto &c : cases)
    EXPECT_EQ(pillars(c.m).substr(0, std::string(c.expected).size()), c.expected)
        << c.m.year << '-' << c.m.month << '-' << c.m.day << ' ' << c.m.hour << ':' << c.m.minute;
}

TEST(Pillars, HourBranchBoundaries) {
  // Day pillar of 2000-01-01 is 戊午 (54); 戊 days begin with 壬子 (48).
  const int expectedBranch[24] = {0, 1, 1, 2, 2, 3, 3, 4,  4,  5,  5,  6,
                                  6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 0};
  for (uint16_t h = 0; h < 24; ++h) {
    const auto g = getGanjiOfMoment(2000, 1, 1, h, 59);
    EXPECT_EQ(g.hourGanji % 12, expectedBranch[h]) << h;
    EXPECT_EQ(g.dayGanji, h == 23 ? 55 : 54) << h; // 23:00 already counts as the next day
  }
  // 59 wraps to 0 at 23:00: the day before a 甲子 day.
  const auto g = getGanjiOfMoment(2000, 1, 6, 23, 0); // 2000-01-06 is 癸亥 (59)
  EXPECT_EQ(g.dayGanji, 0);
  EXPECT_EQ(g.hourGanji, 0);
}

TEST(Terms, KnownTerms) {
  struct Case {
    Moment m;
    JeolgiMoment t[3];
  };
  const Case cases[] = {
      {{2000, 1, 1, 12, 0},
       {{20, {1999, 12, 7, 22, 35}}, {21, {1999, 12, 22, 16, 30}}, {22, {2000, 1, 6, 9, 48}}}},
      {{1996, 2, 4, 22, 8},
       {{0, {1996, 2, 4, 22, 8}}, {1, {1996, 2, 19, 18, 3}}, {2, {1996, 3, 5, 16, 11}}}},
      {{1996, 2, 4, 22, 7},
       {{22, {1996, 1, 6, 10, 32}}, {23, {1996, 1, 21, 3, 52}}, {24, {1996, 2, 4, 22, 8}}}},
  };
  for (const auto &c : cases) {
    const auto terms = getJeolgiAround(c.m);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(terms[i].index, c.t[i].index);
      EXPECT_EQ(terms[i].moment, c.t[i].moment) << i;
    }
  }
}

// Every day from -500 to 9999 steps to the next sixty-pair without a gap, and the month-opening
// term always brackets the moment.
TEST(Pillars, ConsecutiveDaysStepThroughTheSixtyPairs) {
  Moment m{-500, 1, 1, 12, 0};
  int previous = getGanjiOfMoment(m).dayGanji;
  for (int32_t y = -500; y <= 9999; ++y) {
    for (uint16_t mo = 1; mo <= 12; ++mo) {
      const int len =
          mo == 2 ? 28 + leapTerm4000(y) : (mo == 4 || mo == 6 || mo == 9 || mo == 11 ? 30 : 31);
      for (uint16_t d = (y == -500 && mo == 1) ? 2 : 1; d <= len; ++d) {
        const int day = getGanjiOfMoment(y, mo, d, 12, 0).dayGanji;
        ASSERT_EQ(day, (previous + 1) % 60) << y << '-' << mo << '-' << d;
        previous = day;
      }
    }
    if (y % 37 == 0) {
      const Moment probe{y, 7, 1, 6, 30};
      const auto t = getJeolgiAround(probe);
      ASSERT_LE(calcMinutesBetween(t[0].moment, probe), 0) << y;
      ASSERT_GT(calcMinutesBetween(t[2].moment, probe), 0) << y;
      ASSERT_EQ(getGanjiOfMoment(t[0].moment).monthGanji % 12, (t[0].index / 2 + 2) % 12);
    }
  }
}
