// One clock per chart: the instant, the pillar moment, the corrections and the warnings of a birth
// all come from one reading of its clock, whether the correction table's (no place) or the zone's
// (a place), and the corrections add up to the difference the chart shows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "calendar/gregorian.hpp"
#include "ganji/birthmoment.hpp"
#include "ganji/chart_json.hpp"
#include "ganji/request.hpp"

using namespace daon;

namespace {

struct Birth {
  const char *birth;
  const char *place = ""; // a place name as the place list gives it, or nothing
  const char *zone = "";  // its zone
  std::optional<double> longitude;
  TimeBasis basis = TimeBasis::Standard;
  Fold fold = Fold::Earlier;
  int16_t region = 0;
};

nlohmann::json chartOf(const Birth &b) {
  ChartRequest r;
  r.Birth = b.birth;
  r.Sex = 1;
  r.Place = b.place;
  r.Zone = b.zone;
  r.Longitude = b.longitude;
  r.Basis = b.basis;
  r.ClockFold = b.fold;
  r.Dosi = b.region;
  const ValidRequest valid = validateRequest(r);
  return nlohmann::json::parse(chartJson(valid.request(), makePalja(valid), valid.sky()));
}

int64_t minuteOf(const std::string &yyyy_mm_dd_hh_mm) {
  const std::string digits = yyyy_mm_dd_hh_mm.substr(0, 4) + yyyy_mm_dd_hh_mm.substr(5, 2) +
                             yyyy_mm_dd_hh_mm.substr(8, 2) + yyyy_mm_dd_hh_mm.substr(11, 2) +
                             yyyy_mm_dd_hh_mm.substr(14, 2);
  return civilMinuteNumber(parseBirth(digits));
}

bool anyWarningHas(const nlohmann::json &j, const std::string &part) {
  for (const auto &w : j["warnings"])
    if (w.get<std::string>().find(part) != std::string::npos) return true;
  return false;
}

} // namespace

// Every case of the table: the instant, the pillar moment, each correction to the second, and the
// warning that names where the table and tzdata part (or that the fold does not apply).
TEST(OneClock, EveryMomentOfABirthComesFromOneReading) {
  const struct Case {
    Birth b;
    const char *instant, *pillarMoment;
    std::vector<std::pair<int, int64_t>> corrections; // shown minutes, seconds
    const char *warning;                              // part of a warning, or ""
  } cases[] = {
      // The table's 135° meridian on 1954-03-21 against tzdata's UTC+8:30 from that day.
      {{"195403211200"},
       "1954-03-21T03:00:00Z",
       "1954-03-21 11:30",
       {{-30, -1800}},
       "보정표로 UTC+09:00, tzdata(Asia/Seoul)로 UTC+08:30(KST)"},
      // Given the place, tzdata's reading, with Seoul's two minutes.
      {{"195403211200", "서울특별시", "Asia/Seoul", 126.9784},
       "1954-03-21T03:30:00Z",
       "1954-03-21 11:58",
       {{-2, -120}},
       ""},
      // The morning of 1912-01-01: the table is still on 127.5°, tzdata already on UTC+9.
      {{"191201010100"},
       "1911-12-31T16:30:00Z",
       "1912-01-01 01:00",
       {},
       "보정표로 UTC+08:30, tzdata(Asia/Seoul)로 UTC+09:00(JST)"},
      // Before 1908: the table's 127.5° clock against tzdata's local mean time.
      {{"190001011200"},
       "1900-01-01T03:30:00Z",
       "1900-01-01 12:00",
       {},
       "tzdata(Asia/Seoul)로 UTC+08:27:52(LMT)"},
      {{"190001011200", "서울특별시", "Asia/Seoul", 126.9784},
       "1900-01-01T03:32:08Z",
       "1900-01-01 12:00",
       {{-2, -120}, {2, 128}},
       ""},
      // The first minute after summer time ended, by the table still summer time.
      {{"198710110300"},
       "1987-10-10T17:00:00Z",
       "1987-10-11 01:30",
       {{-60, -3600}, {-30, -1800}},
       "보정표로 UTC+10:00, tzdata(Asia/Seoul)로 UTC+09:00(KST)"},
      // The hour skipped when summer time began: the table reads it as summer time, tzdata at the
      // offset before the gap; both are said.
      {{"195505050030"},
       "1955-05-04T15:00:00Z",
       "1955-05-04 23:30",
       {{-60, -3600}},
       "(서머타임 시작)"},
      // The half-hour skipped on 1961-08-10 is the meridian's change, not summer time.
      {{"196108100010"},
       "1961-08-09T15:40:00Z",
       "1961-08-10 00:10",
       {},
       "(표준 자오선 변경: 동경 127.5° → 동경 135°)"},
      // A doubled hour: the earlier reading by default, the later one everywhere when chosen.
      {{"198710110230"},
       "1987-10-10T16:30:00Z",
       "1987-10-11 01:00",
       {{-60, -3600}, {-30, -1800}},
       "앞의 시각(KDT)"},
      {{"198710110230", "", "", {}, TimeBasis::Standard, Fold::Later},
       "1987-10-10T17:30:00Z",
       "1987-10-11 02:00",
       {{-30, -1800}},
       "뒤의 시각(KST)"},
      {{"198710110230", "서울특별시", "Asia/Seoul", 126.9784, TimeBasis::Standard, Fold::Later},
       "1987-10-10T17:30:00Z",
       "1987-10-11 01:58",
       {{-2, -120}, {-30, -1800}},
       "뒤의 시각(KST)"},
      // The later reading asked for where no hour came twice.
      {{"199001011200", "", "", {}, TimeBasis::Standard, Fold::Later},
       "1990-01-01T03:00:00Z",
       "1990-01-01 11:30",
       {{-30, -1800}},
       "적용되지 않습니다"},
      // A place and its region give one chart: Seoul's −2 minutes either way.
      {{"195805151200", "서울특별시", "Asia/Seoul", 126.9784},
       "1958-05-15T02:30:00Z",
       "1958-05-15 10:58",
       {{-2, -120}, {-60, -3600}},
       ""},
      {{"195805151200", "", "", {}, TimeBasis::Standard, Fold::Earlier, 1},
       "1958-05-15T02:30:00Z",
       "1958-05-15 10:58",
       {{-2, -120}, {-60, -3600}},
       ""},
      // A list city whose longitude alone would round otherwise: 목포 keeps the list's −5.
      {{"199001011200", "목포", "Asia/Seoul", 126.392},
       "1990-01-01T03:00:00Z",
       "1990-01-01 11:25",
       {{-5, -300}, {-30, -1800}},
       ""},
      // Summer time by its own amount (double summer time), apart from the longitude.
      {{"194306151200", "London", "Europe/London", -0.12574, TimeBasis::MeanSolar},
       "1943-06-15T10:00:00Z",
       "1943-06-15 09:59",
       {{-120, -7200}, {-1, -30}},
       ""},
      // Abroad on the standard basis: said to make no longitude correction.
      {{"199001011200", "New York", "America/New_York", -74.006},
       "1990-01-01T17:00:00Z",
       "1990-01-01 12:00",
       {},
       "경도 보정은 하지 않았습니다"},
  };
  for (const Case &c : cases) {
    const nlohmann::json j = chartOf(c.b);
    SCOPED_TRACE(std::string(c.b.birth) + " " + c.b.place);
    EXPECT_EQ(j["instant"], c.instant);
    EXPECT_EQ(j["pillarMoment"], c.pillarMoment);
    ASSERT_EQ(j["corrections"].size(), c.corrections.size()) << j["corrections"].dump();
    int shown = 0;
    for (size_t i = 0; i < c.corrections.size(); ++i) {
      EXPECT_EQ(j["corrections"][i]["minutes"], c.corrections[i].first);
      EXPECT_EQ(j["corrections"][i]["seconds"], c.corrections[i].second);
      shown += j["corrections"][i]["minutes"].get<int>();
    }
    // The shown minutes add up to the shown difference.
    const std::string entered = j["enteredAt"].get<std::string>();
    EXPECT_EQ(shown, minuteOf(j["pillarMoment"]) -
                         minuteOf(entered.substr(0, 10) + " " + entered.substr(11, 5)));
    if (*c.warning) EXPECT_TRUE(anyWarningHas(j, c.warning)) << j["warnings"].dump();
    // No warning of parting where no warning is expected.
    if (!*c.warning) EXPECT_FALSE(anyWarningHas(j, "보정표로")) << j["warnings"].dump();
  }
}

