#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <type_traits>

#include "calendar/jeolgi.hpp"
#include "ganji/palja.hpp"

using namespace daon;

namespace {

const std::string kMetal = "\xEF\xA4\x8A";

// A real chart whose day pillar is `day`, born at noon in the given solar year (after March, so
// the pillar year is that year's).
std::unique_ptr<Tpalja> chartWithDay(std::string_view day, int32_t year,
                                     StageMethod method = StageMethod::Yeonhae) {
  for (int64_t n = civilDayNumber(year, 3, 1); n < civilDayNumber(year, 12, 31); ++n) {
    const Date d = civilDateFromDayNumber(n);
    if (arrGanji(getGanjiOfMoment(d.year, d.month, d.day, 12, 0).dayGanji) == day)
      return std::make_unique<Tpalja>(formatBirth({d.year, d.month, d.day, 12, 0}), Sex::Male,
                                      YajaRule::NotApplied, method, 0);
  }
  return nullptr;
}

// Replaces the natal pillars (hour, day, month, year) and empties the natal star lists, so that
// one pass can be run on a chosen set of stems and branches.
void setNatal(Tpalja &c, std::array<const char *, 4> pillars) {
  std::array<Tgan *, 4> stems = {&c.Hgan, &c.Dgan, &c.Mgan, &c.Ygan};
  std::array<Tji *, 4> branches = {&c.Hji, &c.Dji, &c.Mji, &c.Yji};
  for (int i = 0; i < 4; ++i) {
    const Tganji p(pillars[i]);
    *stems[i] = p.gan;
    *branches[i] = p.ji;
    c.ArrStrganji[i] = pillars[i];
    c.sinsal[i].clear();
  }
}

} // namespace

// The codes are types of their own: arguments in the wrong order, or bare numbers, do not compile.
static_assert(
    std::is_constructible_v<Tpalja, std::string_view, Sex, YajaRule, StageMethod, int16_t>);
static_assert(!std::is_constructible_v<Tpalja, std::string_view, int, int, int, int>);
static_assert(!std::is_constructible_v<Tpalja, std::string_view, YajaRule, Sex, StageMethod, int>);

TEST(Chart, ConstructionFields) {
  // 23:58 at Busan (+6) is 00:04 of the next day and year; the lunar date keeps the date as
  // entered with the shifted time.
  const Tpalja c("199912312358", Sex::Female, YajaRule::NotApplied, StageMethod::Yeonhae, 6);
  EXPECT_EQ(c.birthYear(), 2000);
  EXPECT_EQ(formatBirth(c.dSolarDate), "200001010004");
  EXPECT_EQ(c.sLunaDate, "199911240004");
  EXPECT_EQ(c.ArrStrganji.size(), 4u);
  std::string joined;
  for (const auto &p : c.ArrStrganji) joined += p;
  EXPECT_EQ(joined, c.paljaV);
  EXPECT_EQ(c.Dgan.sipsinV, "본원");
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(c.branchAt(i).sipsinV.empty());
    EXPECT_FALSE(c.stemAt(i).sipsinV.empty());
  }
  EXPECT_EQ(c.aSeunNo[0], 0);
  EXPECT_FALSE(c.Seun[0].has_value());
  EXPECT_FALSE(c.walun[0].has_value());

  // Lunar month 1 and day 5 are written with two digits.
  const Tpalja lunar("202402140930", Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae,
                     0); // lunar 2024-01-05
  EXPECT_EQ(lunar.sLunaDate, "202401050930");
}

TEST(Chart, LateRatHourLooksAtTheCorrectedMoment) {
  // 1984-05-16 00:10 is corrected by -30 to 1984-05-15 23:40: a 23-hour birth.
  const Tpalja with("198405160010", Sex::Male, YajaRule::Applied, StageMethod::Yeonhae, 0);
  const Tpalja without("198405160010", Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae, 0);
  const auto plain = getGanjiOfMoment(1984, 5, 15, 12, 0);
  EXPECT_EQ(with.ArrStrganji[1], arrGanji(plain.dayGanji));
  EXPECT_EQ(without.ArrStrganji[1], arrGanji((plain.dayGanji + 1) % 60));
  EXPECT_EQ(with.ArrStrganji[0], without.ArrStrganji[0]);
  EXPECT_EQ(with.ArrStrganji[0].substr(3), "子");
}

