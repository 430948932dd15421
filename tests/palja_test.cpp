#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <type_traits>

#include "calendar/jeolgi.hpp"
#include "calendar/precise_sky.hpp"
#include "ganji/birthmoment.hpp"
#include "ganji/boundaries.hpp"
#include "ganji/palja.hpp"
#include "ganji/readings.hpp"
#include "ganji/report.hpp"

using namespace daon;

namespace {

// A chart of a 12-digit solar birth on the plain Korean path, built as the request's validation
// hands it over: a typed birth.
Tpalja chartOf(std::string_view digits, Sex sex, YajaRule yaja, StageMethod method,
               int16_t regionMinutes) {
  return Tpalja(BirthInput{parseBirth(digits), sex, yaja, method, regionMinutes});
}

// The natal reading of four chosen pillars, hour first.
NatalReading natalOf(std::array<const char *, 4> pillars,
                     StageMethod method = StageMethod::Yeonhae) {
  std::array<int, 4> n{};
  for (int i = 0; i < 4; ++i) {
    n[i] = getGanjiNo(pillars[i]);
    EXPECT_GE(n[i], 0) << pillars[i];
  }
  return readNatal(n, method);
}

// The labels of `stars` that are among `wanted`, in order.
LabelList only(const LabelList &stars, std::initializer_list<std::string_view> wanted) {
  LabelList out;
  for (auto s : stars)
    if (std::find(wanted.begin(), wanted.end(), s) != wanted.end()) out.push_back(s);
  return out;
}

// A real chart whose day pillar is `day`, born at noon in the given solar year (after March, so
// the pillar year is that year's).
std::unique_ptr<Tpalja> chartWithDay(std::string_view day, int32_t year,
                                     StageMethod method = StageMethod::Yeonhae) {
  for (int64_t n = civilDayNumber(year, 3, 1); n < civilDayNumber(year, 12, 31); ++n) {
    const Date d = civilDateFromDayNumber(n);
    if (arrGanji(getGanjiOfMoment(d.year, d.month, d.day, 12, 0).dayGanji) == day)
      return std::make_unique<Tpalja>(
          BirthInput{{d.year, d.month, d.day, 12, 0}, Sex::Male, YajaRule::NotApplied, method, 0});
  }
  return nullptr;
}

} // namespace

// A chart is built from a typed birth only, never from its text; the codes are types of their own,
// so a birth with them in the wrong order or as bare numbers does not compile.
static_assert(std::is_constructible_v<Tpalja, BirthInput>);
static_assert(std::is_constructible_v<Tpalja, BirthInput, const Sky &>);
static_assert(!std::is_constructible_v<Tpalja, std::string_view>);
static_assert(!std::is_constructible_v<Tpalja, std::string_view, Sex, YajaRule, StageMethod, int>);
static_assert(!std::is_constructible_v<BirthInput, Moment, int, int, int, int>);
static_assert(!std::is_constructible_v<BirthInput, Moment, YajaRule, Sex, StageMethod, int>);

TEST(Chart, ConstructionFields) {
  // 23:58 at Busan (+6) is 00:04 of the next day and year; the lunar date keeps the date as
  // entered with the shifted time.
  const Tpalja c =
      chartOf("199912312358", Sex::Female, YajaRule::NotApplied, StageMethod::Yeonhae, 6);
  EXPECT_EQ(c.birthYear(), 2000);
  EXPECT_EQ(formatBirth(c.dSolarDate()), "200001010004");
  EXPECT_EQ(c.sLunaDate(), "199911240004");
  EXPECT_EQ(c.paljaV(), c.ArrStrganji(0) + c.ArrStrganji(1) + c.ArrStrganji(2) + c.ArrStrganji(3));
  EXPECT_EQ(c.stemAt(1).sipsinV, "본원");
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(c.branchAt(i).sipsinV.empty());
    EXPECT_FALSE(c.stemAt(i).sipsinV.empty());
  }
  // No decade chosen: no years and no months.
  const SelectedLuck none = selectLuck(c, {});
  EXPECT_FALSE(none.years || none.months);
  EXPECT_FALSE(selectLuck(c, {-1, 3}).years);
  EXPECT_THROW(selectLuck(c, {10, -1}), std::out_of_range);
  EXPECT_THROW(selectLuck(c, {0, 10}), std::out_of_range);

  // Lunar month 1 and day 5 are written with two digits.
  const Tpalja lunar =
      chartOf("202402140930", Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae,
              0); // lunar 2024-01-05
  EXPECT_EQ(lunar.sLunaDate(), "202401050930");
}

