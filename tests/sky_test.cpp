// The precise sky against published moments, its lunar calendar, and the month page.
#include <gtest/gtest.h>

#include <cmath>

#include "calendar/gregorian.hpp"
#include "calendar/monthpage.hpp"
#include "calendar/precise_sky.hpp"

using namespace daon;

namespace {

double seconds(int y, int mo, int d, int h, int mi, int s) {
  return static_cast<double>(civilDayNumber(y, mo, d)) * 86400 + h * 3600 + mi * 60 + s;
}

// One sky for the whole suite: its cache is what a user's session keeps too.
PreciseSky &sky() {
  static PreciseSky s;
  return s;
}

} // namespace

TEST(PreciseSky, TermsAgreeWithPublishedMomentsWithinAMinute) {
  const struct {
    int solarYear, k;
    double published; // UTC+9
  } facts[] = {
      {1996, 0, seconds(1996, 2, 4, 22, 7, 54)}, {2024, 0, seconds(2024, 2, 4, 17, 27, 7)},
      {2026, 0, seconds(2026, 2, 4, 5, 2, 8)},   {2000, 21, seconds(2000, 12, 21, 22, 37, 26)},
      {1950, 9, seconds(1950, 6, 22, 8, 36, 0)}, {1900, 0, seconds(1900, 2, 4, 14, 51, 31)},
      {2100, 0, seconds(2100, 2, 4, 4, 0, 17)},
  };
  for (const auto &f : facts) {
    const double got = sky().termSeconds(f.solarYear, f.k);
    std::printf("term %d of %d: %+.1f s\n", f.k, f.solarYear, got - f.published);
    EXPECT_LT(std::fabs(got - f.published), 60) << f.solarYear << " " << f.k;
  }
}

// The terms come from a truncated series corrected through the year; they must stay within 20 s
// of the full series solved alone, term by term, over the sky's years (every eleventh, and the
// ends, where the correction's interpolation reaches furthest).
TEST(PreciseSky, TermsStayWithinTwentySecondsOfTheFullSeries) {
  double worst = 0;
  for (int32_t y = 1598; y <= 2402; y += y < 2398 ? 11 : 1) {
    const auto terms = astro::solarYearTermSeconds(y);
    for (int k = 0; k < 24; ++k) {
      const double d = std::fabs(terms[static_cast<size_t>(k)] - astro::termSecondsBySecant(y, k));
      worst = std::max(worst, d);
      EXPECT_LT(d, 20) << y << " term " << k;
    }
  }
  std::printf("largest difference %.2f s\n", worst);
}

TEST(PreciseSky, NewMoonsAgreeWithPublishedMomentsWithinAMinute) {
  // Published to the minute (UT + 9 h).
  for (const double published : {seconds(1999, 12, 8, 7, 32, 0), seconds(2000, 1, 7, 3, 14, 0),
                                 seconds(2017, 8, 22, 3, 30, 0), seconds(2024, 4, 9, 3, 21, 0)}) {
    const auto found = sky().newMoonSeconds(published - 3 * 86400, published + 3 * 86400);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_LT(std::fabs(found[0] - published), 60);
  }
}

TEST(PreciseSky, PillarsChangeAtTheMinuteOfTheTerm) {
  // 입춘 2024 at 17:27:07: 17:27 already belongs to the 甲辰 year and the 丙寅 month.
  const GanjiOfMoment before = sky().ganjiOfMoment({2024, 2, 4, 17, 26});
  const GanjiOfMoment at = sky().ganjiOfMoment({2024, 2, 4, 17, 27});
  EXPECT_EQ(before.yearGanji, 39); // 癸卯
  EXPECT_EQ(before.monthGanji, 1); // 乙丑
  EXPECT_EQ(at.yearGanji, 40);     // 甲辰
  EXPECT_EQ(at.monthGanji, 2);     // 丙寅
  EXPECT_EQ(at.dayGanji, getGanjiOfMoment({2024, 2, 4, 17, 27}).dayGanji);
  const auto terms = sky().jeolgiAround({2024, 2, 4, 17, 27});
  EXPECT_EQ(terms[0].index, 0);
  EXPECT_EQ(terms[0].moment, (Moment{2024, 2, 4, 17, 27}));
  EXPECT_EQ(sky().jeolgiAround({2024, 2, 4, 17, 26})[2].index, 24);
}