TEST(Chart, StrengthScore) {
  auto c = chartWithDay("甲子", 1990);
  ASSERT_TRUE(c);
  struct Case {
    const char *day, *month, *hour;
    std::array<const char *, 7> labels; // Hgan Mgan Ygan Hji Dji Mji Yji
    int score;
  };
  const char *S = "비견", *N = "상관";
  const Case cases[] = {
      {"甲", "寅", "寅", {S, S, S, S, S, S, S}, 100},
      {"甲", "寅", "寅", {N, N, N, N, N, N, N}, 0},
      {"甲", "寅", "寅", {N, N, N, N, N, S, N}, 25},
      {"甲", "寅", "寅", {N, N, N, N, S, S, N}, 45},
      {"甲", "寅", "寅", {N, S, N, N, S, S, N}, 57},
      {"甲", "丑", "寅", {N, N, N, N, N, "정재", N}, 0},
      {"甲", "丑", "寅", {N, N, N, N, N, "정관", N}, 13},
      {"甲", "未", "寅", {N, N, N, N, N, "편인", N}, 13},
      {"甲", "子", "丑", {N, N, N, "겁재", N, N, N}, 8},
      {"壬", "子", "丑", {N, N, N, "정관", N, N, N}, 8},  // 水 day stem: 8 without support
      {"丙", "未", "寅", {N, N, N, N, N, "상관", N}, 13}, // 火 day stem, month 未
      {"丙", "未", "未", {N, N, N, "상관", N, "상관", N}, 21},
      {"丙", "午", "未", {N, N, N, "상관", N, N, N}, 8},
  };
  for (const auto &k : cases) {
    c->Dgan = Tgan(k.day);
    c->Mji = Tji(k.month);
    c->Hji = Tji(k.hour);
    Tgan *objs[7] = {&c->Hgan, &c->Mgan, &c->Ygan, &c->Hji, &c->Dji, &c->Mji, &c->Yji};
    for (int i = 0; i < 7; ++i) objs[i]->sipsinV = k.labels[i];
    c->Dgan.sipsinV = "본원";
    c->Dgan.jumsu = 5;
    c->calcJumsu();
    EXPECT_EQ(c->TJumsu, k.score) << k.day << k.month << k.hour;
    EXPECT_EQ(c->Dgan.jumsu, 0);
    EXPECT_EQ(c->GangYak, Tpalja::verdictOf(k.score));
  }
  struct Bound {
    int score;
    const char *verdict;
  };
  for (const Bound b : {Bound{0, "극신약"}, Bound{10, "극신약"}, Bound{11, "신약"},
                        Bound{39, "신약"}, Bound{40, "중화"}, Bound{54, "중화"}, Bound{55, "신강"},
                        Bound{74, "신강"}, Bound{75, "극신강"}, Bound{100, "극신강"}})
    EXPECT_EQ(Tpalja::verdictOf(b.score), b.verdict) << b.score;
}

TEST(Luck, StartAgeFromDayCount) {
  struct Case {
    int days, age;
  };
  for (const Case c :
       {Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 1}, Case{5, 2}, Case{6, 2},
        Case{7, 2}, Case{8, 3}, Case{29, 10}, Case{30, 10}, Case{31, 10}, Case{32, 11}}) {
    const Date d = civilDateFromDayNumber(civilDayNumber(2000, 1, 1) + c.days);
    EXPECT_EQ(Tpalja::calcDaeunNo(d.year, d.month, d.day, 2000, 1, 1), c.age) << c.days;
    EXPECT_EQ(Tpalja::calcDaeunNo(2000, 1, 1, d.year, d.month, d.day), c.age) << c.days;
  }
}