TEST(Chart, LateRatHourLooksAtTheCorrectedMoment) {
  // 1984-05-16 00:10 is corrected by -30 to 1984-05-15 23:40: a 23-hour birth.
  const Tpalja with =
      chartOf("198405160010", Sex::Male, YajaRule::Applied, StageMethod::Yeonhae, 0);
  const Tpalja without =
      chartOf("198405160010", Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae, 0);
  const auto plain = getGanjiOfMoment(1984, 5, 15, 12, 0);
  EXPECT_EQ(with.ArrStrganji(1), arrGanji(plain.dayGanji));
  EXPECT_EQ(without.ArrStrganji(1), arrGanji((plain.dayGanji + 1) % 60));
  EXPECT_EQ(with.ArrStrganji(0), without.ArrStrganji(0));
  EXPECT_EQ(with.ArrStrganji(0).substr(3), "子");
}

TEST(Chart, StrengthScore) {
  struct Case {
    const char *day, *month, *hour;
    std::array<std::string_view, 7> labels; // Hgan Mgan Ygan Hji Dji Mji Yji
    int score;
  };
  const std::string_view S = "비견", N = "상관";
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
    const auto points = strengthPoints(Tgan(k.day), Tji(k.month), Tji(k.hour), k.labels);
    int sum = 0;
    for (int p : points) sum += p;
    EXPECT_EQ(sum, k.score) << k.day << k.month << k.hour;
  }
  // The chart's score is the sum of its pillars' points; the day stem has none.
  const Tpalja c =
      chartOf("199005171420", Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae, 0);
  int sum = 0;
  for (int i = 0; i < 4; ++i) sum += c.stemAt(i).jumsu + c.branchAt(i).jumsu;
  EXPECT_EQ(c.stemAt(1).jumsu, 0);
  EXPECT_EQ(c.TJumsu(), sum);
  EXPECT_EQ(c.GangYak(), verdictOf(sum));
  struct Bound {
    int score;
    const char *verdict;
  };
  for (const Bound b : {Bound{0, "극신약"}, Bound{10, "극신약"}, Bound{11, "신약"},
                        Bound{39, "신약"}, Bound{40, "중화"}, Bound{54, "중화"}, Bound{55, "신강"},
                        Bound{74, "신강"}, Bound{75, "극신강"}, Bound{100, "극신강"}})
    EXPECT_EQ(verdictOf(b.score), b.verdict) << b.score;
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
  const Tpalja forward =
      chartOf("198602200900", Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae,
              0); // 丙寅 year (yang), male: forward
  const Tpalja backward =
      chartOf("198602200900", Sex::Female, YajaRule::NotApplied, StageMethod::Yeonhae,
              0); // female: backward
  ASSERT_EQ(forward.Mganji(), "庚寅");
  EXPECT_EQ(forward.direction(), 1);
  EXPECT_EQ(backward.direction(), 0);
  EXPECT_EQ(forward.Daeun()[0].StrGanji, "辛卯");
  EXPECT_EQ(backward.Daeun()[0].StrGanji, "己丑");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(forward.aDaeunNo()[i], forward.DaeunNo() + 10 * i);

  // Month pillar 丙寅 (1984, a 甲子 year): backward decades wrap from 甲子 to 癸亥.
  const Tpalja wrapBack =
      chartOf("198402201200", Sex::Female, YajaRule::NotApplied, StageMethod::Yeonhae, 0);
  const Tpalja wrapFwd =
      chartOf("198402201200", Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae, 0);
  ASSERT_EQ(wrapBack.Mganji(), "丙寅");
  EXPECT_EQ(wrapBack.Daeun()[0].StrGanji, "乙丑");
  EXPECT_EQ(wrapBack.Daeun()[1].StrGanji, "甲子");
  EXPECT_EQ(wrapBack.Daeun()[2].StrGanji, "癸亥");
  EXPECT_EQ(wrapFwd.Daeun()[0].StrGanji, "丁卯");
  EXPECT_EQ(wrapFwd.Daeun()[2].StrGanji, "己巳");

  // The years of a decade: calendar years from its start age, pillars by the year (1984 甲子).
  const Tpalja y =
      chartOf("199006151200", Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae, 0);
  for (int d : {0, 1, 9}) {
    const YearLuck years = yearLuck(y, d);
    for (int i = 0; i < 10; ++i) {
      const int32_t year = y.aDaeunNo()[d] + 1990 - 1 + i;
      EXPECT_EQ(years.aSeunNo[i], year);
      EXPECT_EQ(years.aSeunAge[i], y.aDaeunNo()[d] + i);
      EXPECT_EQ(years.Seun[i].StrGanji, arrGanji((year - 1984 + 600) % 60)) << year;
      EXPECT_FALSE(years.Seun[i].ji.unsungV.empty());
    }
  }

  // The months of 2024, reached through the decade and year that hold it.
  const int d = (2024 - 1989 - y.DaeunNo()) / 10;
  const int k = 2024 - 1989 - y.aDaeunNo()[d];
  const MonthLuck m = monthLuck(y, d, k);
  EXPECT_EQ(m.calendarYear, 2024);
  const char *months[12] = {"乙丑", "丙寅", "丁卯", "戊辰", "己巳", "庚午",
                            "辛未", "壬申", "癸酉", "甲戌", "乙亥", "丙子"};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(m.walun[i].StrGanji, months[i]);
    EXPECT_TRUE(m.walun[i].ji.unsungV.empty());
    EXPECT_FALSE(m.walun[i].gan.sipsinV.empty());
  }
}

