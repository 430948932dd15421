#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "calendar/precise_sky.hpp"
#include "ganji/chart_json.hpp"
#include "ganji/request.hpp"

using namespace daon;

namespace {

struct Placed {
  const char *birth, *zone;
  std::optional<double> longitude;
  TimeBasis basis;
  Fold fold = Fold::Earlier;
};

nlohmann::json chartOf(const Placed &p, const Sky &sky = meanSky()) {
  ChartRequest r;
  r.Birth = p.birth;
  r.Sex = 1;
  r.Zone = p.zone;
  r.Longitude = p.longitude;
  r.Basis = p.basis;
  r.ClockFold = p.fold;
  const ValidRequest valid = validateRequest(r, sky);
  return nlohmann::json::parse(chartJson(valid.request(), makePalja(valid), valid.sky()));
}

} // namespace

TEST(BirthPlace, InstantsAndPillarMomentsOfKnownBirths) {
  struct Case {
    Placed p;
    const char *instant, *pillarMoment;
  };
  const Case cases[] = {
      // Summer time began on 23 February 1975 in New York: 08:00 EDT is 12:00 UTC, and the
      // zone's standard time is 07:00.
      {{"197503100800", "America/New_York", -74.006, TimeBasis::Standard},
       "1975-03-10T12:00:00Z",
       "1975-03-10 07:00"},
      // Seoul at noon: local mean time 8:27:55 ahead of UTC (32 minutes behind the clock),
      // apparent solar time 14 minutes more.
      {{"202402041200", "Asia/Seoul", 126.9784, TimeBasis::MeanSolar},
       "2024-02-04T03:00:00Z",
       "2024-02-04 11:27"},
      {{"202402041200", "Asia/Seoul", 126.9784, TimeBasis::TrueSolar},
       "2024-02-04T03:00:00Z",
       "2024-02-04 11:14"},
      // Pyongyang kept UTC+8:30 in 2016.
      {{"201606011200", "Asia/Pyongyang", 125.7543, TimeBasis::Standard},
       "2016-06-01T03:30:00Z",
       "2016-06-01 12:00"},
      // The doubled hour of 1988: the earlier instant unless the later is chosen, which moves the
      // pillar moment with it.
      {{"198810090230", "Asia/Seoul", {}, TimeBasis::Standard},
       "1988-10-08T16:30:00Z",
       "1988-10-09 01:00"},
      {{"198810090230", "Asia/Seoul", {}, TimeBasis::Standard, Fold::Later},
       "1988-10-08T17:30:00Z",
       "1988-10-09 02:00"},
  };
  for (const Case &k : cases) {
    const auto j = chartOf(k.p);
    EXPECT_EQ(j["instant"], k.instant) << k.p.birth << ' ' << k.p.zone;
    EXPECT_EQ(j["pillarMoment"], k.pillarMoment) << k.p.birth << ' ' << k.p.zone;
  }
  const auto folded = chartOf(cases[4].p);
  EXPECT_EQ(folded["warnings"][0],
            "1988-10-09 02:30은(는) 두 번 있었던 시각입니다: 앞의 시각(KDT)으로 보았습니다.");
  const auto solar = chartOf(cases[2].p);
  EXPECT_EQ(solar["basis"], "true-solar");
  EXPECT_EQ(solar["corrections"][0]["minutes"], -32);
  EXPECT_EQ(solar["corrections"][1]["reason"], "균시차");
  EXPECT_EQ(solar["corrections"][1]["minutes"], -14);
}

TEST(BirthPlace, TheRegionPathStaysAndBadPlacesAreRefused) {
  // A place in Korea on the standard basis charts exactly as the region list does: Seoul's
  // longitude is the list's 서울 (−2 minutes).
  ChartRequest plain;
  plain.Birth = "199001011200";
  plain.Sex = 1;
  plain.Dosi = 1;
  ChartRequest seoul = plain;
  seoul.Dosi = 0;
  seoul.Zone = "Asia/Seoul";
  seoul.Longitude = 126.9784;
  const Tpalja a = makePalja(validateRequest(plain)), b = makePalja(validateRequest(seoul));
  EXPECT_EQ(a.paljaV(), b.paljaV());
  EXPECT_EQ(a.correctedMoment(), b.correctedMoment());
  EXPECT_EQ(a.DaeunNo(), b.DaeunNo());

  struct Bad {
    const char *birth, *zone;
    std::optional<double> longitude;
    TimeBasis basis;
    const char *message;
  };
  for (const Bad &k : {
           Bad{"198805080230",
               "Asia/Seoul",
               {},
               TimeBasis::Standard,
               "19880508 02:30은(는) Asia/Seoul에 없는 시각입니다: 02:00부터 60분을 "
               "건너뛰었습니다 (서머타임 시작)."},
           Bad{"199001011200",
               "Asia/Atlantis",
               {},
               TimeBasis::Standard,
               "알 수 없는 시간대입니다: Asia/Atlantis"},
           Bad{"199001011200",
               "Asia/Seoul",
               {},
               TimeBasis::TrueSolar,
               "지방평균시와 진태양시에는 출생지의 경도가 필요합니다."},
           Bad{"199001011200", "Asia/Seoul", 200.0, TimeBasis::MeanSolar,
               "경도는 -180에서 180 사이여야 합니다."},
       }) {
    ChartRequest r = seoul;
    r.Birth = k.birth;
    r.Zone = k.zone;
    r.Longitude = k.longitude;
    r.Basis = k.basis;
    try {
      validateRequest(r);
      ADD_FAILURE() << k.message;
    } catch (const RequestError &e) {
      EXPECT_STREQ(e.what(), k.message);
    }
  }
  // The region list alone reads the skipped hour as before, and says so.
  ChartRequest skipped = plain;
  skipped.Dosi = 0;
  skipped.Birth = "198805080230";
  const auto j = nlohmann::json::parse(chartJson(validateRequest(skipped).request(),
                                                 makePalja(validateRequest(skipped)), meanSky()));
  EXPECT_EQ(j["warnings"][0], "19880508 02:30은(는) Asia/Seoul에 없는 시각입니다: 02:00부터 "
                              "60분을 건너뛰었습니다 (서머타임 시작).");
}

TEST(BirthPlace, TheLuckStartsExactlyAndTheTermsAroundAreShown) {
  // Noon of 2024-02-04 in Seoul (mean model): 입춘 falls five hours later on the corrected
  // clock's frame; a male born in a 癸卯 year counts backward to the term before.
  const auto j = chartOf({"202402041200", "Asia/Seoul", {}, TimeBasis::Standard});
  EXPECT_EQ(j["termsAround"].size(), 3u);
  EXPECT_EQ(j["termsAround"][2]["name"], "입춘");
  EXPECT_EQ(j["termsAround"][2]["moment"], "2024-02-04 17:00");
  const auto &luck = j["luckStart"];
  const int64_t minutes = luck["years"].get<int64_t>() * 4320 +
                          luck["months"].get<int64_t>() * 360 + luck["days"].get<int64_t>() * 12 +
                          luck["hours"].get<int64_t>() / 2;
  EXPECT_GT(minutes, 0);
  // The whole-number age rounds the same span by whole days: within a year of the exact one.
  EXPECT_LE(std::abs(j["startAge"].get<int>() - luck["years"].get<int>()), 1);
  EXPECT_EQ(luck["date"].get<std::string>().size(), 10u);
}