// Without a place the pillar moment is the instant on the 127.5° clock moved by the region's
// minutes, and the luck start counts from that instant: walked over the days the table and tzdata
// part and ordinary ones, with every region.
TEST(OneClock, PillarMomentIsTheInstantOnThe1275Clock) {
  const char *births[] = {"190001011200", "191201010100", "191201011159", "193006151200",
                          "194806010030", "194809130000", "195403210000", "195403212359",
                          "195505050030", "195509090000", "196108100010", "196108100030",
                          "198705100230", "198710110300", "199001011200"};
  for (const char *birth : births)
    for (int16_t region = 0; region < 15; ++region) {
      const nlohmann::json j =
          chartOf({birth, "", "", {}, TimeBasis::Standard, Fold::Earlier, region});
      SCOPED_TRACE(std::string(birth) + " region " + std::to_string(region));
      const std::string instant = j["instant"];
      const int64_t utcMinute = minuteOf(instant.substr(0, 10) + " " + instant.substr(11, 5));
      EXPECT_EQ(minuteOf(j["pillarMoment"]), utcMinute + 510 + aDosiMin[region]);
      EXPECT_EQ(j["pillarMomentAt"].get<std::string>().substr(16),
                formatOffset((510 + aDosiMin[region]) * 60));
    }
}

// Half the charts showed minutes that did not add up: the rounding keeps the sum.
TEST(OneClock, ShownMinutesAddUpToTheShownDifference) {
  EXPECT_EQ(shownMinutes({-7200, -30}, -121), (std::vector<int>{-120, -1}));
  EXPECT_EQ(shownMinutes({-5321, -51, -338}, -96), (std::vector<int>{-89, -1, -6}));
  EXPECT_EQ(shownMinutes({-120, 128}, 0), (std::vector<int>{-2, 2}));
  EXPECT_EQ(shownMinutes({90, 90}, 3), (std::vector<int>{1, 2}));
  EXPECT_EQ(shownMinutes({}, 0), (std::vector<int>{}));
}

TEST(OneClock, APlaceAndARegionAreRefusedTogether) {
  ChartRequest r;
  r.Birth = "195805151200";
  r.Place = "서울특별시";
  r.Zone = "Asia/Seoul";
  r.Longitude = 126.9784;
  r.Dosi = 2;
  EXPECT_THROW(
      {
        try {
          validateRequest(r);
        } catch (const RequestError &e) {
          EXPECT_STREQ(e.what(), kPlaceAndRegionMessage);
          throw;
        }
      },
      RequestError);
  r.Dosi = 0;
  EXPECT_NO_THROW(validateRequest(r));
}