TEST(Luck, DirectionalLabelOfALuckBranch) {
  // Natal 卯 without 寅; a year 辰 keeps "4木" only under a decade whose branch is 寅.
  const NatalReading n = natalOf({"丁卯", "甲子", "丙午", "庚午"});
  const Tganji tiger(arrGanji(getGanjiNo("甲寅"))), rooster(arrGanji(getGanjiNo("乙酉")));
  EXPECT_TRUE(
      readLuckPillar(n, getGanjiNo("甲辰"), LuckDepth::Full, &tiger).ji.Hap.contains("4木"));
  EXPECT_FALSE(
      readLuckPillar(n, getGanjiNo("甲辰"), LuckDepth::Full, &rooster).ji.Hap.contains("4木"));
  EXPECT_FALSE(
      readLuckPillar(n, getGanjiNo("甲辰"), LuckDepth::Full, nullptr).ji.Hap.contains("4木"));
  // A decade 辰 with natal 寅 and 卯 keeps it.
  const NatalReading both = natalOf({"丙寅", "甲子", "丁卯", "庚午"});
  EXPECT_TRUE(
      readLuckPillar(both, getGanjiNo("戊辰"), LuckDepth::Full, nullptr).ji.Hap.contains("4木"));
  // Less than a full reading has no relations and no stars.
  const Tganji plain = readLuckPillar(both, getGanjiNo("戊辰"), LuckDepth::Stage, nullptr);
  EXPECT_TRUE(plain.ji.Hap.empty() && plain.sinsal.empty());
  EXPECT_FALSE(plain.ji.unsungV.empty());
  EXPECT_TRUE(readLuckPillar(both, 4, LuckDepth::TenGods, nullptr).ji.unsungV.empty());
}

TEST(Chart, NatalDirectionalLabelsNeedTheWholeGroup) {
  for (bool complete : {false, true}) {
    const NatalReading n = natalOf({"丙寅", "甲子", complete ? "戊辰" : "戊午", "丁卯"});
    EXPECT_EQ(n.pillars[0].ji.Hap.contains("4木"), complete);
    EXPECT_EQ(n.pillars[3].ji.Hap.contains("4木"), complete);
  }
}

