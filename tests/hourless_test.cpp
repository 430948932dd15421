// A chart without its hour (삼주): the 8-digit birth, read at noon with three pillars, and every
// reading that needs the hour left out and marked.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ganji/boundaries.hpp"
#include "ganji/chart_json.hpp"
#include "ganji/lookups.hpp"
#include "ganji/report.hpp"
#include "ganji/request.hpp"

using namespace daon;

namespace {

ChartRequest requestOf(const std::string &birth, int yangum = 0, bool hourKnown = true) {
  ChartRequest r;
  r.Name = "삼주";
  r.Birth = birth;
  r.Yangum = static_cast<int16_t>(yangum);
  r.Sex = 1;
  r.HourKnown = hourKnown;
  return r;
}

bool contains(const TextList &lines, std::string_view text) {
  for (const auto &l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

} // namespace

// Every way a request says "no hour" gives the same request: the date at noon, HourKnown false,
// and a chart whose day, month and year pillars are those of noon and whose hour is empty. Any
// other length keeps its old message.
TEST(HourUnknown, EightDigitsAreTheDateAtNoon) {
  struct Case {
    std::string birth;
    int yangum;
    bool hourKnown;
    std::string stored; // Birth after the validation
    std::string solar;  // SBirth
  };
  const Case cases[] = {
      {"19870314", 0, true, "198703141200", "198703141200"},
      {"198703140930", 0, false, "198703141200", "198703141200"}, // the hour typed is dropped
      {"19870215", 1, true, "198702151200", "198703141200"},      // lunar 2/15 is solar 3/14
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.birth);
    const ValidRequest v = validateRequest(requestOf(c.birth, c.yangum, c.hourKnown));
    EXPECT_EQ(v.request().Birth, c.stored);
    EXPECT_EQ(v.request().SBirth, c.solar);
    EXPECT_FALSE(v.request().HourKnown);
    const Tpalja chart = makePalja(v);
    const Tpalja noon = makePalja(validateRequest(requestOf("198703141200")));
    EXPECT_FALSE(chart.hourKnown());
    EXPECT_EQ(chart.ArrStrganji(Position::Hour), "");
    EXPECT_EQ(chart.ganjiAt(Position::Hour), -1);
    for (const Position p : {Position::Day, Position::Month, Position::Year})
      EXPECT_EQ(chart.ArrStrganji(p), noon.ArrStrganji(p));
    EXPECT_EQ(chart.DaeunNo(), noon.DaeunNo()); // the start counts days: the day gives it
  }
  struct Refused {
    std::string birth;
    std::string message;
  };
  const Refused refused[] = {
      {"1987031", "198010100700와 같이 12자리 입력을 하여야 합니다."},
      {"198703140", "198010100700와 같이 12자리 입력을 하여야 합니다."},
      {"1987031412", "198010100700와 같이 12자리 입력을 하여야 합니다."},
      {"19870231", "잘못 입력하셨습니다. 198010100700 과 같이 생년월일시를 정확히 입력해 주세요."},
      {"19871314", "달은 01월에서 12월 사이 입력 가능합니다."},
  };
  for (const Refused &c : refused) {
    SCOPED_TRACE(c.birth);
    try {
      validateRequest(requestOf(c.birth));
      ADD_FAILURE() << "accepted";
    } catch (const RequestError &e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  // A twelve-digit birth with its hour is as it always was.
  const ValidRequest known = validateRequest(requestOf("198703140930"));
  EXPECT_TRUE(known.request().HourKnown);
  EXPECT_EQ(known.request().Birth, "198703140930");
}

// 1990-01-01 at noon is 甲午 丙寅 丙子 己巳. Without the hour, 甲午 is gone and with it 子午 충,
// 寅午 반합 and 甲己 합; 寅巳 형 and 해 of the day and year stay. Each reading that needs the hour
// is left out, by the rule docs/readings.md gives it.
TEST(HourUnknown, ReadingsThatNeedTheHourAreLeftOut) {
  const Tpalja noon = makePalja(validateRequest(requestOf("199001011200")));
  const Tpalja c = makePalja(validateRequest(requestOf("19900101")));
  ASSERT_EQ(noon.paljaV(), "甲午丙寅丙子己巳");
  ASSERT_EQ(c.paljaV(), "丙寅丙子己巳");

  // The hour pillar: nothing on it.
  const Tganji &hour = c.pillarAt(Position::Hour);
  EXPECT_TRUE(hour.gan.sipsinV.empty());
  EXPECT_TRUE(hour.ji.unsungV.empty());
  EXPECT_TRUE(hour.ji.jijanggan.empty());
  EXPECT_TRUE(hour.sinsal.empty());
  EXPECT_TRUE(hour.gan.Hap.empty() && hour.ji.Hap.empty() && hour.ji.Chung.empty());

  // Relations among the three pillars only.
  std::vector<std::string> got;
  for (const Relation &r : relationsOf(c.pillarIndexes(), {})) {
    for (int i = 0; i < r.count; ++i) EXPECT_NE(r.at[static_cast<size_t>(i)], 0);
    got.push_back(std::string(relationKindName(r.kind)) + " " + relationChars(r));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"형 寅巳", "해 寅巳"}));
  EXPECT_TRUE(c.stemAt(Position::Year).Hap.empty());      // 甲己 합 went with 甲
  EXPECT_TRUE(c.branchAt(Position::Month).Chung.empty()); // 子午 충 went with 午
  EXPECT_FALSE(noon.branchAt(Position::Month).Chung.empty());
  // A decade's relations join the three pillars only.
  for (const Tganji &d : c.Daeun())
    for (const Relation &r : relationsOf(c.pillarIndexes(), {}, ganjiIndexOf(d)))
      for (int i = 0; i < r.count; ++i) EXPECT_NE(r.at[static_cast<size_t>(i)], 0);

  // The score: the three pillars' points; the hour stem 甲 (편인, 12) and branch 午 (겁재, 15)
  // are the 27 the noon chart has more. The verdict: the range the hour could reach.
  EXPECT_EQ(c.TJumsu(), noon.TJumsu() - 27);
  EXPECT_EQ(verdictShown(noon), std::string(noon.GangYak()));
  EXPECT_EQ(verdictShown(c), std::string(verdictOf(c.TJumsu())) + "~" +
                                 std::string(verdictOf(c.TJumsu() + kHourPointsMax)));

  const Balance b = balanceOf(c.pillarIndexes());
  int counted = 0;
  for (int8_t n : b.elements) counted += n;
  EXPECT_EQ(counted, 6);
  const auto p = c.pillarIndexes();
  EXPECT_EQ(taewonOf(p[2]), taewonOf(noon.pillarIndexes()[2])); // the month alone
  EXPECT_EQ(myeonggungOf(p[3], p[2], p[0]), -1);
  EXPECT_EQ(singungOf(p[3], p[2], p[0]), -1);
  EXPECT_EQ(sowoonOf(c).count, 0);
  EXPECT_GT(sowoonOf(noon).count, 0);

  // No boundary of the hour (noon is no one's birth time).
  for (const PillarBoundary &x : birthBoundaries(c, meanSky()).changes)
    EXPECT_NE(x.pillar, Position::Hour);

  // The report says it where the hour would be, and the luck start's basis.
  const TextList lines = reportLines(c);
  EXPECT_EQ(lines[0], "1990년 01월 01일 시간 모름 출생, 양력 ");
  EXPECT_TRUE(contains(lines, "점수 : " + std::to_string(c.TJumsu()) + " (시간 모름: 시주 제외, "));
  EXPECT_TRUE(contains(lines, "시:시간 모름"));
  EXPECT_TRUE(contains(lines, std::string(kDayLuckStartNote)));
  EXPECT_FALSE(contains(reportLines(noon), "시간 모름"));
}

// The chart's JSON: "hourKnown": false on the request and the hour, nulls where a reading needs
// the hour, no score part of it, the luck start's note; a chart with its hour has none of these.
TEST(HourUnknown, TheChartJsonMarksWhatIsLeftOut) {
  const ValidRequest v = validateRequest(requestOf("19900101"));
  const auto j = nlohmann::json::parse(chartJson(v.request(), makePalja(v), meanSky()));
  EXPECT_EQ(j["request"]["hourKnown"], false);
  EXPECT_EQ(j["request"]["birth"], "199001011200");
  EXPECT_EQ(j["pillars"][0], "");
  EXPECT_EQ(j["natal"]["hour"]["hourKnown"], false);
  EXPECT_FALSE(j["natal"]["hour"].contains("nabeum"));
  EXPECT_TRUE(j["myeonggung"].is_null());
  EXPECT_TRUE(j["singung"].is_null());
  EXPECT_TRUE(j["sowoon"].empty());
  for (const auto &part : j["scoreParts"]) EXPECT_NE(part["position"], "hour");
  EXPECT_EQ(j["scoreParts"].size(), 5u);
  EXPECT_EQ(j["luckStart"]["note"], std::string(kDayLuckStartNote));
  EXPECT_NE(j["verdict"].get<std::string>().find('~'), std::string::npos);
  for (const auto &rel : j["relations"])
    for (const auto &pos : rel["positions"]) EXPECT_NE(pos, "hour");

  const ValidRequest known = validateRequest(requestOf("199001011200"));
  const auto k = nlohmann::json::parse(chartJson(known.request(), makePalja(known), meanSky()));
  EXPECT_FALSE(k["request"].contains("hourKnown"));
  EXPECT_FALSE(k["natal"]["hour"].contains("hourKnown"));
  EXPECT_FALSE(k["luckStart"].contains("note"));
  EXPECT_EQ(k["scoreParts"].size(), 7u);
}
