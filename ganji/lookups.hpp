// The readings practitioners look up beside the chart, each from its published table (see
// docs/readings.md): 납음, 공망, the twelve stars (12신살), the complete list of relations, the
// balance of elements and ten-god groups, the parts of the strength score, 태원, 명궁, 신궁 and
// 소운. Pure functions of pillar indexes; no text but the tables' own names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ganji/ganji.hpp"
#include "ganji/palja.hpp"

namespace daon {

// Where schools differ. The defaults are named in docs/readings.md.
enum class StemClashRule : int8_t {
  Chart, // the chart's ten pairs: a stem and the one seven places on, same polarity (甲庚, 丙庚 …)
  Opposite // only the four facing pairs 甲庚 乙辛 丙壬 丁癸
};
enum class StarBasis : int8_t { Year, Day }; // the branch the twelve stars count from
struct ReadingOptions {
  StemClashRule stemClash = StemClashRule::Chart;
  StarBasis starBasis = StarBasis::Year;
  LuckStartRule luckStart = LuckStartRule::Age; // when a decade starts (palja.hpp)
  friend bool operator==(const ReadingOptions &, const ReadingOptions &) = default;
};
std::string_view stemClashRuleName(StemClashRule rule); // "chart", "opposite"
std::optional<StemClashRule> stemClashRuleOf(std::string_view name);
std::string_view starBasisName(StarBasis basis); // "year", "day"
std::optional<StarBasis> starBasisOf(std::string_view name);

// 납음 of a sixty-pair index: "해중금" (甲子 乙丑) … "대해수" (壬戌 癸亥).
std::string_view nabeumOf(int ganji);

// 공망: the two branches the ten-day group (旬) of a pillar leaves out: 甲子旬 → 戌亥.
std::array<Branch, 2> gongmangOf(int ganji);
bool isEmptyIn(int ganji, Branch b);

// The twelve stars (12신살) in their order from 겁살.
enum class TwelveStar : int8_t {
  Geopsal,
  Jaesal,
  Cheonsal,
  Jisal,
  Yeonsal,
  Wolsal,
  Mangsin,
  Jangseong,
  Banan,
  Yeokma,
  Yukhae,
  Hwagae
};
inline constexpr std::array<std::string_view, 12> kTwelveStarNames = {
    "겁살", "재살", "천살", "지살", "연살", "월살", "망신", "장성", "반안", "역마", "육해", "화개"};
// The star of branch `b` counted from `base` (the year or day branch): 지살 on the first branch
// of base's three-combination group (申子辰 → 申), 겁살 three before it.
TwelveStar twelveStarOf(Branch base, Branch b);
inline std::string_view twelveStarName(TwelveStar s) {
  return kTwelveStarNames[static_cast<size_t>(s)];
}

// The relations, named as practitioners name them.
enum class RelationKind : int8_t {
  StemCombination, // 천간합
  StemClash,       // 천간충
  SixCombination,  // 육합
  ThreeCombination,
  HalfCombination,
  DirectionalCombination,
  Clash,      // 충
  Punishment, // 형
  Breaking,   // 파
  Harm,       // 해
  Wonjin,     // 원진
  Gwimun      // 귀문
};
std::string_view relationKindName(RelationKind kind);

// The rules one pair obeys, whichever charts the two come from (the natal chart with itself or a
// luck pillar, or two charts in 궁합).
std::optional<Element> stemCombinationOf(Stem a, Stem b); // 천간합 and the element it makes
bool isStemClash(Stem a, Stem b, StemClashRule rule);
std::optional<Element> sixCombinationOf(Branch a, Branch b); // 육합
bool isBranchClash(Branch a, Branch b);
// 형 of a pair: 子卯 (상형), 辰辰 午午 酉酉 亥亥 (자형), two of 寅巳申 or 丑戌未 (삼형).
bool isPunishmentPair(Branch a, Branch b);
bool isBreaking(Branch a, Branch b); // 파
bool isHarm(Branch a, Branch b);     // 해
bool isWonjin(Branch a, Branch b);   // 원진
// Two different branches of one three-combination group, one of them its middle (子午卯酉): the
// group's element, and its third branch (present too, the three make 삼합).
struct HalfCombination {
  Element makes;
  Branch third;
};
std::optional<HalfCombination> halfCombinationOf(Branch a, Branch b);

// Slots of the pillars a relation joins: the natal positions (Position order) and a luck pillar.
inline constexpr int kLuckSlot = 4;
std::string_view slotName(int slot);      // "hour", "day", "month", "year", "luck"
std::string_view slotShortName(int slot); // "시", "일", "월", "연", "운"

struct Relation {
  RelationKind kind{};
  int8_t count = 0;              // 2 or 3 slots
  std::array<int8_t, 3> at{};    // the slots joined, ascending
  std::array<int8_t, 3> chars{}; // stem or branch index at each slot
  bool stems = false;            // between stems (천간합, 천간충), else branches
  std::optional<Element> makes;  // the element a combination makes
};

// A short list kept inside its object: four natal pillars and a luck pillar never give more.
struct Relations {
  static constexpr size_t kCapacity = 96;
  std::array<Relation, kCapacity> items{};
  size_t size = 0;
  const Relation *begin() const { return items.data(); }
  const Relation *end() const { return items.data() + size; }
  void push(const Relation &r);
};

// Every relation among the natal pillars (sixty-pair indexes, hour first), or, with `luck`, every
// relation the luck pillar makes with them (each joining the luck slot). A negative index is a
// pillar not known (the hour of a 삼주 chart): no relation joins it.
Relations relationsOf(const std::array<int, 4> &natal, const ReadingOptions &options,
                      std::optional<int> luck = std::nullopt);
// "子丑", "寅午戌": the characters a relation joins, in slot order.
std::string relationChars(const Relation &r);

// The balance of the eight natal characters (six when the hour is not known: a negative index is
// left out).
struct Balance {
  std::array<int8_t, 5> elements{}; // by Element: each stem by its own, each branch by its own
  std::array<double, 5> weighted{}; // stems 1 each; a branch shared among its hidden stems
  std::array<int8_t, 5> tenGods{}; // 비겁 식상 재성 관성 인성, the day stem counted as 비겁
};
inline constexpr std::array<std::string_view, 5> kElementHangul = {"목", "화", "토", "금", "수"};
inline constexpr std::array<std::string_view, 5> kTenGodGroups = {"비겁", "식상", "재성", "관성",
                                                                  "인성"};
Balance balanceOf(const std::array<int, 4> &natal);
// Each hidden stem of a branch with its share of the branch (days of the month it rules / 30).
struct HiddenShare {
  Stem stem;
  int8_t days;
};
struct HiddenShares {
  std::array<HiddenShare, 3> items{};
  int8_t count = 0;
};
HiddenShares hiddenSharesOf(Branch b);

// 태원 (month stem + 1, month branch + 3), 명궁 and 신궁 (see docs/readings.md), as sixty-pair
// indexes. 명궁 and 신궁 count from the hour: -1 for a negative (unknown) hour.
int taewonOf(int monthGanji);
int myeonggungOf(int yearGanji, int monthGanji, int hourGanji);
int singungOf(int yearGanji, int monthGanji, int hourGanji);

// 소운: the pillars of the years before the first decade, counted from the hour pillar in the
// decades' direction; age 1 is the birth year. None when the hour is not known.
struct Sowoon {
  int16_t age = 0;
  int32_t year = 0;
  int ganji = 0;
};
struct SowoonList {
  std::array<Sowoon, 12> items{};
  int8_t count = 0;
};
SowoonList sowoonOf(const Tpalja &chart);

// Which decade and which of its years hold `calendarYear`, the decades starting by `rule`: -1
// when none (before the first decade or after the last).
struct CurrentLuck {
  int decade = -1;
  int year = -1;
};
CurrentLuck currentLuckOf(const Tpalja &chart, int32_t calendarYear,
                          LuckStartRule rule = LuckStartRule::Age);

} // namespace daon