TEST(Luck, DecadesYearsAndMonths) {
  // 1990-03-10 lies in the 己卯 month of 庚午; find charts in a 丙寅 month (1986-02/03).
  const Tpalja forward("198602200900", Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae,
                       0); // 丙寅 year (yang), male: forward
  const Tpalja backward("198602200900", Sex::Female, YajaRule::NotApplied, StageMethod::Yeonhae,
                        0); // female: backward
  ASSERT_EQ(forward.Mganji, "庚寅");
  EXPECT_EQ(forward.direction, 1);
  EXPECT_EQ(backward.direction, 0);
  EXPECT_EQ(forward.Daeun[0]->StrGanji, "辛卯");
  EXPECT_EQ(backward.Daeun[0]->StrGanji, "己丑");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(forward.aDaeunNo[i], forward.DaeunNo + 10 * i);

  // Month pillar 丙寅 (index 2): backward decades wrap from 甲子 to 癸亥.
  auto c = std::make_unique<Tpalja>("198802201200", Sex::Female, YajaRule::NotApplied,
                                    StageMethod::Yeonhae, 0); // 戊辰 year, 甲寅 month
  c->Mganji = "丙寅";
  c->direction = 0;
  c->setDaeun();
  EXPECT_EQ(c->Daeun[0]->StrGanji, "乙丑");
  EXPECT_EQ(c->Daeun[1]->StrGanji, "甲子");
  EXPECT_EQ(c->Daeun[2]->StrGanji, "癸亥");
  c->direction = 1;
  c->setDaeun();
  EXPECT_EQ(c->Daeun[0]->StrGanji, "丁卯");
  EXPECT_EQ(c->Daeun[2]->StrGanji, "己巳");

  Tpalja y("199006151200", Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae, 0);
  y.setSeun(5);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(y.aSeunNo[i], 1994 + i);
    EXPECT_EQ(y.aSeunAge[i], 5 + i);
  }
  EXPECT_EQ(y.Seun[0]->StrGanji, "甲戌");
  y.setSeun(15); // replaces the whole list
  EXPECT_EQ(y.aSeunNo[0], 2004);
  EXPECT_EQ(y.Seun[0]->StrGanji, "甲申");
  EXPECT_EQ(y.Seun[9]->StrGanji, "癸巳");

  y.setWalun(2024);
  const char *months[12] = {"乙丑", "丙寅", "丁卯", "戊辰", "己巳", "庚午",
                            "辛未", "壬申", "癸酉", "甲戌", "乙亥", "丙子"};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(y.walun[i]->StrGanji, months[i]);
    EXPECT_TRUE(y.walun[i]->ji.unsungV.empty());
    EXPECT_FALSE(y.walun[i]->gan.sipsinV.empty());
  }
}

TEST(Luck, DirectionalLabelOfALuckBranch) {
  // Natal 卯 without 寅; a year 辰 keeps "4木" only under a decade whose branch is 寅.
  auto c = chartWithDay("甲子", 1990);
  ASSERT_TRUE(c);
  setNatal(*c, {"丁卯", "甲子", "丙午", "庚午"});
  c->Daeun[2].emplace("甲寅");
  c->Daeun[3].emplace("乙酉");
  for (int decade : {2, 3, -1}) {
    Tji year("辰");
    year.Hap = {"4木"};
    c->DelBanDea(year, static_cast<int16_t>(decade));
    EXPECT_EQ(year.Hap.contains("4木"), decade == 2) << decade;
  }
  // A decade 辰 with natal 寅 and 卯 keeps it.
  setNatal(*c, {"丙寅", "甲子", "丁卯", "庚午"});
  Tji decade("辰");
  decade.Hap = {"4木"};
  c->DelBanDea(decade, -1);
  EXPECT_EQ(decade.Hap, LabelList{"4木"});
}

TEST(Chart, NatalDirectionalLabelsNeedTheWholeGroup) {
  auto c = chartWithDay("甲子", 1990);
  ASSERT_TRUE(c);
  for (bool complete : {false, true}) {
    setNatal(*c, {"丙寅", "甲子", complete ? "戊辰" : "戊午", "丁卯"});
    for (Tji *b : {&c->Hji, &c->Dji, &c->Mji, &c->Yji}) b->Hap.clear();
    for (Tgan *s : {&c->Hgan, &c->Dgan, &c->Mgan, &c->Ygan}) s->Hap.clear();
    c->procWonguk();
    EXPECT_EQ(c->Hji.Hap.contains("4木"), complete);
    EXPECT_EQ(c->Yji.Hap.contains("4木"), complete);
  }
}

