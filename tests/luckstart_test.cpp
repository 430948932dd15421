// When a decade starts, by its 대운수 (the default) or on the exact luck-start date, against
// charts worked by hand; the JSON and the readable summary that follow the same rule.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "ganji/birthmoment.hpp"
#include "ganji/chart_json.hpp"
#include "ganji/lookups.hpp"
#include "ganji/summary.hpp"

using namespace daon;

namespace {

ValidRequest requestOf(const char *name, const char *birth, int calendar, int sex, int region = 0) {
  ChartRequest r;
  r.Name = name;
  r.Birth = birth;
  r.Yangum = static_cast<int16_t>(calendar);
  r.Sex = static_cast<int16_t>(sex);
  r.Dosi = region;
  return validateRequest(r);
}

std::string dateOf(const Moment &m) {
  return formatMoment(m).substr(0, 10);
}

} // namespace

// The exact start counts the span to the term, three days a year, on from the birth; 대운수 N
// opens the year one is N in 세는나이 (birth year + N − 1). The two differ by up to two years:
// 김춘자's 4 years 3 months from October run into January of the fifth year, while 대운수 4 opens
// her fourth year.
TEST(LuckStart, DecadeStartYearsUnderBothRules) {
  const struct {
    const char *birth;
    int calendar, sex;
    int daeunNo;
    const char *exact; // the exact luck start
    int ageFirst, exactFirst;
  } cases[] = {
      // 1976 윤8월 15일 05:30 (양력 1976-10-08), a woman: 백로 is 31 days back, 대운수 10.
      {"197608150530", 2, 0, 10, "1986-11-19", 1985, 1986},
      // The same birth, a man: forward to 한로 later that day, 대운수 1, both in 1976.
      {"197608150530", 2, 1, 1, "1976-11-14", 1976, 1976},
      {"198010210700", 0, 0, 4, "1985-01-25", 1983, 1985},
      {"199001011200", 0, 1, 8, "1998-04-29", 1997, 1998},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.birth + std::string(c.sex ? " 남" : " 여"));
    const ValidRequest valid = requestOf("갑", c.birth, c.calendar, c.sex);
    const Tpalja chart = makePalja(valid);
    ASSERT_EQ(chart.DaeunNo(), c.daeunNo);
    EXPECT_EQ(dateOf(chart.luckStart().date), c.exact);
    EXPECT_EQ(dateOf(birthMomentOf(valid.request(), chart).luck.date), c.exact);
    for (const auto &[rule, first] :
         {std::pair{LuckStartRule::Age, c.ageFirst}, {LuckStartRule::Exact, c.exactFirst}}) {
      SCOPED_TRACE(luckStartRuleName(rule));
      for (int k = 0; k < 10; ++k) EXPECT_EQ(decadeStartYear(chart, k, rule), first + 10 * k);
      // The years listed under a decade begin with its start year; the ages are 세는나이.
      const YearLuck years = yearLuck(chart, 4, -1, rule);
      EXPECT_EQ(years.aSeunNo[0], first + 40);
      EXPECT_EQ(years.aSeunAge[0], first + 40 - chart.birthYear() + 1);
      EXPECT_EQ(monthLuck(chart, 4, 3, rule).calendarYear, first + 43);
      // The decade that holds a year is the one whose listed years hold it.
      EXPECT_EQ(currentLuckOf(chart, first - 1, rule).decade, -1);
      const CurrentLuck now = currentLuckOf(chart, first + 43, rule);
      EXPECT_EQ(now.decade, 4);
      EXPECT_EQ(now.year, 3);
      EXPECT_EQ(currentLuckOf(chart, first + 100, rule).decade, -1);
    }
  }
}

// The client of the report: her 壬辰 decade (대운수 50) lists its years from 2025 under the
// default and from 2026 on her exact start; 2025 is its first year, or the last of the one before.
TEST(LuckStart, TheLeapMonthClientsDecadeFollowsOneRule) {
  const Tpalja chart = makePalja(requestOf("을", "197608150530", 2, 0));
  ASSERT_EQ(chart.aDaeunNo()[4], 50);
  ASSERT_EQ(chart.Daeun()[4].StrGanji, "壬辰");
  EXPECT_EQ(selectLuck(chart, {4, -1}).years->aSeunNo[0], 2025);
  EXPECT_EQ(selectLuck(chart, {4, -1}, LuckStartRule::Exact).years->aSeunNo[0], 2026);
  const CurrentLuck age = currentLuckOf(chart, 2025);
  EXPECT_EQ(age.decade, 4);
  EXPECT_EQ(age.year, 0);
  const CurrentLuck exact = currentLuckOf(chart, 2025, LuckStartRule::Exact);
  EXPECT_EQ(exact.decade, 3);
  EXPECT_EQ(exact.year, 9);
  // The compact report is the same under the default: the year lines follow the decade's year.
  EXPECT_EQ(luckStartRuleOf("exact"), LuckStartRule::Exact);
  EXPECT_EQ(luckStartRuleOf("age"), LuckStartRule::Age);
  EXPECT_FALSE(luckStartRuleOf("Exact"));
}

