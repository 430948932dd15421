// The readings beside the chart against cases worked by hand from the published tables
// (docs/readings.md).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ganji/chart_json.hpp"
#include "ganji/lookups.hpp"
#include "ganji/match.hpp"

using namespace daon;

namespace {

// A chart of a 12-digit solar birth on the plain Korean path.
Tpalja chartOf(std::string_view digits, Sex sex, YajaRule yaja, StageMethod method,
               int16_t regionMinutes) {
  return Tpalja(BirthInput{parseBirth(digits), sex, yaja, method, regionMinutes});
}

int g(std::string_view pillar) {
  return getGanjiNo(pillar);
}

// "kind slots chars makes" lines, as a practitioner would read them off the list.
std::vector<std::string> lines(const Relations &rs) {
  std::vector<std::string> out;
  for (const Relation &r : rs) {
    std::string s(relationKindName(r.kind));
    for (int i = 0; i < r.count; ++i) s.append(" ").append(slotName(r.at[static_cast<size_t>(i)]));
    s.append(" ").append(relationChars(r));
    if (r.makes) s.append(" ").append(kElementHangul[static_cast<size_t>(idx(*r.makes))]);
    out.push_back(s);
  }
  return out;
}

} // namespace

TEST(Lookups, NabeumAndEmptyBranches) {
  const struct {
    const char *pillar, *nabeum, *empty;
  } cases[] = {
      {"甲子", "해중금", "戌亥"}, {"乙丑", "해중금", "戌亥"}, {"丙寅", "노중화", "戌亥"},
      {"庚午", "노방토", "戌亥"}, {"甲戌", "산두화", "申酉"}, {"甲午", "사중금", "辰巳"},
      {"丙午", "천하수", "寅卯"}, {"壬寅", "금박금", "辰巳"}, {"癸亥", "대해수", "子丑"},
      {"壬戌", "대해수", "子丑"}, {"辛酉", "석류목", "子丑"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(nabeumOf(g(c.pillar)), c.nabeum) << c.pillar;
    const auto e = gongmangOf(g(c.pillar));
    EXPECT_EQ(std::string(arrJi[static_cast<size_t>(idx(e[0]))]) +
                  std::string(arrJi[static_cast<size_t>(idx(e[1]))]),
              c.empty)
        << c.pillar;
  }
}

// The twelve stars of each group's four corners: 지살 on the group's first branch, 장성 on its
// middle, 역마 opposite 지살, 화개 on its last, 겁살 three before 지살, 연살 after 지살.
TEST(Lookups, TwelveStarsCountFromTheGroupOfTheBase) {
  const struct {
    const char *base, *branch, *star;
  } cases[] = {
      {"子", "巳", "겁살"}, {"子", "申", "지살"}, {"子", "酉", "연살"}, {"子", "子", "장성"},
      {"子", "寅", "역마"}, {"子", "辰", "화개"}, {"辰", "午", "재살"}, {"午", "亥", "겁살"},
      {"午", "申", "역마"}, {"戌", "卯", "연살"}, {"酉", "寅", "겁살"}, {"丑", "亥", "역마"},
      {"卯", "申", "겁살"}, {"未", "巳", "역마"}, {"亥", "子", "연살"}, {"未", "丑", "월살"},
      {"卯", "寅", "망신"}, {"寅", "未", "반안"}, {"申", "卯", "육해"}, {"巳", "辰", "천살"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(twelveStarName(twelveStarOf(*branchOf(c.base), *branchOf(c.branch))), c.star)
        << c.base << " " << c.branch;
}

// 甲子 己丑 丙寅 庚午 (hour first): a stem combination, clashes under each rule, a six
// combination, 丑午 as 해, 원진 and 귀문 at once, and 寅午 a half combination.
TEST(Lookups, RelationsAmongTheNatalPillars) {
  const std::array<int, 4> natal = {g("甲子"), g("己丑"), g("丙寅"), g("庚午")};
  EXPECT_EQ(lines(relationsOf(natal, {})),
            (std::vector<std::string>{"천간합 hour day 甲己 토", "천간충 hour year 甲庚",
                                      "천간충 month year 丙庚", "육합 hour day 子丑 토",
                                      "충 hour year 子午", "해 day year 丑午", "원진 day year 丑午",
                                      "귀문 day year 丑午", "반합 month year 寅午 화"}));
  ReadingOptions opposite;
  opposite.stemClash = StemClashRule::Opposite;
  const auto narrow = lines(relationsOf(natal, opposite));
  EXPECT_EQ(std::count(narrow.begin(), narrow.end(), "천간충 month year 丙庚"), 0);
  EXPECT_EQ(std::count(narrow.begin(), narrow.end(), "천간충 hour year 甲庚"), 1);
}

// 庚午 丙午 甲寅 丁巳: 庚 clashes with 丙 and 甲, 午午 자형, 寅巳 형 and 해; with the luck pillar
// 壬申 the three-way punishment 寅巳申 takes the place of its pairs, beside 寅申 충 and 巳申 육합
// and 파.
TEST(Lookups, PunishmentsAndTheRelationsOfALuckPillar) {
  const std::array<int, 4> natal = {g("庚午"), g("丙午"), g("甲寅"), g("丁巳")};
  EXPECT_EQ(lines(relationsOf(natal, {})),
            (std::vector<std::string>{"천간충 hour day 庚丙", "천간충 hour month 庚甲",
                                      "형 hour day 午午", "반합 hour month 午寅 화",
                                      "반합 day month 午寅 화", "형 month year 寅巳",
                                      "해 month year 寅巳"}));
  EXPECT_EQ(lines(relationsOf(natal, {}, g("壬申"))),
            (std::vector<std::string>{"천간충 day luck 丙壬", "천간합 year luck 丁壬 목",
                                      "형 month year luck 寅巳申", "충 month luck 寅申",
                                      "육합 year luck 巳申 수", "파 year luck 巳申"}));
  // A full three-combination, once for each set of positions that holds it; its pairs are not
  // half combinations again, and two 子 are no punishment.
  EXPECT_EQ(lines(relationsOf({g("壬申"), g("甲子"), g("戊辰"), g("丙子")}, {})),
            (std::vector<std::string>{"천간충 hour month 壬戊", "천간충 hour year 壬丙",
                                      "천간충 day month 甲戊", "삼합 hour day month 申子辰 수",
                                      "삼합 hour month year 申辰子 수"}));
}

TEST(Lookups, BalanceOfElementsAndTenGods) {
  const Balance b = balanceOf({g("甲子"), g("己丑"), g("丙寅"), g("庚午")});
  EXPECT_EQ(b.elements, (std::array<int8_t, 5>{2, 2, 2, 1, 1}));
  const double weighted[5] = {1 + 16 / 30.0, 1 + (7 + 10 + 11) / 30.0, 1 + (18 + 7 + 9) / 30.0,
                              1 + 3 / 30.0, (30 + 9) / 30.0};
  double sum = 0;
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(b.weighted[i], weighted[i], 1e-9) << kElementHangul[i];
    sum += b.weighted[i];
  }
  EXPECT_NEAR(sum, 8, 1e-9);
  // Day master 己 (earth): 己丑 비겁, 庚 식상, 子 재성, 甲寅 관성, 丙午 인성.
  EXPECT_EQ(b.tenGods, (std::array<int8_t, 5>{2, 1, 1, 2, 2}));
  // Every branch's shares make a whole month.
  for (int br = 0; br < 12; ++br) {
    const HiddenShares h = hiddenSharesOf(static_cast<Branch>(br));
    int days = 0;
    for (int i = 0; i < h.count; ++i) days += h.items[static_cast<size_t>(i)].days;
    EXPECT_EQ(days, 30) << arrJi[static_cast<size_t>(br)];
  }
}

TEST(Lookups, TaewonMyeonggungSingung) {
  const struct {
    const char *year, *month, *hour, *taewon, *myeonggung, *singung;
  } cases[] = {
      // 庚 year: 寅 is 戊寅. 寅月 子時: 명궁 卯 (己卯), 신궁 寅 (戊寅).
      {"庚午", "丙寅", "甲子", "丁巳", "己卯", "戊寅"},
      // Born at sunrise (卯時) the 명궁 is where the month counts back from 子: 寅月 → 子.
      // 신궁: 寅 on by 卯 (3) → 巳, 己巳 in a 甲 year (丙寅 first).
      {"甲子", "丙寅", "丁卯", "丁巳", "丙子", "己巳"},
      // 丑月 (the twelfth) 午時 in a 癸 year (甲寅 first): 4 - 12 - 6 → 戌 → 壬戌; 丑+午 → 己未.
      {"癸卯", "乙丑", "戊午", "丙辰", "壬戌", "己未"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(arrGanji(taewonOf(g(c.month))), c.taewon) << c.month;
    EXPECT_EQ(arrGanji(myeonggungOf(g(c.year), g(c.month), g(c.hour))), c.myeonggung)
        << c.year << c.month << c.hour;
    EXPECT_EQ(arrGanji(singungOf(g(c.year), g(c.month), g(c.hour))), c.singung)
        << c.year << c.month << c.hour;
  }
}

// 소운 runs from the hour pillar in the decades' direction until the first decade, and today's
// decade and year are found by calendar year.
TEST(Lookups, SowoonAndTheCurrentLuck) {
  for (const Sex sex : {Sex::Male, Sex::Female}) {
    const Tpalja chart =
        chartOf("199001011200", sex, YajaRule::NotApplied, StageMethod::Yeonhae, 0);
    const SowoonList s = sowoonOf(chart);
    ASSERT_EQ(s.count, chart.DaeunNo() - 1);
    const int hour = ganjiIndexOf(chart.pillarAt(0));
    for (int i = 0; i < s.count; ++i) {
      const Sowoon &w = s.items[static_cast<size_t>(i)];
      EXPECT_EQ(w.age, i + 1);
      EXPECT_EQ(w.year, 1990 + i);
      EXPECT_EQ(w.ganji, ((hour + (chart.direction() == 1 ? 1 : -1) * (i + 1)) % 60 + 60) % 60);
    }
    const int32_t first = chart.aDaeunNo()[0] + 1990 - 1;
    EXPECT_EQ(currentLuckOf(chart, first - 1).decade, -1);
    EXPECT_EQ(currentLuckOf(chart, first).decade, 0);
    EXPECT_EQ(currentLuckOf(chart, first + 13).decade, 1);
    EXPECT_EQ(currentLuckOf(chart, first + 13).year, 3);
    EXPECT_EQ(currentLuckOf(chart, first + 100).decade, -1);
  }
}

// The JSON carries each reading where the chart's tools look for it, and "current" on the one
// decade (and, when its years are listed, the one year) that holds the year given.
TEST(Lookups, TheChartJsonCarriesTheReadings) {
  ChartRequest r;
  r.Name = "홍";
  r.Birth = "199001011200";
  r.Sex = 1;
  const ValidRequest valid = validateRequest(r);
  const Tpalja chart = makePalja(valid);
  const int32_t year = chart.aDaeunNo()[2] + 1990 - 1 + 4; // the fifth year of the third decade
  const auto j = nlohmann::json::parse(chartJson(
      valid.request(), chart, valid.sky(), selectLuck(chart, {2, -1}), nullptr, 30, {}, year));
  EXPECT_EQ(j["natal"]["day"]["nabeum"], nabeumOf(ganjiIndexOf(chart.pillarAt(1))));
  EXPECT_TRUE(j["natal"]["hour"]["twelveStars"].contains("byYear"));
  EXPECT_TRUE(j["natal"]["hour"]["twelveStars"].contains("byDay"));
  EXPECT_EQ(j["gongmang"]["day"].size(), 2u);
  EXPECT_EQ(j["balance"]["elements"].size(), 5u);
  int elements = 0;
  for (const auto &[k, v] : j["balance"]["elements"].items()) elements += v.get<int>();
  EXPECT_EQ(elements, 8);
  EXPECT_EQ(j["relations"].size(),
            relationsOf({ganjiIndexOf(chart.pillarAt(0)), ganjiIndexOf(chart.pillarAt(1)),
                         ganjiIndexOf(chart.pillarAt(2)), ganjiIndexOf(chart.pillarAt(3))},
                        {})
                .size);
  EXPECT_EQ(j["sowoon"].size(), static_cast<size_t>(chart.DaeunNo() - 1));
  EXPECT_EQ(j["scoreParts"].size(), 7u);
  EXPECT_EQ(j["taewon"], arrGanji(taewonOf(ganjiIndexOf(chart.pillarAt(2)))));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(j["decades"][i].contains("current"), i == 2) << i;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(j["years"][i].contains("current"), i == 4) << i;
  for (const auto &rel : j["decades"][0]["relations"])
    EXPECT_NE(std::find(rel["positions"].begin(), rel["positions"].end(), "luck"),
              rel["positions"].end());
}

// 궁합 of a hand-worked pair: A 1990-01-01 12:00, a man (甲午 丙寅 丙子 己巳), B 1980-10-21
// 07:00, a woman (癸卯 丁卯 丙戌 庚申). 午 with B's 戌 is a full 삼합 because A's own 寅 completes
// it; 子 with 申 only a 반합 (no 辰 anywhere); 巳申 is 육합, 형 and 파 at once.
TEST(Match, AHandWorkedPair) {
  const Tpalja a =
      chartOf("199001011200", Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae, 0);
  const Tpalja b =
      chartOf("198010210700", Sex::Female, YajaRule::NotApplied, StageMethod::Yeonhae, 0);
  ASSERT_EQ(a.paljaV(), "甲午丙寅丙子己巳");
  ASSERT_EQ(b.paljaV(), "癸卯丁卯丙戌庚申");
  const MatchReading m = matchOf(a, b);
  std::vector<std::string> got;
  static const char *kPos[4] = {"hour", "day", "month", "year"};
  for (const MatchRelation &r : m) {
    std::string line(relationKindName(r.kind));
    line.append(" ").append(kPos[r.a]).append("/").append(kPos[r.b]).append(" ").append(
        matchChars(r));
    if (r.makes) line.append(" ").append(kElementHangul[static_cast<size_t>(idx(*r.makes))]);
    got.push_back(line);
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "천간충 hour/year 甲庚", "천간충 day/year 丙庚", "천간충 month/year 丙庚",
                     "천간충 year/hour 己癸", "파 hour/hour 午卯", "파 hour/day 午卯",
                     "삼합 hour/month 午戌 화", "충 day/year 寅申", "형 day/year 寅申",
                     "형 month/hour 子卯", "형 month/day 子卯", "반합 month/year 子申 수",
                     "원진 year/month 巳戌", "육합 year/year 巳申 수", "형 year/year 巳申",
                     "파 year/year 巳申"}));
  EXPECT_EQ(m.aToB, "겁재"); // 丁 for 丙: the same element, the other polarity
  EXPECT_EQ(m.bToA, "겁재");
  // A holds no metal and B two; B's weak earth and water A holds once only.
  EXPECT_EQ(m.aFromB, (std::array<bool, 5>{false, false, false, true, false}));
  EXPECT_EQ(m.bFromA, (std::array<bool, 5>{}));
  ReadingOptions opposite;
  opposite.stemClash = StemClashRule::Opposite;
  size_t clashes = 0;
  for (const MatchRelation &r : matchOf(a, b, opposite))
    clashes += r.kind == RelationKind::StemClash;
  EXPECT_EQ(clashes, 1u); // 甲庚 only

  ChartRequest ra, rb;
  ra.Birth = "199001011200";
  rb.Birth = "198010210700";
  const auto j = nlohmann::json::parse(matchJson(ra, a, rb, b, m));
  EXPECT_EQ(j["dayMasters"]["aToB"], "겁재");
  EXPECT_EQ(j["relations"][6]["kind"], "삼합");
  EXPECT_EQ(j["relations"][6]["a"], "hour");
  EXPECT_EQ(j["relations"][6]["b"], "month");
  EXPECT_EQ(j["relations"][6]["chars"], "午戌");
  EXPECT_EQ(j["supplied"]["aFromB"], nlohmann::json::array({"금"}));
}