TEST(Stars, EmptyBranches) {
  // Day 甲子: group 0 (戌 亥 empty); year 甲戌: group 1 (申 酉), which the day pillar goes by.
  const NatalReading a = natalOf({"甲戌", "甲子", "乙亥", "甲戌"});
  for (int i : {0, 2, 3}) EXPECT_TRUE(a.pillars[i].sinsal.contains("공망")) << i;
  EXPECT_FALSE(a.pillars[1].sinsal.contains("공망"));

  // Day 甲戌: group 1 (申 酉); year 甲子: group 0 (戌 亥).
  const NatalReading b = natalOf({"甲子", "甲戌", "壬申", "甲子"});
  EXPECT_TRUE(b.pillars[2].sinsal.contains("공망"));
  EXPECT_TRUE(b.pillars[1].sinsal.contains("공망")); // 戌 against the year's group
  EXPECT_FALSE(natalOf({"甲子", "甲戌", "甲戌", "甲子"}).pillars[2].sinsal.contains("공망"));
}

TEST(Stars, DayStemStars) {
  // A yin day stem has no 양인 anywhere.
  for (const char *day : {"乙丑", "丁丑", "己丑", "辛丑", "癸丑"})
    for (int b = 0; b < 12; ++b) {
      const std::string hour = std::string(arrGan[b % 2]) + std::string(arrJi[b]);
      const NatalReading n = natalOf({hour.c_str(), day, "甲子", "甲子"});
      EXPECT_FALSE(n.pillars[0].sinsal.contains("양인")) << day << hour;
    }
  // 戊: the two methods differ.
  struct Case {
    StageMethod method;
    const char *hour;
    LabelList expected; // among 암록 문창 양인
  };
  for (const Case &k :
       {Case{StageMethod::Yeonhae, "甲申", {"문창", "암록"}},
        Case{StageMethod::Yeonhae, "甲午", {"양인"}},
        Case{StageMethod::Myeongri, "甲寅", {"문창", "암록"}},
        Case{StageMethod::Myeongri, "甲子", {"양인"}}, Case{StageMethod::Myeongri, "甲申", {}}}) {
    const NatalReading n = natalOf({k.hour, "戊辰", "甲子", "甲子"}, k.method);
    EXPECT_EQ(only(n.pillars[0].sinsal, {"암록", "문창", "양인"}), k.expected) << k.hour;
  }
  for (auto method : {StageMethod::Yeonhae, StageMethod::Myeongri}) {
    const NatalReading n = natalOf({"甲申", "丙子", "甲子", "甲子"}, method);
    EXPECT_EQ(only(n.pillars[0].sinsal, {"암록", "문창", "양인"}), (LabelList{"문창", "암록"}));
  }
}

TEST(Stars, MonthAndHarmonyStars) {
  // Month 子: 천덕 巳 (a branch), 월덕 壬, 월공 丙, 천의 亥.
  const NatalReading m = natalOf({"壬寅", "乙巳", "甲子", "丁亥"});
  const std::initializer_list<std::string_view> monthStars = {"천덕", "월덕", "월공", "천의"};
  EXPECT_EQ(only(m.pillars[0].sinsal, monthStars), LabelList{"월덕"});
  EXPECT_EQ(only(m.pillars[1].sinsal, monthStars), LabelList{"천덕"});
  EXPECT_EQ(only(m.pillars[3].sinsal, monthStars), LabelList{"천의"});
  EXPECT_EQ(only(natalOf({"丙寅", "乙巳", "甲子", "丁亥"}).pillars[0].sinsal, monthStars),
            LabelList{"월공"});

  const std::initializer_list<std::string_view> harmony = {"도화", "역마", "화개"};
  const NatalReading h = natalOf({"乙卯", "甲寅", "丙午", "甲辰"});
  EXPECT_EQ(only(h.pillars[0].sinsal, harmony), LabelList{"도화"}); // 寅 and 午 both present: once
  EXPECT_EQ(only(h.pillars[1].sinsal, harmony), LabelList{"역마"}); // 辰 present
  EXPECT_TRUE(only(natalOf({"乙卯", "甲寅", "丙午", "甲戌"}).pillars[1].sinsal, {"역마"}).empty());
  // Two 辰 branches and no 申 or 子: 화개 on both.
  const NatalReading two = natalOf({"甲辰", "甲寅", "丙辰", "甲午"});
  EXPECT_EQ(only(two.pillars[0].sinsal, harmony), LabelList{"화개"});
  EXPECT_EQ(only(two.pillars[2].sinsal, harmony), LabelList{"화개"});
}