TEST(Stars, EmptyBranches) {
  auto a = chartWithDay("甲子", 1986); // 丙寅 year: both groups 0 (戌 亥)
  ASSERT_TRUE(a);
  setNatal(*a, {"甲戌", "甲子", "乙亥", "甲戌"});
  a->procSinsal1();
  for (int i : {0, 2, 3}) EXPECT_TRUE(a->sinsal[i].contains("공망")) << i;
  EXPECT_FALSE(a->sinsal[1].contains("공망"));

  auto b = chartWithDay("甲戌", 1984); // day group 1 (申 酉), 甲子 year group 0 (戌 亥)
  ASSERT_TRUE(b);
  setNatal(*b, {"甲子", "甲戌", "壬申", "甲子"});
  b->procSinsal1();
  EXPECT_TRUE(b->sinsal[2].contains("공망"));
  EXPECT_TRUE(b->sinsal[1].contains("공망")); // 戌 against the year's group
  setNatal(*b, {"甲子", "甲戌", "甲戌", "甲子"});
  b->procSinsal1();
  EXPECT_FALSE(b->sinsal[2].contains("공망"));
}

TEST(Stars, DayStemStars) {
  auto c = chartWithDay("甲子", 1990);
  ASSERT_TRUE(c);
  for (const char *yin : {"乙", "丁", "己", "辛", "癸"})
    for (int b = 0; b < 12; ++b) {
      const std::string day = std::string(yin) + std::string(arrJi[b]);
      setNatal(*c, {"甲子", "甲子", "甲子", "甲子"});
      c->Dgan = Tgan(yin);
      c->Hji = Tji(arrJi[b]);
      c->procSinsal1();
      EXPECT_FALSE(c->sinsal[0].contains("양인")) << day;
    }
  auto m0 = chartWithDay("戊辰", 1990, StageMethod::Yeonhae); // group 0: 戌 亥 are empty
  auto m1 = chartWithDay("戊辰", 1990, StageMethod::Myeongri);
  ASSERT_TRUE(m0 && m1);
  struct Case {
    Tpalja *chart;
    const char *branch;
    LabelList expected;
  };
  for (const Case &k : {Case{m0.get(), "申", {"암록", "문창"}}, Case{m0.get(), "午", {"양인"}},
                        Case{m1.get(), "寅", {"암록", "문창"}}, Case{m1.get(), "子", {"양인"}},
                        Case{m1.get(), "申", {}}}) {
    setNatal(*k.chart, {"甲子", "戊辰", "甲子", "甲子"});
    k.chart->Hji = Tji(k.branch);
    k.chart->procSinsal1();
    EXPECT_EQ(k.chart->sinsal[0], k.expected) << k.branch;
  }
  for (auto *chart : {m0.get(), m1.get()}) {
    setNatal(*chart, {"甲申", "丙子", "甲子", "甲子"});
    chart->procSinsal1();
    EXPECT_EQ(chart->sinsal[0], (LabelList{"암록", "문창"}));
  }
}

TEST(Stars, MonthAndHarmonyStars) {
  auto c = chartWithDay("甲子", 1990);
  ASSERT_TRUE(c);
  setNatal(*c, {"壬巳", "丙亥", "甲子", "甲子"}); // only the characters matter here
  c->procSinsal2();
  EXPECT_EQ(c->sinsal[0], (LabelList{"월덕", "천덕"}));
  EXPECT_EQ(c->sinsal[1], (LabelList{"월공", "천의"}));

  setNatal(*c, {"乙卯", "甲寅", "丙午", "甲辰"});
  c->procSinsal3();
  EXPECT_EQ(c->sinsal[0], LabelList{"도화"}); // 寅 and 午 both present: once
  EXPECT_EQ(c->sinsal[1], LabelList{"역마"}); // 辰 present
  setNatal(*c, {"乙卯", "甲寅", "丙午", "甲戌"});
  c->procSinsal3();
  EXPECT_TRUE(c->sinsal[1].empty());
  // Two 辰 branches and no 申 or 子: 화개 on both.
  setNatal(*c, {"甲辰", "甲寅", "丙辰", "甲午"});
  c->procSinsal3();
  EXPECT_EQ(c->sinsal[0], LabelList{"화개"});
  EXPECT_EQ(c->sinsal[2], LabelList{"화개"});
}