// The JSON: each decade's start year by the rule asked for, the rule itself, today's decade and
// year, and for the months their twelve stage and relations as the years have them (the month's
// branch keeps the empty stage it always had).
TEST(LuckStart, TheJsonCarriesStartYearsAndTheMonthsReadings) {
  const ValidRequest valid = requestOf("을", "197608150530", 2, 0);
  const Tpalja chart = makePalja(valid);
  for (const auto &[rule, first] :
       {std::pair{LuckStartRule::Age, 1985}, {LuckStartRule::Exact, 1986}}) {
    ReadingOptions readings;
    readings.luckStart = rule;
    const auto j = nlohmann::json::parse(chartJson(valid.request(), chart, valid.sky(),
                                                   selectLuck(chart, {4, 0}, rule), nullptr, 30,
                                                   readings, 2025));
    EXPECT_EQ(j["readingOptions"]["luckStart"], luckStartRuleName(rule));
    for (int k = 0; k < 10; ++k) EXPECT_EQ(j["decades"][k]["startYear"], first + 10 * k);
    EXPECT_EQ(j["years"][0]["year"], first + 40);
    EXPECT_EQ(j["luckStart"]["date"], "1986-11-19"); // the exact moment, whatever the rule
    const CurrentLuck now = currentLuckOf(chart, 2025, rule);
    EXPECT_EQ(j["currentLuck"]["decade"], now.decade);
    EXPECT_EQ(j["currentLuck"]["year"], now.year);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(j["decades"][k].contains("current"), k == now.decade);
    ASSERT_EQ(j["months"].size(), 12u);
    const std::array<int, 4> natal = chart.pillarIndexes();
    const SelectedLuck chosen = selectLuck(chart, {4, 0}, rule); // outlives the months read below
    for (int i = 0; i < 12; ++i) {
      const auto &m = j["months"][i];
      const Tganji &p = chosen.months->walun[static_cast<size_t>(i)];
      EXPECT_EQ(m["branch"]["stage"], "");
      EXPECT_EQ(m["stage"], unsungLabel(chart.natal().dayStem().getUnsung(p.ji, chart.method())));
      EXPECT_FALSE(m["stage"].get<std::string>().empty());
      EXPECT_EQ(m["relations"].size(), relationsOf(natal, readings, ganjiIndexOf(p)).size);
    }
  }
  // Before the first decade and after the last nothing is current.
  const auto before = nlohmann::json::parse(
      chartJson(valid.request(), chart, valid.sky(), {}, nullptr, 30, {}, 1980));
  EXPECT_FALSE(before.contains("currentLuck"));
}

// The readable summary of a known chart: the name, the birth with its corrections and options,
// each pillar in words, the decades with start years and today's marked, the chosen decade's
// years, and the readings; plain text, the same lines whenever it is written.
TEST(LuckStart, TheSummaryOfAKnownChart) {
  const ValidRequest valid = requestOf("홍길동", "199001011200", 0, 1, 1);
  const Tpalja chart = makePalja(valid);
  const std::string s = chartSummary(valid.request(), chart, selectLuck(chart, {2, 9}), {}, 2026);
  for (const char *line : {
           "사주 명식 요약: 홍길동 (남성)\n",
           "양력 1990년 1월 1일 12시 00분에 태어났습니다 (음력 1989년 12월 5일).\n",
           "출생 지역은 서울(-2)입니다.\n",
           "  - 출생 지역 서울(-2) -2분\n",
           "  - 동경135 기준 적용 -30분\n",
           "일주와 시주는 1990-01-01 11:28을 기준으로 세웠습니다.\n",
           "적용한 선택: 야자시 적용안함, 십이운성 연해자평식, 시간 기준 표준시, 절입 기준 평균, "
           "음력 기준 월표, 대운 시작 대운수(세는나이).\n",
           "점수는 67점으로 신강입니다.\n",
           "구분 | 시주 | 일주 | 월주 | 연주\n",
           "천간 | 甲 | 丙 | 丙 | 己\n",
           "십이운성 | 제왕 | 장생 | 태 | 건록\n",
           "시주 甲午: 천간 甲(양목)은 편인, 지지 午(음화)는 겁재이고 십이운성은 제왕입니다. "
           "납음 사중금, 12신살 연살. 신살: 도화, 양인.\n",
           "일주 丙寅: 천간 丙(양화)는 일간(나 자신), 지지 寅(양목)은 편인이고 십이운성은 "
           "장생입니다.",
           "대운은 역행하며 대운수는 8입니다. 정확한 대운 시작 시각은 1998-04-29 06:00",
           "8 | 1997 | 乙亥 | 정인/편관 | 절\n",
           "28 | 2017 | 癸酉 | 정관/정재 | 사 | 지금\n",
           "2026 | 37세 | 丙午 | 비견/겁재 | 제왕 | 지금\n",
           "원국의 관계: 천간합 시·연 甲己→토, 반합 시·일 午寅→화, 충 시·월 午子, 형 일·연 寅巳, "
           "해 일·연 寅巳.\n",
           "세운 丙午(2026)의 관계: 형 시·운 午午, 반합 일·운 寅午→화, 충 월·운 子午.\n",
           "십신: 비겁 4, 식상 1, 재성 0, 관성 1, 인성 2.\n",
           // The chosen year's months, January's pillar the 丑 month that opens it.
           "[월운: 2026년]\n월 | 월운 | 십신(천간/지지) | 십이운성\n1월 | 己丑 | ",
       })
    EXPECT_NE(s.find(line), std::string::npos) << line << "\n---\n" << s;
  // No decade chosen: no years; under the exact rule the table's start years move.
  ReadingOptions exact;
  exact.luckStart = LuckStartRule::Exact;
  const std::string plain = chartSummary(valid.request(), chart, {}, exact, 2026);
  EXPECT_EQ(plain.find("[세운"), std::string::npos);
  EXPECT_NE(plain.find("8 | 1998 | 乙亥"), std::string::npos) << plain;
  EXPECT_NE(plain.find("대운 시작 정확한 시각"), std::string::npos);
  EXPECT_EQ(chartSummary(valid.request(), chart, {}, exact, 2026), plain);
}