TEST(PreciseSky, LunarMonthsByNewMoonsAndPrincipalTerms) {
  const struct {
    Date solar;
    LunarDate lunar;
  } cases[] = {
      {{2024, 2, 10}, {2024, 1, 1, false}},  // 설날
      {{2023, 3, 22}, {2023, 2, 1, true}},   // leap second month
      {{2020, 5, 23}, {2020, 4, 1, true}},   // leap fourth month
      {{2033, 12, 22}, {2033, 11, 1, true}}, // leap eleventh month after a 13-month span
      {{2034, 2, 19}, {2034, 1, 1, false}},  {{1985, 2, 20}, {1985, 1, 1, false}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(sky().solarToLunar(c.solar.year, c.solar.month, c.solar.day), c.lunar)
        << c.solar.year << "-" << c.solar.month << "-" << c.solar.day;
    EXPECT_EQ(sky().lunarToSolar(c.lunar.year, c.lunar.month, c.lunar.day, c.lunar.leap), c.solar);
  }
  EXPECT_FALSE(sky().lunarToSolar(2024, 3, 1, true)); // 2024 has no leap month
  // Every day of 2030..2034 converts there and back.
  for (int64_t n = civilDayNumber(2030, 1, 1); n <= civilDayNumber(2034, 12, 31); ++n) {
    const Date d = civilDateFromDayNumber(n);
    const LunarDate l = sky().solarToLunar(d.year, d.month, d.day);
    EXPECT_EQ(sky().lunarToSolar(l.year, l.month, l.day, l.leap), d);
  }
}

TEST(PreciseSky, OutsideItsYearsItSaysWhich) {
  EXPECT_THROW(sky().solarToLunar(1599, 12, 31), SkyRangeError);
  EXPECT_THROW(sky().lunarToSolar(2401, 1, 1, false), SkyRangeError);
  try {
    sky().ganjiOfMoment({1500, 1, 1, 0, 0});
    ADD_FAILURE();
  } catch (const SkyRangeError &e) {
    EXPECT_EQ(std::string(e.what()),
              "천문(정밀) 절입 기준으로는 1600년부터 2400년까지만 계산할 수 있습니다.");
  }
  EXPECT_NO_THROW(sky().solarToLunar(1600, 1, 1));
  EXPECT_NO_THROW(sky().solarToLunar(2400, 12, 31));
}

// The page's lunar dates come from one conversion and then count on; they must equal a
// conversion of every day, and its terms every term of the month, under both skies.
TEST(MonthPage, DaysAndTermsEqualDirectAnswers) {
  for (const Sky *s : {&meanSky(), static_cast<const Sky *>(&sky())}) {
    for (int32_t y : {1700, 1883, 1884, 2023, 2033, 2097, 2098}) {
      for (uint16_t m = 1; m <= 12; ++m) {
        const MonthPage page = buildMonthPage(*s, y, m);
        ASSERT_EQ(page.dayCount, gregorianMonthDays(y, m));
        for (int i = 0; i < page.dayCount; ++i) {
          const MonthPageDay &d = page.days[static_cast<size_t>(i)];
          EXPECT_EQ(d.lunar, s->solarToLunar(y, m, d.date.day)) << y << "-" << m << "-" << i + 1;
          EXPECT_EQ(d.pillars.dayGanji, s->ganjiOfMoment({y, m, d.date.day, 12, 0}).dayGanji);
        }
        // Two terms a month, the odd one out in a month of 28-31 days: one or three never.
        EXPECT_GE(page.termCount, 1);
        EXPECT_LE(page.termCount, 3);
        for (int t = 0; t < page.termCount; ++t) {
          const Moment &mo = page.terms[static_cast<size_t>(t)].moment;
          EXPECT_EQ(mo.year, y);
          EXPECT_EQ(mo.month, m);
          if (t > 0) {
            EXPECT_GT(calcMinutesBetween(mo, page.terms[static_cast<size_t>(t - 1)].moment), 0);
          }
        }
      }
    }
  }
  EXPECT_EQ(weekdayOf({2026, 12, 12}), 6); // a Saturday
  EXPECT_EQ(weekdayOf({1970, 1, 1}), 4);
}
