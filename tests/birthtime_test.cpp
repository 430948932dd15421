#include <gtest/gtest.h>

#include "calendar/birthtime.hpp"
#include "calendar/gregorian.hpp"
#include "calendar/precise_sky.hpp"

using namespace daon;

TEST(BirthTime, ClockTimesInTheirZonesHistory) {
  struct Case {
    const char *zone, *clock;
    Fold fold;
    const char *utc; // YYYYMMDDHHMM
    int offsetMinutes, summerMinutes;
    bool doubled;
  };
  const Case cases[] = {
      // Summer time began early in 1975 (23 February): 08:00 EDT is 12:00 UTC.
      {"America/New_York", "197503100800", Fold::Earlier, "197503101200", -240, 60, false},
      // Pyongyang kept UTC+8:30 from 2015 to 2018.
      {"Asia/Pyongyang", "201606011200", Fold::Earlier, "201606010330", 510, 0, false},
      // Seoul: UTC+8:30 with summer time in 1955; local mean time 8:27:52 before 1908.
      {"Asia/Seoul", "195505050130", Fold::Earlier, "195505041600", 570, 60, false},
      {"Asia/Seoul", "190001011200", Fold::Earlier, "190001010332", 507, 0, false},
      {"Asia/Seoul", "202402041200", Fold::Earlier, "202402040300", 540, 0, false},
      // 1988-10-09 02:30 happened twice: KDT first, then KST.
      {"Asia/Seoul", "198810090230", Fold::Earlier, "198810081630", 600, 60, true},
      {"Asia/Seoul", "198810090230", Fold::Later, "198810081730", 540, 0, true},
  };
  for (const Case &k : cases) {
    const ClockReading r = readClock(parseBirth(k.clock), k.zone, k.fold);
    EXPECT_EQ(formatBirth(momentAtOffset(r.utcSeconds, 0)), k.utc) << k.zone << ' ' << k.clock;
    EXPECT_EQ(r.offsetSeconds / 60, k.offsetMinutes) << k.zone << ' ' << k.clock;
    EXPECT_EQ(r.summerSeconds / 60, k.summerMinutes) << k.zone << ' ' << k.clock;
    EXPECT_EQ(r.doubled, k.doubled) << k.zone << ' ' << k.clock;
  }
  // 1988-05-08 02:30 never happened in Seoul: the clock went from 02:00 to 03:00.
  try {
    readClock(parseBirth("198805080230"), "Asia/Seoul");
    FAIL() << "a skipped time was read";
  } catch (const ClockGapError &e) {
    EXPECT_STREQ(e.what(), "19880508 02:30은(는) Asia/Seoul에 없는 시각입니다: 02:00부터 60분을 "
                           "건너뛰었습니다 (서머타임 시작).");
  }
  EXPECT_THROW(readClock(parseBirth("199001011200"), "Mars/Olympus"), std::invalid_argument);
  EXPECT_TRUE(isKnownZone("Asia/Seoul"));
  EXPECT_FALSE(isKnownZone("Asia/Nowhere"));
}

TEST(BirthTime, TheEquationOfTime) {
  // Published values (minutes, apparent − mean): about +16.4 early November, −14.2 mid-February,
  // about 0 mid-April, +3.7 mid-May.
  struct Case {
    const char *utc;
    double minutes;
  };
  for (const Case k :
       {Case{"202411030000", 16.4}, Case{"202402110000", -14.2}, Case{"202404150000", 0.0},
        Case{"202405140000", 3.66}, Case{"202402040300", -14.0}})
    EXPECT_NEAR(
        astro::equationOfTimeMinutes(static_cast<double>(utcSecondsOf(parseBirth(k.utc), 0))),
        k.minutes, 0.3)
        << k.utc;
}
