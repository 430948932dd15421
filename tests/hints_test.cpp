// 사령, 격국, the 용신 hints, 삼재 and the common stars against the published tables
// (docs/readings.md) and against charts worked by hand from them.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "calendar/gregorian.hpp"
#include "calendar/jeolgi.hpp"
#include "calendar/precise_sky.hpp"
#include "ganji/chart_json.hpp"
#include "ganji/hints.hpp"
#include "ganji/lookups.hpp"
#include "ganji/request.hpp"

using namespace daon;

namespace {

Stem S(std::string_view s) {
  return *stemOf(s);
}
Branch B(std::string_view b) {
  return *branchOf(b);
}
std::string str(Stem s) {
  return std::string(arrGan[static_cast<size_t>(idx(s))]);
}
std::string str(Branch b) {
  return std::string(arrJi[static_cast<size_t>(idx(b))]);
}
std::string stems(const Stem *list, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += str(list[i]);
  return out;
}

Tpalja chartOf(std::string_view digits, Sex sex = Sex::Male, const Sky &sky = meanSky()) {
  return Tpalja(BirthInput{parseBirth(digits), sex, YajaRule::NotApplied, StageMethod::Yeonhae, 0},
                sky);
}

const PreciseSky &precise() {
  static const PreciseSky sky;
  return sky;
}

} // namespace

// The 월률분야 table as the manuals print it: each month's stems in their order with their days,
// thirty in all, 여기 first.
TEST(Hints, MonthCommandTableIsThePublishedOne) {
  const struct {
    const char *month, *stems;
    int days[3];
  } table[] = {
      {"子", "壬癸", {10, 20, 0}},   {"丑", "癸辛己", {9, 3, 18}}, {"寅", "戊丙甲", {7, 7, 16}},
      {"卯", "甲乙", {10, 20, 0}},   {"辰", "乙癸戊", {9, 3, 18}}, {"巳", "戊庚丙", {7, 7, 16}},
      {"午", "丙己丁", {10, 9, 11}}, {"未", "丁乙己", {9, 3, 18}}, {"申", "戊壬庚", {7, 7, 16}},
      {"酉", "庚辛", {10, 20, 0}},   {"戌", "辛丁戊", {9, 3, 18}}, {"亥", "戊甲壬", {7, 7, 16}},
  };
  for (const auto &row : table) {
    const Branch m = B(row.month);
    const HiddenShares h = hiddenSharesOf(m);
    std::string names;
    int sum = 0;
    int64_t start = 0;
    for (int i = 0; i < h.count; ++i) {
      const HiddenShare &x = h.items[static_cast<size_t>(i)];
      names += str(x.stem);
      EXPECT_EQ(x.days, row.days[i]) << row.month << i;
      sum += x.days;
      // The stem rules from its first minute to the last minute before the next one's.
      EXPECT_EQ(saryeongAt(m, start * 1440).stem, x.stem) << row.month << i;
      start += x.days;
      EXPECT_EQ(saryeongAt(m, start * 1440 - 1).stem, x.stem) << row.month << i;
    }
    EXPECT_EQ(names, row.stems);
    EXPECT_EQ(sum, 30) << row.month;
    // A long month's last days and the term's own minute.
    EXPECT_EQ(saryeongAt(m, 31 * 1440).stem, h.items[static_cast<size_t>(h.count - 1)].stem);
    EXPECT_TRUE(saryeongAt(m, 31 * 1440).main);
    EXPECT_EQ(saryeongAt(m, -5).stem, h.items[0].stem);
  }
  EXPECT_EQ(saryeongPartName(saryeongAt(B("寅"), 7 * 1440)), "중기");
  EXPECT_EQ(saryeongPartName(saryeongAt(B("子"), 10 * 1440)), "정기");
  EXPECT_EQ(saryeongPartName(saryeongAt(B("午"), 0)), "여기");
}