TEST(Stars, PillarAndPairStars) {
  const NatalReading g = natalOf({"甲子", "庚辰", "甲子", "壬辰"});
  EXPECT_TRUE(g.pillars[1].sinsal.contains("괴강"));
  EXPECT_TRUE(g.pillars[3].sinsal.contains("괴강"));
  EXPECT_FALSE(natalOf({"甲子", "甲子", "甲子", "庚辰"}).pillars[3].sinsal.contains("괴강"));

  const NatalReading w = natalOf({"甲子", "乙酉", "丙子", "丙子"});
  EXPECT_TRUE(w.pillars[0].sinsal.contains("귀문"));
  EXPECT_TRUE(w.pillars[2].sinsal.contains("귀문"));
  const NatalReading none = natalOf({"甲午", "乙酉", "丙午", "丙子"});
  for (int i : {0, 2, 3}) EXPECT_FALSE(none.pillars[i].sinsal.contains("귀문")) << i;
}

TEST(Stars, LuckPillarStarsAndPunishment) {
  // Day pillar 庚辰 is 괴강: a decade 戊戌 gets "괴강" after its sorted labels.
  auto c = chartWithDay("庚辰", 1990);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->sinsalAt(1).contains("괴강"));
  const Tganji decade = readLuckPillar(c->natal(), getGanjiNo("戊戌"), LuckDepth::Full, nullptr);
  ASSERT_FALSE(decade.sinsal.empty());
  EXPECT_EQ(decade.sinsal.back(), "괴강");
  LabelList sorted(decade.sinsal.begin(), decade.sinsal.end() - 1);
  LabelList resorted = sorted;
  resorted.sort();
  EXPECT_EQ(sorted, resorted);

  EXPECT_TRUE(chkHyung("寅子巳申"));
  EXPECT_TRUE(chkHyung("未丑戌"));
  EXPECT_FALSE(chkHyung("寅巳丑戌"));
  // Natal 寅 巳: a year completes 寅巳申 with its decade's branch or its own; a decade never
  // gets 삼형.
  const NatalReading n = natalOf({"甲寅", "庚辰", "丁巳", "甲午"});
  const Tganji monkey(arrGanji(getGanjiNo("壬申"))), rooster(arrGanji(getGanjiNo("癸酉")));
  auto punished = [&](const char *year, const Tganji *d) {
    return readLuckPillar(n, getGanjiNo(year), LuckDepth::Full, d).sinsal.contains("삼형");
  };
  EXPECT_TRUE(punished("甲子", &monkey));
  EXPECT_TRUE(punished("丙申", &rooster));
  EXPECT_FALSE(punished("甲子", &rooster));
  EXPECT_FALSE(punished("丙申", nullptr));
}

TEST(Report, LinesAndTheChosenLuck) {
  const Tpalja c =
      chartOf("199001011200", Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae, 0);
  const TextList natal = reportLines(c);
  EXPECT_EQ(natal.size(), 27u);
  const SelectedLuck decade = selectLuck(c, {0, -1});
  const TextList withYears = reportLines(c, decade);
  EXPECT_EQ(withYears.size(), 38u);
  EXPECT_EQ(withYears[27], "세운");
  // A year not chosen has empty relations and stars: its line ends with a comma.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(withYears[28 + i].back(), ',') << i;
  // The chosen year is read in full; the others stay as they were.
  const TextList chosen = reportLines(c, selectLuck(c, {0, 4}));
  for (int i = 0; i < 10; ++i) {
    if (i != 4) {
      EXPECT_EQ(chosen[28 + i], withYears[28 + i]) << i;
    }
  }
  // Choosing luck never changes the chart: its natal report stays the same, and choosing again
  // gives the same lists.
  EXPECT_EQ(reportLines(c), natal);
  EXPECT_EQ(reportLines(c, selectLuck(c, {0, -1})), withYears);

  std::string appended;
  appendReport(appended, c, decade);
  std::string joined;
  for (const auto &l : withYears) joined += l + "\n";
  EXPECT_EQ(appended, joined);

  const Tpalja w =
      chartOf("199001011200", Sex::Female, YajaRule::NotApplied, StageMethod::Myeongri, 0);
  EXPECT_EQ(reportLines(w)[1], "여성,명리정종식, 야자시 미적용");
}