TEST(Stars, PillarAndPairStars) {
  auto c = chartWithDay("甲子", 1990);
  ASSERT_TRUE(c);
  setNatal(*c, {"甲子", "庚辰", "甲子", "壬辰"});
  c->procSinsal4();
  EXPECT_TRUE(c->sinsal[1].contains("괴강"));
  EXPECT_TRUE(c->sinsal[3].contains("괴강"));
  setNatal(*c, {"甲子", "甲子", "甲子", "庚辰"});
  c->procSinsal4();
  EXPECT_TRUE(c->sinsal[3].empty());

  setNatal(*c, {"甲子", "乙酉", "丙子", "丙子"});
  c->procSinsal5();
  EXPECT_EQ(c->sinsal[0], LabelList{"귀문"});
  EXPECT_EQ(c->sinsal[2], LabelList{"귀문"});
  setNatal(*c, {"甲午", "乙酉", "丙午", "丙子"});
  c->procSinsal5();
  EXPECT_TRUE(c->sinsal[0].empty() && c->sinsal[2].empty() && c->sinsal[3].empty());
}

TEST(Stars, LuckPillarStarsAndPunishment) {
  // Day pillar 庚辰 is 괴강: a decade 戊戌 gets "괴강" after its sorted labels.
  auto c = chartWithDay("庚辰", 1990);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->sinsal[1].contains("괴강"));
  Tganji decade("戊戌");
  c->procUnSinsal(decade);
  ASSERT_FALSE(decade.sinsal.empty());
  EXPECT_EQ(decade.sinsal.back(), "괴강");
  LabelList sorted(decade.sinsal.begin(), decade.sinsal.end() - 1);
  LabelList resorted = sorted;
  resorted.sort();
  EXPECT_EQ(sorted, resorted);

  EXPECT_TRUE(Tpalja::chkHyung("寅子巳申"));
  EXPECT_TRUE(Tpalja::chkHyung("未丑戌"));
  EXPECT_FALSE(Tpalja::chkHyung("寅巳丑戌"));
  setNatal(*c, {"甲寅", "庚辰", "丁巳", "甲午"});
  c->Daeun[4].emplace("壬申");
  c->Daeun[5].emplace("癸酉");
  Tganji year("甲子");
  c->procHyung(year, 4);
  EXPECT_EQ(year.sinsal, LabelList{"삼형"});
  Tganji other("丙申");
  c->procHyung(other, 5);
  EXPECT_EQ(other.sinsal, LabelList{"삼형"});
  Tganji none("甲子");
  c->procHyung(none, 5);
  EXPECT_TRUE(none.sinsal.empty());
}

TEST(Report, LinesAndRepeats) {
  Tpalja c("199001011200", Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae, 0);
  c.FillAlltext();
  EXPECT_EQ(c.Alltext.size(), 27u);
  const TextList first = c.Alltext;
  c.FillAlltext();
  EXPECT_EQ(c.Alltext, first);
  c.selectDaeun(0);
  c.FillAlltext();
  EXPECT_EQ(c.Alltext.size(), 38u);
  EXPECT_EQ(c.Alltext[27], "세운");
  // A year never chosen has empty relations and stars: the line ends with a comma.
  EXPECT_EQ(c.Alltext[28].back(), ',');
  // Re-selecting a decade gives the same lists, never doubled.
  const RelationList hap = c.Daeun[0]->ji.Hap;
  const LabelList stars = c.Daeun[0]->sinsal;
  c.selectDaeun(0);
  EXPECT_EQ(c.Daeun[0]->ji.Hap, hap);
  EXPECT_EQ(c.Daeun[0]->sinsal, stars);

  Tpalja w("199001011200", Sex::Female, YajaRule::NotApplied, StageMethod::Myeongri, 0);
  w.FillAlltext();
  EXPECT_EQ(w.Alltext[1], "여성,명리정종식, 야자시 미적용");
}