// 격국 by hand: the day stem, the month branch, the stems that show (hour, month, year) and the
// 사령 stem, then the rules in their order.
TEST(Hints, StructureByTheRulesInOrder) {
  const struct {
    const char *day, *month, *shown, *commanding;
    const char *name, *rule;
    bool open;
    const char *other; // the other precedence's 격, or ""
    const char *why;
  } cases[] = {
      {"甲", "寅", "丙戊庚", "甲", "건록격", "월지가 일간의 건록", false, "",
       "寅 is 甲's 록: 건록격 before anything shows"},
      {"庚", "酉", "辛丁壬", "辛", "양인격", "월지가 일간의 양인", false, "",
       "酉 is 庚's 양인 (yang stem)"},
      {"辛", "酉", "庚丁壬", "辛", "건록격", "월지가 일간의 건록", false, "", "酉 is 辛's 록"},
      {"甲", "酉", "庚丙壬", "庚", "정관격", "子午卯酉 월은 본기", false, "",
       "酉 is a 왕지: its main stem 辛 against 甲 (metal on wood, other polarity) is 정관, 庚 "
       "showing aside"},
      {"乙", "寅", "丙壬癸", "甲", "상관격", "지장간 하나만 투출", false, "",
       "寅 holds 戊丙甲; 甲 is 乙's sibling (겁재) and names nothing; only 丙 shows: 乙 yin, 丙 "
       "yang fire = 상관"},
      {"丙", "申", "壬庚丁", "壬", "편관격", "사령한 지장간이 투출", true, "편재격",
       "申 holds 戊壬庚; 壬 commands and shows (편관); the main stem 庚 shows too, so the "
       "main-stem-first reading is 편재격"},
      {"丙", "申", "戊壬甲", "庚", "식신격", "여기와 중기가 함께 투출: 규칙으로 정해지지 않음",
       true, "편관격",
       "戊 (식신) and 壬 (편관) show, 庚 commands but does not show, the main stem does not: "
       "open between the two"},
      {"丁", "亥", "癸辛己", "戊", "정관격", "투출 없음: 본기", false, "",
       "nothing of 戊甲壬 shows: the main stem 壬 (yang water on yin fire) = 정관"},
      {"戊", "辰", "丙庚壬", "乙", "정관격", "투출 없음, 본기가 비겁: 사령", true, "월겁격",
       "the main stem 戊 is 戊 itself; nothing shows; 乙 commands (first 9 days): 정관; the "
       "main-stem-first reading has only the sibling left: 월겁격"},
      {"戊", "辰", "丙庚壬", "戊", "월겁격", "본기가 비겁이고 투출·사령으로 정할 것이 없음", false,
       "", "as above with 戊 commanding: nothing else decides"},
      {"辛", "丑", "己癸甲", "癸", "식신격", "사령한 지장간이 투출", true, "편인격",
       "丑 holds 癸辛己; 癸 commands and shows (식신); the main stem 己 shows too (편인)"},
      {"壬", "戌", "丁甲乙", "戊", "정재격", "지장간 하나만 투출", false, "",
       "戌 holds 辛丁戊; only 丁 shows: yin fire for yang water = 정재"},
  };
  for (const auto &c : cases) {
    const std::string shown = c.shown;
    const std::array<Stem, 3> up = {S(shown.substr(0, 3)), S(shown.substr(3, 3)),
                                    S(shown.substr(6, 3))};
    const Gyeokguk g = gyeokgukOf(S(c.day), B(c.month), up, S(c.commanding));
    EXPECT_EQ(gyeokName(g.choice.gyeok), c.name) << c.why;
    EXPECT_EQ(gyeokRuleText(g.choice.rule), c.rule) << c.why;
    EXPECT_EQ(g.open, c.open) << c.why;
    EXPECT_EQ(g.other ? std::string(gyeokName(g.other->gyeok)) : std::string(), c.other) << c.why;
  }
}