// The chart is a value: equal births give equal charts, a copy is equal, and any input or sky
// that reads the birth otherwise gives another chart.
TEST(ChartValue, EqualBirthsGiveEqualCharts) {
  const BirthInput birth{parseBirth("198805080230"), Sex::Male, YajaRule::NotApplied,
                         StageMethod::Yeonhae, 6};
  const Tpalja a(birth);
  const Tpalja copy = a;
  EXPECT_EQ(a, Tpalja(birth));
  EXPECT_EQ(a, copy);
  EXPECT_EQ(a.input(), birth);

  BirthInput other = birth;
  other.sex = Sex::Female;
  EXPECT_NE(Tpalja(other), a); // the luck runs the other way
  other = birth;
  other.method = StageMethod::Myeongri;
  EXPECT_NE(Tpalja(other), a);
  other = birth;
  other.place = BirthOptions{};
  EXPECT_NE(Tpalja(other), a); // the zone's reading of the summer time of 1988
  const PreciseSky precise;
  EXPECT_NE(Tpalja(birth, precise), a);
  EXPECT_EQ(Tpalja(birth, precise).sky(), (SkyIdentity{SkyKind::Precise, LunarMonths::Official}));
}

// Nothing the chart says depends on the sky after it is built: a chart whose precise sky is gone
// says, luck and birth moment included, what a chart under a living one says.
TEST(ChartValue, OutlivesTheSkyItWasReadUnder) {
  ChartRequest r;
  r.Birth = "202402041729";
  r.Sex = 1;
  r.Zone = "Asia/Seoul";
  r.Longitude = 126.9784;
  // True solar: the equation of time (through the nutation) is each moment's own, whatever was
  // computed before.
  r.Basis = TimeBasis::TrueSolar;
  std::optional<Tpalja> orphan;
  {
    const PreciseSky gone;
    orphan.emplace(makePalja(validateRequest(r, gone)));
  }
  const PreciseSky living;
  const ValidRequest valid = validateRequest(r, living);
  const Tpalja chart = makePalja(valid);
  EXPECT_EQ(*orphan, chart);
  for (int decade = 0; decade < 10; ++decade) {
    const SelectedLuck a = selectLuck(*orphan, {decade, 9 - decade});
    const SelectedLuck b = selectLuck(chart, {decade, 9 - decade});
    EXPECT_EQ(reportLines(*orphan, a), reportLines(chart, b)) << decade;
  }
  const BirthMoment a = birthMomentOf(valid.request(), *orphan);
  const BirthMoment b = birthMomentOf(valid.request(), chart);
  EXPECT_EQ(a.terms, b.terms);
  EXPECT_EQ(a.luck.date, b.luck.date);
  // The searches around the birth take the sky from the caller, and only the chart's own.
  EXPECT_EQ(birthBoundaries(*orphan, living).pillars, chart.pillarIndexes());
  EXPECT_THROW(birthBoundaries(chart, meanSky()), std::invalid_argument);
  EXPECT_THROW(hangsWithin(chart, meanSky(), 30), std::invalid_argument);
}

