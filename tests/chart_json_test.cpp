#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "calendar/precise_sky.hpp"
#include "ganji/chart_json.hpp"
#include "ganji/request.hpp"

using namespace daon;

namespace {

struct Case {
  const char *what;
  ChartRequest request;
  LuckSelection luck;
  bool precise;
  int uncertainty;
  ReadingOptions readings;
};

Case chart(const char *what, ChartRequest request, LuckSelection luck = {}, bool precise = false,
           int uncertainty = kDefaultUncertainty, ReadingOptions readings = {}) {
  return {what, std::move(request), luck, precise, uncertainty, readings};
}

ChartRequest request(const char *birth, const char *name = "") {
  ChartRequest r;
  r.Birth = birth;
  r.Name = name;
  r.Sex = 1;
  return r;
}

ChartRequest placed(const char *birth, const char *zone, std::optional<double> longitude,
                    std::optional<double> latitude, TimeBasis basis) {
  ChartRequest r = request(birth, "서울 사람");
  r.Place = "어딘가";
  r.Zone = zone;
  r.Longitude = longitude;
  r.Latitude = latitude;
  r.Basis = basis;
  return r;
}

} // namespace

// The document is written as it goes, without a tree; tools and stored outputs know it in one
// layout (two-space indentation, an array element a line, [] and {} when empty, the shortest
// digits of a double). A parser that reads it and writes it back in that layout must give the
// same bytes, for every kind of member a chart can have.
TEST(ChartJson, WritesTheLayoutAParserWritesBack) {
  const PreciseSky precise;
  auto lunarLeap = [] {
    ChartRequest r = request("202004151200"); // 2020 had a leap fourth month
    r.Yangum = 2;
    r.Jungjong = 1;
    return r;
  };
  auto lateRat = [] {
    ChartRequest r = request("199912312358");
    r.Yaja = 1;
    r.Dosi = 2;
    return r;
  };
  const Case cases[] = {
      chart("plain Korean birth", request("199005171420")),
      chart("decade, year and months", request("198010100700"), {3, 5}),
      chart("decade only, late Rat hour", lateRat(), {9, -1}),
      chart("summer time and the 135 meridian", request("195505050130"), {2, 9}, false, 0),
      chart("a name to escape", request("202402140930", "\"홍\" \\ 길\t동\n\x01\x1f/")),
      chart("lunar leap month", lunarLeap()),
      chart("a place with both coordinates",
            placed("197503100800", "America/New_York", -74.006, 40.71427, TimeBasis::Standard),
            {1, 1}),
      chart("true solar time in Seoul",
            placed("202402041735", "Asia/Seoul", 126.9784, 37.566, TimeBasis::TrueSolar)),
      chart("a tiny longitude and no latitude",
            placed("200006151200", "Europe/London", 0.00001, std::nullopt, TimeBasis::MeanSolar)),
      chart(
          "a longitude with many digits",
          placed("200006151200", "Europe/London", -0.123456789012345, -1e-5, TimeBasis::MeanSolar)),
      chart("the precise sky beside the mean one", request("202402040416"), {0, 0}, true, 1440),
      chart("other readings", request("196411281905"), {4, 2}, false, 30,
            {StemClashRule::Opposite, StarBasis::Day}),
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Sky &sky = c.precise ? static_cast<const Sky &>(precise) : meanSky();
    const Sky &other = c.precise ? meanSky() : static_cast<const Sky &>(precise);
    const ValidRequest valid = validateRequest(c.request, sky);
    const Tpalja chart = makePalja(valid);
    const std::string json = chartJson(valid.request(), chart, sky, selectLuck(chart, c.luck),
                                       &other, c.uncertainty, c.readings, 2030);
    EXPECT_EQ(json, nlohmann::ordered_json::parse(json).dump(2));
  }
}

// A batch appends every chart to one buffer; a chart that cannot be written leaves the buffer as
// it was (text that is not UTF-8 cannot be a JSON string).
TEST(ChartJson, AppendsAndLeavesTheBufferWholeOnFailure) {
  const ValidRequest good = validateRequest(request("199005171420"));
  std::string out = "before\n";
  appendChartJson(out, good.request(), makePalja(good), good.sky());
  EXPECT_EQ(out, "before\n" + chartJson(good.request(), makePalja(good), good.sky()));

  const ValidRequest bad = validateRequest(request("199005171420", "a\xff"));
  std::string kept = "before\n";
  EXPECT_THROW(appendChartJson(kept, bad.request(), makePalja(bad), bad.sky()),
               std::invalid_argument);
  EXPECT_EQ(kept, "before\n");
}