TEST(Hints, UsefulElementHints) {
  // 억부: 신강 (55 and over) drains and controls, 신약 (39 and under) supports, 중화 none.
  const struct {
    const char *day;
    int score;
    const char *stems, *reason;
  } eokbu[] = {
      {"甲", 62, "丙丁戊己庚辛", "점수 62 신강: 설기·극 (식상·재성·관성)"},
      {"甲", 30, "壬癸甲乙", "점수 30 신약: 생조 (인성·비겁)"},
      {"甲", 45, "", "점수 45 중화: 억부로 더하거나 덜 것이 뚜렷하지 않음"},
      {"丙", 39, "甲乙丙丁", "점수 39 신약: 생조 (인성·비겁)"},
      {"丙", 55, "戊己庚辛壬癸", "점수 55 신강: 설기·극 (식상·재성·관성)"},
      {"癸", 80, "甲乙丙丁戊己", "점수 80 극신강: 설기·극 (식상·재성·관성)"},
      {"庚", 5, "戊己庚辛", "점수 5 극신약: 생조 (인성·비겁)"},
  };
  for (const auto &c : eokbu) {
    const EokbuHint h = eokbuOf(S(c.day), c.score);
    EXPECT_EQ(stems(h.stems.data(), h.stemCount), c.stems) << c.day << c.score;
    EXPECT_EQ(eokbuReason(h), c.reason);
  }
  // 조후: cells of 『窮通寶鑑』's table, one from each day stem.
  const struct {
    const char *day, *month, *stems;
  } johu[] = {
      {"甲", "寅", "丙癸"},       {"乙", "子", "丙"},     {"丙", "子", "壬戊己"},
      {"丁", "午", "壬庚癸"},     {"戊", "午", "壬甲丙"}, {"己", "寅", "丙庚甲"},
      {"庚", "寅", "戊甲壬丙丁"}, {"辛", "亥", "壬丙"},   {"壬", "申", "戊丁"},
      {"癸", "巳", "辛"},
  };
  for (const auto &c : johu) {
    const JohuHint h = johuOf(S(c.day), B(c.month));
    EXPECT_EQ(stems(h.stems.data(), h.count), c.stems) << c.day << c.month;
  }
  // Every cell of the table holds one to five stems.
  for (int d = 0; d < 10; ++d)
    for (int m = 0; m < 12; ++m) {
      const JohuHint h = johuOf(static_cast<Stem>(d), static_cast<Branch>(m));
      EXPECT_GE(h.count, 1);
      EXPECT_LE(h.count, 5);
    }
}

TEST(Hints, SamjaeGroupsAndCommonStarTables) {
  // 삼재 by the year branch's group: 申子辰 寅卯辰, 寅午戌 申酉戌, 巳酉丑 亥子丑, 亥卯未 巳午未.
  const struct {
    const char *birth, *years;
  } groups[] = {{"申", "寅卯辰"}, {"子", "寅卯辰"}, {"辰", "寅卯辰"}, {"寅", "申酉戌"},
                {"午", "申酉戌"}, {"戌", "申酉戌"}, {"巳", "亥子丑"}, {"酉", "亥子丑"},
                {"丑", "亥子丑"}, {"亥", "巳午未"}, {"卯", "巳午未"}, {"未", "巳午未"}};
  for (const auto &c : groups) {
    const auto b = samjaeBranches(B(c.birth));
    EXPECT_EQ(str(b[0]) + str(b[1]) + str(b[2]), c.years) << c.birth;
    EXPECT_EQ(samjaeKindOf(B(c.birth), b[0]), SamjaeKind::Deul);
    EXPECT_EQ(samjaeKindOf(B(c.birth), b[1]), SamjaeKind::Nul);
    EXPECT_EQ(samjaeKindOf(B(c.birth), b[2]), SamjaeKind::Nal);
  }
  EXPECT_FALSE(samjaeKindOf(B("午"), B("子")));

  // The stars by day stem: 홍염, 학당, 금여 for each of the ten (a pillar of that stem over the
  // branch the table names is a hit at the day position).
  const char *hongyeom = "午午寅未辰辰戌酉子申";
  const char *hakdang = "亥午寅酉寅酉巳子申卯";
  const char *geumyeo = "辰巳未申未申戌亥丑寅";
  auto dayHas = [](int day, std::string_view branch, CommonStar star) {
    // A day pillar of stem `day` over `branch` when the polarity allows; else the hour pillar
    // holds the branch (with a stem of its polarity) and the day pillar is the stem over 子 or 丑.
    const Branch b = B(branch);
    const Stem s = static_cast<Stem>(day);
    const int dayPillar = ganjiIndex(s, static_cast<Branch>(day % 2));
    const int hour = ganjiIndex(static_cast<Stem>(idx(b) % 2), b);
    const CommonStarHits hits =
        commonStarsOf({hour, dayPillar, getGanjiNo("丙寅"), getGanjiNo("甲子")});
    for (const CommonStarHit &h : hits)
      if (h.star == star && h.at == Position::Hour) return true;
    return false;
  };
  for (int d = 0; d < 10; ++d) {
    const std::string_view h(hongyeom + 3 * d, 3), k(hakdang + 3 * d, 3), g(geumyeo + 3 * d, 3);
    EXPECT_TRUE(dayHas(d, h, CommonStar::Hongyeom)) << d;
    EXPECT_TRUE(dayHas(d, k, CommonStar::Hakdang)) << d;
    EXPECT_TRUE(dayHas(d, g, CommonStar::Geumyeo)) << d;
  }
}

