// The choice of lunar months: where the month table and the official (astronomical) months part,
// the sky that takes its terms from one sky and its months from another, and the check of a typed
// lunar date with the reason it does not exist.
#include <gtest/gtest.h>

#include "calendar/gregorian.hpp"
#include "calendar/lunarmonths.hpp"
#include "calendar/precise_sky.hpp"

using namespace daon;

namespace {
PreciseSky &precise() {
  static PreciseSky sky;
  return sky;
}
} // namespace

// The stored spans are exactly the days where the two sources disagree. The walk starts after the
// span of 1911-12-20..1912-01-18, where the official calendar of the time follows the table.
TEST(LunarMonths, SpansAreWhereTableAndOfficialMonthsDisagree) {
  int differing = 0;
  const int64_t first = civilDayNumber(1912, 1, 19), last = civilDayNumber(2097, 12, 31);
  for (int64_t n = first; n <= last; ++n) {
    const Date d = civilDateFromDayNumber(n);
    const LunarDate table = solarToLunar(d.year, d.month, d.day);
    const LunarDate official = precise().solarToLunar(d.year, d.month, d.day);
    const auto stored = officialLunarInSpan(d.year, d.month, d.day);
    if (table == official) {
      EXPECT_FALSE(stored) << d.year << '-' << d.month << '-' << d.day;
    } else {
      ++differing;
      ASSERT_TRUE(stored) << d.year << '-' << d.month << '-' << d.day;
      EXPECT_EQ(*stored, official) << d.year << '-' << d.month << '-' << d.day;
    }
  }
  EXPECT_EQ(differing, 238 + 30); // the four spans of 1912..2050, and 2052
}

TEST(LunarMonths, SpanEdgesByBothSources) {
  struct Case {
    Date solar;
    LunarDate table;
    std::optional<LunarDate> official; // none: outside the spans, both agree
  };
  const Case cases[] = {
      {{1990, 10, 17}, {1990, 8, 29, false}, std::nullopt},
      {{1990, 10, 18}, {1990, 9, 1, false}, LunarDate{1990, 8, 30, false}},
      {{1990, 10, 20}, {1990, 9, 3, false}, LunarDate{1990, 9, 2, false}},
      {{1990, 11, 16}, {1990, 9, 30, false}, LunarDate{1990, 9, 29, false}},
      {{1990, 11, 17}, {1990, 10, 1, false}, std::nullopt},
      {{2033, 8, 24}, {2033, 7, 30, false}, std::nullopt},
      {{2033, 8, 25}, {2033, 7, 1, true}, LunarDate{2033, 8, 1, false}},
      {{2033, 12, 22}, {2033, 11, 1, false}, LunarDate{2033, 11, 1, true}},
      {{2034, 1, 19}, {2033, 11, 29, false}, LunarDate{2033, 11, 29, true}},
      {{2034, 1, 20}, {2033, 12, 1, false}, std::nullopt},
      {{2036, 12, 16}, {2036, 10, 29, false}, std::nullopt},
      {{2036, 12, 17}, {2036, 11, 1, false}, LunarDate{2036, 10, 30, false}},
      {{2037, 1, 15}, {2036, 11, 30, false}, LunarDate{2036, 11, 29, false}},
      {{2037, 1, 16}, {2036, 12, 1, false}, std::nullopt},
      {{2042, 12, 11}, {2042, 10, 29, false}, std::nullopt},
      {{2042, 12, 12}, {2042, 10, 30, false}, LunarDate{2042, 11, 1, false}},
      {{2043, 1, 10}, {2042, 11, 29, false}, LunarDate{2042, 11, 30, false}},
      {{2043, 1, 11}, {2042, 12, 1, false}, std::nullopt},
  };
  for (const Case &c : cases) {
    const Date &d = c.solar;
    EXPECT_EQ(solarToLunar(d.year, d.month, d.day), c.table)
        << d.year << '-' << d.month << '-' << d.day;
    const LunarDate official = c.official.value_or(c.table);
    EXPECT_EQ(precise().solarToLunar(d.year, d.month, d.day), official)
        << d.year << '-' << d.month << '-' << d.day;
    EXPECT_EQ(officialLunarInSpan(d.year, d.month, d.day), c.official)
        << d.year << '-' << d.month << '-' << d.day;
    // The same under the sky that keeps the mean terms and takes the official months.
    Skies skies;
    EXPECT_EQ(skies.sky(SkyKind::Mean, LunarMonths::Official).solarToLunar(d.year, d.month, d.day),
              official);
    EXPECT_EQ(skies.sky(SkyKind::Precise, LunarMonths::Table).solarToLunar(d.year, d.month, d.day),
              c.table);
  }
  EXPECT_EQ(lunarDateText({2033, 11, 1, true}), "윤2033-11-01");
  EXPECT_EQ(lunarDateText({1990, 9, 2, false}), "1990-09-02");
}

