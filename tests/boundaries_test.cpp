#include <gtest/gtest.h>

#include "calendar/precise_sky.hpp"
#include "ganji/boundaries.hpp"
#include "ganji/request.hpp"

using namespace daon;

namespace {

Tpalja chartAt(const std::string &birth, const Sky &sky, int yaja = 0, int region = 0) {
  ChartRequest r;
  r.Birth = birth;
  r.Sex = 1;
  r.Yaja = static_cast<int16_t>(yaja);
  r.Dosi = region;
  return makePalja(validateRequest(r, sky));
}

const PillarBoundary *find(const BirthBoundaries &b, Position p, bool after) {
  for (const auto &c : b.changes)
    if (c.pillar == p && c.after == after) return &c;
  return nullptr;
}

const PreciseSky &precise() {
  static const PreciseSky sky;
  return sky;
}

} // namespace

TEST(Boundaries, TheWarningsPractitionersRead) {
  struct Case {
    const char *birth;
    bool preciseSky;
    int yaja;
    std::vector<std::string> warnings; // within 30 minutes
  };
  const Case cases[] = {
      // 8 minutes after 입춘 2024 (mean model 17:00 on the corrected clock, the real sun 17:27).
      {"202402041738",
       false,
       0,
       {"시주: 8분 전 庚申", "월주: 8분 전 乙丑 (입춘 17:00)", "연주: 8분 전 癸卯 (입춘 17:00)"}},
      {"202402041735",
       true,
       0,
       {"시주: 5분 전 庚申", "월주: 8분 전 乙丑 (입춘 17:27)", "연주: 8분 전 癸卯 (입춘 17:27)"}},
      // 14:48 on the corrected clock: the hour turns at 15:00.
      {"202406151518", false, 0, {"시주: 12분 뒤 甲申"}},
      // 22:50 corrected: the day turns at 23:00, or at midnight under the late-Rat-hour rule.
      {"202406152320", false, 0, {"시주: 10분 뒤 戊子", "일주: 10분 뒤 辛亥"}},
      {"202406152320", false, 1, {"시주: 10분 뒤 戊子"}},
      // 15:40 corrected in mid-June: nothing within half an hour.
      {"202406151610", false, 0, {}},
  };
  for (const Case &k : cases) {
    const Sky &sky = k.preciseSky ? static_cast<const Sky &>(precise()) : meanSky();
    const Tpalja c = chartAt(k.birth, sky, k.yaja);
    EXPECT_EQ(boundaryWarnings(birthBoundaries(c, sky), 30), k.warnings) << k.birth;
  }
}

TEST(Boundaries, EachChangeIsWhereThePillarReallyTurns) {
  // Against charts built a minute on either side of each change, for births of every kind:
  // regions, summer time (1988), the 8:30 zone (1955), the late-Rat-hour rule, both skies.
  struct Case {
    const char *birth;
    int region, yaja;
    bool preciseSky;
  };
  const Case cases[] = {{"199001011200", 0, 0, false}, {"198805080230", 1, 0, false},
                        {"198810090130", 2, 1, false}, {"195505050130", 14, 0, false},
                        {"202402041735", 0, 0, true},  {"201612312350", 5, 1, true},
                        {"190001010000", 0, 0, false}, {"220006210615", 9, 0, true}};
  for (const Case &k : cases) {
    const Sky &sky = k.preciseSky ? static_cast<const Sky &>(precise()) : meanSky();
    const Tpalja c = chartAt(k.birth, sky, k.yaja, k.region);
    const BirthBoundaries b = birthBoundaries(c, sky);
    EXPECT_EQ(b.changes.size(), 8u) << k.birth;
    const Moment birth = parseBirth(k.birth);
    auto pillarAt = [&](int64_t d, Position p) {
      const Tpalja m = chartAt(formatBirth(addMinutes(birth, d)), sky, k.yaja, k.region);
      return m.ArrStrganji(p);
    };
    for (const PillarBoundary &x : b.changes) {
      const int64_t d = x.after ? x.minutes : -x.minutes - 1; // the first minute on the far side
      const int64_t near = x.after ? d - 1 : d + 1;
      EXPECT_EQ(pillarAt(d, x.pillar), arrGanji(x.then))
          << k.birth << ' ' << pillarName(x.pillar) << (x.after ? " after " : " before ") << d;
      EXPECT_EQ(pillarAt(near, x.pillar), c.ArrStrganji(x.pillar))
          << k.birth << ' ' << pillarName(x.pillar) << (x.after ? " after " : " before ") << near;
    }
    // Nearest on each side: the hour turns within two hours, the day within a day.
    for (bool after : {false, true}) {
      ASSERT_NE(find(b, Position::Hour, after), nullptr);
      EXPECT_LT(find(b, Position::Hour, after)->minutes, 120 + 60) << k.birth;
      EXPECT_LT(find(b, Position::Day, after)->minutes, 1440 + 60) << k.birth;
    }
  }
}