// The stars of the other bases on chosen pillars (hour, day, month, year), worked by hand.
TEST(Hints, CommonStarsByTheirBases) {
  const struct {
    const char *pillars, *hits, *why;
  } cases[] = {
      {"辛亥壬戌丙寅甲子",
       "hour:현침* hour:천라 day:과숙 day:천라 day:백호 month:고신 year:홍염 year:현침*",
       "year 子 (亥子丑): 고신 寅, 과숙 戌; 戌 and 亥 both present: 천라 on each; 壬戌 is a 백호 "
       "pillar; 壬's 홍염 is 子; 辛 and 甲 hang a needle"},
      {"丁丑庚辰辛巳庚辰",
       "hour:과숙 hour:백호 day:지망 day:괴강 month:현침* month:학당 month:고신 month:지망 "
       "year:지망 "
       "year:괴강",
       "year 辰 (寅卯辰): 고신 巳, 과숙 丑, not on the year itself; 辰 and 巳: 지망; 庚辰 괴강 on "
       "any pillar, 丁丑 백호 likewise; 庚's 학당 (장생) is 巳"},
  };
  for (const auto &c : cases) {
    const std::string p = c.pillars;
    const std::array<int, 4> natal = {getGanjiNo(p.substr(0, 6)), getGanjiNo(p.substr(6, 6)),
                                      getGanjiNo(p.substr(12, 6)), getGanjiNo(p.substr(18, 6))};
    std::string hits;
    for (const CommonStarHit &h : commonStarsOf(natal)) {
      if (!hits.empty()) hits += ' ';
      hits += std::string(slotName(static_cast<int>(h.at))) + ":" +
              std::string(commonStarName(h.star)) + (h.onStem ? "*" : "");
    }
    EXPECT_EQ(hits, c.hits) << c.why;
  }
  EXPECT_EQ(commonStarBasisName(commonStarBasis(CommonStar::Gosin)), "연지");
  EXPECT_EQ(commonStarBasisName(commonStarBasis(CommonStar::Hongyeom)), "일간");
  EXPECT_EQ(commonStarBasisName(commonStarBasis(CommonStar::Cheonra)), "지지");
  EXPECT_EQ(commonStarBasisName(commonStarBasis(CommonStar::Baekho)), "기둥");
}

// Whole charts worked by hand from the pillars the chart reads (the pillars themselves are the
// calendar's, tested elsewhere).
TEST(Hints, HandWorkedCharts) {
  // 1990-01-01 12:00, man: the chart reads 甲午 (hour) 丙寅 (day) 丙子 (month) 己巳 (year). 子月
  // opened at 대설 on 1989-12-07; the birth is 24 days and some hours in: past 壬's 10 days, 癸
  // (정기) commands.
  // 격국: 子 is a 왕지, its main stem 癸 against 丙 (yin water on yang fire) = 정관격.
  // 조후: 丙 in 子月: 壬 戊 己. 삼재 for 巳 (巳酉丑): 亥子丑 years, 들 亥.
  // 신살: 홍염 of 丙 is 寅 (the day branch); 학당 of 丙 is 寅 too; 금여 of 丙 is 未 (none); 현침:
  // 甲 (hour stem) and 午 (hour branch); 고신/과숙 of 巳 (巳午未): 申 and 辰 (none).
  {
    const Tpalja c = chartOf("199001011200");
    ASSERT_EQ(c.paljaV(), "甲午丙寅丙子己巳");
    const Saryeong s = saryeongOf(c);
    EXPECT_EQ(s.month, Branch::Ja);
    EXPECT_EQ(s.stem, Stem::Gye);
    EXPECT_EQ(s.minutes / 1440, 24);
    const Gyeokguk g = gyeokgukOf(c);
    EXPECT_EQ(gyeokName(g.choice.gyeok), "정관격");
    EXPECT_EQ(g.choice.rule, GyeokRule::Wangji);
    std::string stars;
    for (const CommonStarHit &h : commonStarsOf(c))
      stars += std::string(slotName(static_cast<int>(h.at))) + ":" +
               std::string(commonStarName(h.star)) + (h.onStem ? "(stem) " : " ");
    EXPECT_EQ(stars, "hour:현침(stem) hour:현침 day:홍염 day:학당 ");
    const JohuHint j = johuOf(Stem::Byeong, s.month);
    EXPECT_EQ(stems(j.stems.data(), j.count), "壬戊己");
    const auto years = samjaeYearsOf(c, 2026);
    ASSERT_FALSE(years.empty());
    EXPECT_EQ(years[0].year, 1995); // 乙亥 → 들삼재
    EXPECT_EQ(years[0].kind, SamjaeKind::Deul);
    EXPECT_EQ(years[2].year, 1997);
    EXPECT_EQ(years[2].kind, SamjaeKind::Nal);
  }
}