// The lunar months chosen apart from the terms: the pillars and terms stay those of the sky of
// the terms, and the years are those both cover.
TEST(LunarMonths, SkyWithMonthsKeepsTheTermsOfItsSky) {
  Skies skies;
  const Sky &meanOfficial = skies.sky(SkyKind::Mean, LunarMonths::Official);
  const Sky &preciseTable = skies.sky(SkyKind::Precise, LunarMonths::Table);
  EXPECT_EQ(&skies.sky(SkyKind::Mean), &meanSky());
  EXPECT_EQ(&skies.sky(SkyKind::Precise), &skies.sky(SkyKind::Precise, LunarMonths::Official));
  EXPECT_EQ(meanOfficial.kind(), SkyKind::Mean);
  EXPECT_EQ(meanOfficial.lunarMonths(), LunarMonths::Official);
  EXPECT_EQ(preciseTable.kind(), SkyKind::Precise);
  EXPECT_EQ(preciseTable.lunarMonths(), LunarMonths::Table);
  EXPECT_EQ(meanOfficial.firstYear(), 1600);
  EXPECT_EQ(meanOfficial.lastYear(), 2400);
  for (const Moment m : {Moment{2024, 2, 4, 17, 10}, Moment{1990, 10, 20, 12, 0}}) {
    const GanjiOfMoment a = meanOfficial.ganjiOfMoment(m), b = meanSky().ganjiOfMoment(m);
    EXPECT_EQ(a.yearGanji, b.yearGanji);
    EXPECT_EQ(a.monthGanji, b.monthGanji);
    EXPECT_EQ(meanOfficial.jeolgiAround(m)[0].moment, meanSky().jeolgiAround(m)[0].moment);
    EXPECT_EQ(preciseTable.jeolgiAround(m)[0].moment, precise().jeolgiAround(m)[0].moment);
  }
  EXPECT_EQ(meanOfficial.lunarToSolar(1990, 9, 2, false), (Date{1990, 10, 20}));
  EXPECT_EQ(meanSky().lunarToSolar(1990, 9, 2, false), (Date{1990, 10, 19}));
  EXPECT_EQ(lunarMonthsOf("official"), LunarMonths::Official);
  EXPECT_EQ(lunarMonthsOf("table"), LunarMonths::Table);
  EXPECT_FALSE(lunarMonthsOf("kasi"));
}

TEST(LunarMonths, TypedLunarDateExistsOrSaysWhy) {
  Skies skies;
  struct Case {
    SkyKind sky;
    std::optional<LunarMonths> months;
    LunarDate typed;
    std::optional<Date> solar;
    MissingLunarDate why;
  };
  const Case cases[] = {
      {SkyKind::Mean, {}, {2023, 3, 15, true}, {}, {0, 2, 0, 0}},
      {SkyKind::Mean, {}, {1975, 8, 15, true}, {}, {0, 0, 1976, 8}},
      {SkyKind::Mean, {}, {2023, 6, 30, false}, {}, {29, 0, 0, 0}},
      {SkyKind::Mean, {}, {2023, 2, 30, true}, {}, {29, 0, 0, 0}},
      {SkyKind::Mean, {}, {2022, 2, 30, true}, {}, {0, 0, 2023, 2}},
      {SkyKind::Mean, {}, {1976, 8, 15, true}, Date{1976, 10, 8}, {}},
      {SkyKind::Mean, {}, {2023, 2, 1, true}, Date{2023, 3, 22}, {}},
      {SkyKind::Mean, {}, {2099, 5, 1, true}, {}, {0, 3, 0, 0}}, // outside the table
      {SkyKind::Precise, {}, {1975, 8, 15, true}, {}, {0, 0, 1976, 8}},
      {SkyKind::Precise, {}, {2033, 7, 1, true}, {}, {0, 11, 0, 0}},
      {SkyKind::Mean, LunarMonths::Official, {2033, 11, 1, true}, Date{2033, 12, 22}, {}},
      {SkyKind::Mean, LunarMonths::Official, {2033, 7, 1, true}, {}, {0, 11, 0, 0}},
      {SkyKind::Mean, {}, {2033, 7, 1, true}, Date{2033, 8, 25}, {}},
  };
  for (const Case &c : cases) {
    const Sky &sky = skies.sky(c.sky, c.months);
    const LunarDate &t = c.typed;
    EXPECT_EQ(solarOfTypedLunar(sky, t.year, t.month, t.day, t.leap, true), c.solar)
        << t.year << '-' << t.month << '-' << t.day << (t.leap ? " leap" : "");
    if (c.solar) continue;
    const MissingLunarDate why = whyNoLunarDate(sky, t.year, t.month, t.day, t.leap);
    EXPECT_EQ(why.monthDays, c.why.monthDays) << t.year << '-' << t.month;
    EXPECT_EQ(why.leapMonth, c.why.leapMonth) << t.year << '-' << t.month;
    EXPECT_EQ(why.nearestYear, c.why.nearestYear) << t.year << '-' << t.month;
    EXPECT_EQ(why.nearestMonth, c.why.nearestMonth) << t.year << '-' << t.month;
  }
  // The input form's check leaves the leap flag out: outside the table a leap flag on a month
  // without one is the regular month.
  EXPECT_EQ(solarOfTypedLunar(meanSky(), 2099, 5, 1, true, false), (Date{2099, 6, 19}));
}