// The equation of time is the chart's output, read at the birth's instant on the true-solar basis.
TEST(ChartValue, EquationOfTimeIsAnOutput) {
  BirthInput birth{parseBirth("202402111200"),
                   Sex::Male,
                   YajaRule::NotApplied,
                   StageMethod::Yeonhae,
                   0,
                   Fold::Earlier,
                   BirthOptions{"Asia/Seoul", 126.9784, TimeBasis::TrueSolar, 0}};
  const Tpalja trueSolar(birth);
  // Mid-February the sun runs about 14 minutes behind the mean.
  EXPECT_NEAR(trueSolar.equationOfTime(), -14.2, 0.2);
  EXPECT_DOUBLE_EQ(trueSolar.equationOfTime(),
                   astro::equationOfTimeMinutes(static_cast<double>(trueSolar.instant())));
  birth.place->basis = TimeBasis::MeanSolar;
  const Tpalja meanSolar(birth);
  EXPECT_EQ(meanSolar.equationOfTime(), 0);
  // The true-solar clock is the mean-solar one moved by it (to the minute it falls in).
  const int64_t behind = civilMinuteNumber(meanSolar.correctedMoment()) -
                         civilMinuteNumber(trueSolar.correctedMoment());
  EXPECT_TRUE(behind == 14 || behind == 15) << behind;
}

// A typed birth is still checked: no date, no chart.
TEST(ChartValue, ImpossibleMomentsAreRefused) {
  const Moment bad[] = {{2023, 2, 29, 12, 0}, {2024, 4, 31, 12, 0}, {2024, 1, 1, 24, 0},
                        {2024, 1, 1, 12, 60}, {0, 6, 1, 12, 0},     {10000, 1, 1, 0, 0}};
  for (const Moment &m : bad)
    EXPECT_THROW(Tpalja(BirthInput{m}), std::invalid_argument) << formatBirth(m);
  // The region's minutes may not carry a birth past the last year.
  EXPECT_THROW(
      Tpalja(BirthInput{
          {9999, 12, 31, 23, 58}, Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae, 7}),
      std::invalid_argument);
  EXPECT_NO_THROW(Tpalja(BirthInput{
      {9999, 12, 31, 23, 50}, Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae, 7}));
}

// The chart keeps the terms around the birth it found for the start age when the birth's own
// basis lies in the same month, and asks the sky only near a term: either way they are the
// sky's answer for that basis. Births minutes from a term, in summer-time and 08:30 years, with
// regions, at places, under both skies.
TEST(ChartValue, TheTermsAroundTheBirthAreTheSkys) {
  const PreciseSky precise;
  struct Case {
    const char *birth;
    int16_t region;
    std::optional<BirthOptions> place;
  };
  const Case cases[] = {
      {"202402041729", 0, std::nullopt},
      {"202402041650", -2, std::nullopt},
      {"195505061600", 6, std::nullopt},
      {"195505061545", 0, std::nullopt},
      {"198805050900", 7, std::nullopt},
      {"196101010000", 0, std::nullopt},
      {"202402041729", 0, BirthOptions{"Asia/Seoul", 129.0, TimeBasis::Standard, 6}},
      {"202402040500", 0, BirthOptions{"America/New_York", -74.006, TimeBasis::MeanSolar, 0}},
      {"197503100815", 0, BirthOptions{"America/New_York", -74.006, TimeBasis::Standard, 0}},
  };
  for (const Case &k : cases)
    for (const Sky *sky : {&meanSky(), static_cast<const Sky *>(&precise)}) {
      const Tpalja c(BirthInput{parseBirth(k.birth), Sex::Male, YajaRule::NotApplied,
                                StageMethod::Yeonhae, k.region, Fold::Earlier, k.place},
                     *sky);
      EXPECT_EQ(c.birthTerms(), sky->jeolgiAround(c.birthTermsBasis()))
          << k.birth << " " << static_cast<int>(sky->kind());
    }
}

// The luck years and months are read on mid-May and 20 January, where every sky agrees with the
// mean model, which therefore reads them for every chart (the precise sky's years, sampled).
TEST(ChartValue, EverySkyAgreesOnTheLuckDates) {
  const PreciseSky precise;
  for (int32_t y = PreciseSky::kFirstYear; y <= PreciseSky::kLastYear; y += 7) {
    EXPECT_EQ(precise.ganjiOfMoment({y, 5, 19, 7, 10}).yearGanji,
              meanSky().ganjiOfMoment({y, 5, 19, 7, 10}).yearGanji)
        << y;
    EXPECT_EQ(precise.ganjiOfMoment({y, 1, 20, 7, 10}).monthGanji,
              meanSky().ganjiOfMoment({y, 1, 20, 7, 10}).monthGanji)
        << y;
  }
}