// A star the chart's own boxes already hold is not listed again: 1990-02-26 12:00 has the day
// pillar 壬戌, a 백호 pillar, and the chart's stars give it 백호 on the day.
TEST(Hints, WhatTheStarBoxesShowIsNotRepeated) {
  const Tpalja c = chartOf("199002261200");
  ASSERT_EQ(c.paljaV(), "丙午壬戌戊寅庚午");
  ASSERT_TRUE(c.sinsalAt(Position::Day).contains("백호"));
  auto has = [](const CommonStarHits &hits, CommonStar star) {
    for (const CommonStarHit &h : hits)
      if (h.star == star) return true;
    return false;
  };
  EXPECT_TRUE(has(commonStarsOf(c.pillarIndexes()), CommonStar::Baekho));
  EXPECT_FALSE(has(commonStarsOf(c), CommonStar::Baekho));
  // The rest stays: 午 hangs a needle on the hour and on the year.
  EXPECT_EQ(commonStarsOf(c).count, 2);
}

// Each sky counts from its own term: near the seventh day of 寅月 the mean and the precise terms
// of 입춘 (minutes apart) put a birth on either side of 戊's last minute.
TEST(Hints, EachSkyCountsFromItsOwnTerm) {
  const Tpalja mean0 = chartOf("202402120000", Sex::Male, meanSky());
  const Tpalja precise0 = chartOf("202402120000", Sex::Male, precise());
  const int64_t meanTerm = civilMinuteNumber(mean0.birthTerms()[0].moment);
  const int64_t preciseTerm = civilMinuteNumber(precise0.birthTerms()[0].moment);
  ASSERT_GE(std::abs(meanTerm - preciseTerm), 4) << "the two skies' 입춘 of 2024 minutes apart";
  // Seven days after the earlier term plus half the gap, on the Korean clock of the instant (the
  // chart's own basis is 30 minutes on from the clock as entered under the mean sky).
  const int64_t between =
      std::min(meanTerm, preciseTerm) + 7 * 1440 + std::abs(meanTerm - preciseTerm) / 2;
  const Moment m = momentOfMinuteNumber(between);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d", m.year, m.month, m.day, m.hour,
                m.minute);
  const Tpalja a = chartOf(digits, Sex::Male, meanSky());
  const Tpalja b = chartOf(digits, Sex::Male, precise());
  const Saryeong sa = saryeongOf(a), sb = saryeongOf(b);
  // Each answer is its own sky's minutes against the table.
  EXPECT_EQ(sa, saryeongAt(Branch::In, civilMinuteNumber(a.birthTermsBasis()) - meanTerm));
  EXPECT_EQ(sb, saryeongAt(Branch::In, civilMinuteNumber(b.birthTermsBasis()) - preciseTerm));
  EXPECT_NE(sa.stem, sb.stem) << digits;
  EXPECT_EQ((meanTerm < preciseTerm ? sa : sb).stem, Stem::Byeong);
  EXPECT_EQ((meanTerm < preciseTerm ? sb : sa).stem, Stem::Mu);
}