TEST(Boundaries, TheOtherSkyAndTheEndsOfTheCalendar) {
  // 17:29 on 2024-02-04: past 입춘 by the mean model (17:00 corrected), before it by the sun.
  const Tpalja mean = chartAt("202402041729", meanSky());
  const BirthBoundaries b = birthBoundaries(mean, meanSky(), &precise());
  ASSERT_TRUE(b.otherKind);
  EXPECT_EQ(*b.otherKind, SkyKind::Precise);
  const auto warnings = boundaryWarnings(b, 0);
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings.back(), "천문 절입 기준으로는 연주 甲辰, 월주 丙寅");
  // The same sky, or one that agrees, says nothing.
  EXPECT_FALSE(birthBoundaries(mean, meanSky(), &meanSky()).otherKind);
  EXPECT_FALSE(
      birthBoundaries(chartAt("202406151600", meanSky()), meanSky(), &precise()).otherKind);
  // A birth the precise sky does not cover is compared with nothing.
  EXPECT_FALSE(
      birthBoundaries(chartAt("150006151600", meanSky()), meanSky(), &precise()).otherKind);
  // The last days of the calendar: the changes past 9999 are left out, the others stay.
  const BirthBoundaries end = birthBoundaries(chartAt("999912311200", meanSky()), meanSky());
  EXPECT_EQ(find(end, Position::Year, true), nullptr);
  EXPECT_NE(find(end, Position::Hour, false), nullptr);
}

TEST(Boundaries, TheQuickTestAgreesWithTheSearch) {
  // Every 7 minutes over two days around 입춘 2024 and a summer-time change (1988-05-08), under
  // several uncertainties: "any pillar within" is what the boundaries say.
  for (const char *start : {"202402031700", "198805071200"})
    for (int i = 0; i < 2 * 1440; i += 7) {
      const std::string birth = formatBirth(addMinutes(parseBirth(start), i));
      const Tpalja c = chartAt(birth, meanSky());
      const BirthBoundaries b = birthBoundaries(c, meanSky());
      for (int u : {0, 10, 30, 90}) {
        bool any = false;
        for (bool h : hangingPillars(b, u)) any = any || h;
        ASSERT_EQ(hangsWithin(c, meanSky(), u), any) << birth << " within " << u;
      }
    }
}

TEST(Boundaries, ASavedBirthHangsAtItsPlace) {
  // New York 1975-03-10 08:15 (summer time had begun): 07:15 standard time, 15 minutes into the
  // 辰 hour. The same clock in Korea is 07:45 corrected, 45 minutes from any change.
  ChartRequest r;
  r.Birth = "197503100815";
  r.Sex = 1;
  r.Zone = "America/New_York";
  r.Longitude = -74.006;
  const ValidRequest placed = validateRequest(r, meanSky());
  EXPECT_TRUE(hangsWithin(placed, 30));
  EXPECT_EQ(hangsWithin(placed, 30), hangsWithin(makePalja(placed), meanSky(), 30));
  r.Zone.clear();
  r.Longitude.reset();
  EXPECT_FALSE(hangsWithin(validateRequest(r, meanSky()), 30));
}