// Under the mean sky the month turns on the 127.5° clock, half an hour after the term's Korean
// minute the birth's instant is counted on: a birth in that half hour is still in the month before,
// and its 사령 is that month's last stem, counted on from that month's own term.
TEST(Hints, TheMonthBeforeItsTermHasTurned) {
  const Tpalja before = chartOf("202402041705"); // mean 입춘 2024-02-04 17:00
  ASSERT_EQ(before.Mganji(), "乙丑");
  ASSERT_EQ(before.birthTerms()[0].index, 0); // the terms found around it open 寅月
  const Saryeong s = saryeongOf(before);
  EXPECT_EQ(s.month, Branch::Chuk);
  EXPECT_EQ(s.stem, Stem::Gi);
  EXPECT_TRUE(s.main);
  // 소한 to 입춘 of the mean model, plus the five minutes.
  EXPECT_EQ(s.minutes, jeolgiMinutes[24] - jeolgiMinutes[22] + 5);
  const Tpalja after = chartOf("202402041735");
  ASSERT_EQ(after.Mganji(), "丙寅");
  EXPECT_EQ(saryeongOf(after).stem, Stem::Mu);
  EXPECT_EQ(saryeongOf(after).minutes, 35);
}

TEST(Hints, JsonGainsTheReadings) {
  ChartRequest r;
  r.Name = "갑";
  r.Birth = "199001011200";
  r.Sex = 1;
  const ValidRequest valid = validateRequest(r);
  const Tpalja c = makePalja(valid);
  const auto j = nlohmann::json::parse(
      chartJson(valid.request(), c, valid.sky(), {}, nullptr, kDefaultUncertainty, {}, 2026));
  EXPECT_EQ(j["saryeong"]["stem"], "癸");
  EXPECT_EQ(j["saryeong"]["month"], "子");
  EXPECT_GE(j["saryeong"]["daysElapsed"].get<double>(), 24.0);
  EXPECT_LT(j["saryeong"]["daysElapsed"].get<double>(), 25.0);
  EXPECT_EQ(j["gyeokguk"]["name"], "정관격");
  EXPECT_EQ(j["gyeokguk"]["rule"], "子午卯酉 월은 본기");
  EXPECT_EQ(j["gyeokguk"]["open"], false);
  EXPECT_EQ(j["yongsin"]["eokbu"]["method"], "억부");
  EXPECT_EQ(j["yongsin"]["eokbu"]["score"], j["score"]);
  EXPECT_TRUE(j["yongsin"]["eokbu"]["reason"].get<std::string>().starts_with("점수 "));
  EXPECT_EQ(j["yongsin"]["johu"]["method"], "조후");
  EXPECT_EQ(j["yongsin"]["johu"]["stems"], nlohmann::json({"壬", "戊", "己"}));
  EXPECT_EQ(j["samjae"]["branches"], nlohmann::json({"亥", "子", "丑"}));
  // 2026 lies in a decade of 2020s: the 삼재 years 2031-2033 (亥子丑) are marked when that decade
  // holds them, and only years of the decade holding 2026 are.
  const CurrentLuck now = currentLuckOf(c, 2026);
  const int from = c.aDaeunNo()[static_cast<size_t>(now.decade)] + c.birthYear() - 1;
  for (const auto &y : j["samjae"]["years"]) {
    const int year = y["year"];
    EXPECT_EQ(y.value("current", false), year >= from && year <= from + 9) << year;
    EXPECT_TRUE(y["kind"] == "들삼재" || y["kind"] == "눌삼재" || y["kind"] == "날삼재");
  }
  ASSERT_EQ(j["sinsal"].size(), 4u);
  EXPECT_EQ(j["sinsal"][2]["name"], "홍염");
  EXPECT_EQ(j["sinsal"][2]["basis"], "일간");
  EXPECT_EQ(j["sinsal"][2]["position"], "day");
  EXPECT_EQ(j["sinsal"][2]["char"], "寅");
  // Nothing the pillars' own stars hold is listed again.
  for (const auto &x : j["sinsal"])
    for (const auto &s : j["natal"][x["position"].get<std::string>()]["stars"])
      EXPECT_NE(s, x["name"]);
}
