// Stems, branches and pillars as value objects; ten gods, twelve stages, and the relations
// between stems and branches.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ganji/codes.hpp"
#include "ganji/labels.hpp"

namespace daon {

// The metal element is the compatibility ideograph U+F90A everywhere, never U+91D1.
#define DAON_METAL "\xEF\xA4\x8A"

inline constexpr std::array<std::string_view, 10> arrGan = {"甲", "乙", "丙", "丁", "戊",
                                                            "己", "庚", "辛", "壬", "癸"};
inline constexpr std::array<std::string_view, 12> arrJi = {"子", "丑", "寅", "卯", "辰", "巳",
                                                           "午", "未", "申", "酉", "戌", "亥"};
inline constexpr std::array<std::string_view, 5> arrOhang = {"木", "火", "土", DAON_METAL, "水"};
inline constexpr std::array<std::string_view, 12> arrUnsung = {
    "장생", "목욕", "관대", "건록", "제왕", "쇠", "병", "사", "묘", "절", "태", "양"};

// Name of sixty-pair index n (0..59): stem n mod 10 then branch n mod 12. (A function over a
// table of the sixty names; the name is the one practitioners know it by.)
std::string_view arrGanji(int n);
// Pair index of a sixty-pair name; -1 for any other text.
int getGanjiNo(std::string_view text);
// Element (오행) of a stem or branch name; empty for any other text.
std::string_view getOhang(std::string_view text);
// Polarity (음양) of a stem or branch for ten gods and stages: 1 yang, 0 yin.
int8_t getEmyang(std::string_view text);
// Polarity of a stem or branch for display weight (some branches differ from getEmyang).
int8_t getEmyangO(std::string_view text);

// Code point of a text that is exactly one three-byte UTF-8 character, else 0.
constexpr char32_t singleCjk(std::string_view t) {
  if (t.size() != 3 || (static_cast<unsigned char>(t[0]) & 0xF0) != 0xE0) return 0;
  return (char32_t(static_cast<unsigned char>(t[0]) & 0x0F) << 12) |
         (char32_t(static_cast<unsigned char>(t[1]) & 0x3F) << 6) |
         char32_t(static_cast<unsigned char>(t[2]) & 0x3F);
}

// Index of a stem name in arrGan, or -1.
constexpr int stemIndex(std::string_view text) {
  constexpr char32_t codes[10] = {0x7532, 0x4E59, 0x4E19, 0x4E01, 0x620A,
                                  0x5DF1, 0x5E9A, 0x8F9B, 0x58EC, 0x7678};
  const char32_t c = singleCjk(text);
  for (int i = 0; c && i < 10; ++i)
    if (codes[i] == c) return i;
  return -1;
}

// Index of a branch name in arrJi, or -1.
constexpr int branchIndex(std::string_view text) {
  constexpr char32_t codes[12] = {0x5B50, 0x4E11, 0x5BC5, 0x536F, 0x8FB0, 0x5DF3,
                                  0x5348, 0x672A, 0x7533, 0x9149, 0x620C, 0x4EA5};
  const char32_t c = singleCjk(text);
  for (int i = 0; c && i < 12; ++i)
    if (codes[i] == c) return i;
  return -1;
}
static_assert(stemIndex("癸") == 9 && branchIndex("亥") == 11 && branchIndex("甲") == -1);

// The engine compares and looks up stems, branches and elements by these indexes (the order of
// arrGan, arrJi and arrOhang); their names appear only where a chart is shown.
enum class Stem : int8_t { Gap, Eul, Byeong, Jeong, Mu, Gi, Gyeong, Sin, Im, Gye };
enum class Branch : int8_t { Ja, Chuk, In, Myo, Jin, Sa, O, Mi, Shin, Yu, Sul, Hae };
enum class Element : int8_t { Wood, Fire, Earth, Metal, Water };

constexpr int idx(Stem s) {
  return static_cast<int>(s);
}
constexpr int idx(Branch b) {
  return static_cast<int>(b);
}
constexpr int idx(Element e) {
  return static_cast<int>(e);
}
constexpr std::optional<Stem> stemOf(std::string_view text) {
  const int i = stemIndex(text);
  return i < 0 ? std::nullopt : std::optional<Stem>(static_cast<Stem>(i));
}
constexpr std::optional<Branch> branchOf(std::string_view text) {
  const int i = branchIndex(text);
  return i < 0 ? std::nullopt : std::optional<Branch>(static_cast<Branch>(i));
}
static_assert(stemOf("癸") == Stem::Gye && branchOf("申") == Branch::Shin && !branchOf("甲"));

// The element of each stem and of each branch (a branch by its own: 子 water, 丑 earth …).
constexpr Element elementOf(Stem s) {
  return static_cast<Element>(idx(s) / 2);
}
constexpr Element elementOf(Branch b) {
  constexpr Element kBranchElements[12] = {Element::Water, Element::Earth, Element::Wood,
                                           Element::Wood,  Element::Earth, Element::Fire,
                                           Element::Fire,  Element::Earth, Element::Metal,
                                           Element::Metal, Element::Earth, Element::Water};
  return kBranchElements[idx(b)];
}

// What a stem and a branch share as the chart labels them: the character, its element and
// polarity, and the labels the chart gives it. A plain value, copied freely.
class GanjiChar {
public:
  GanjiChar() = default;
  // Any stem or branch name; an unknown text gives empty labels.
  explicit GanjiChar(std::string_view character);

  // --- Set from the character ---
  std::string jaV;            // the character itself
  std::string OhangV;         // its element (오행): 木 火 土 金 水
  int8_t polarity = 0;        // polarity (음양) for ten gods and stage direction: 1 yang, 0 yin
  int8_t displayPolarity = 0; // polarity for display weight (bold when 1); some branches differ

  // --- Set by the chart ---
  int8_t jumsu = 0;    // its points in the strength score
  std::string sipsinV; // ten god (십신) against the day stem
  RelationList Hap;    // combination labels (합): an element, "3"/"4" + element, or "암"
  RelationList Chung;  // clash partners (충)

  std::optional<Element> element() const { return element_; }

  friend bool operator==(const GanjiChar &, const GanjiChar &) = default;

protected:
  // From a character already looked up: its stem or branch index (-1 when it is not one).
  GanjiChar(std::string_view character, int stem, int branch);
  std::optional<Element> element_;
};

class Tji;

// One stem (간) as the chart labels it.
class Tgan : public GanjiChar {
public:
  Tgan() = default;
  // The object of a stem name; any other text gives no stem (a branch name keeps its element).
  explicit Tgan(std::string_view character);

  std::optional<Stem> stem() const { return stem_; }
  friend bool operator==(const Tgan &, const Tgan &) = default;

  // Ten-god label of `other` relative to this (day) stem; empty when an element is unknown.
  std::string_view getSipsin(const GanjiChar &other) const;
  // Twelve-stage (십이운성) index of this (day) stem at `branch`; -1 when either is unknown.
  int8_t getUnsung(const Tji &branch, StageMethod method) const;

  // Each test labels only this object (chkAmHap: as `side` says).
  // Stem combination (간합) with another stem: adds the element it makes; clashes.
  void chkGanHap(const Tgan &other);
  // Hidden combination (암합) of this stem with a branch: "암" on this (side 1), on the branch
  // (side 2) or on both (side 3).
  void chkAmHap(Tji &branch, int16_t side);

private:
  Tgan(std::string_view character, int stem);
  std::optional<Stem> stem_;
};

// One branch (지) as the chart labels it, with its hidden stems and twelve stage.
class Tji : public GanjiChar {
public:
  Tji() = default;
  // The object of a branch name; any other text gives no branch.
  explicit Tji(std::string_view character);

  std::optional<Branch> branch() const { return branch_; }
  friend bool operator==(const Tji &, const Tji &) = default;

  // Branch relations with another branch: six combinations, hidden ones (암), three-branch and
  // directional combinations, clashes.
  void chkJiHap(const Tji &other);

  std::string jijanggan; // hidden stems (지장간), blank-separated; set from the character
  std::string unsungV;   // twelve stage (십이운성) against the day stem; set by the chart

private:
  Tji(std::string_view character, int branch);
  std::optional<Branch> branch_;
};

// One pillar (간지): a stem over a branch, and its special stars.
class Tganji {
public:
  Tganji() = default;
  // From a two-character pillar text such as "甲子".
  explicit Tganji(std::string_view aganji);
  Tji ji;
  Tgan gan;
  std::string StrGanji; // the pillar text
  LabelList sinsal;     // special stars, filled by the chart
  friend bool operator==(const Tganji &, const Tganji &) = default;
};

// 암합 of a stem and a branch: 丁亥, 戊子, 辛巳, 壬午.
bool isHiddenCombination(const Tgan &stem, const Tji &branch);

// The relations of a stem or branch as codes, for a drawing that marks them: each clash partner's
// element, in the order of Chung, then each combination label of Hap as its kind and the element
// it makes (none for 암). Read from the engine's own label tables, so that no reader of a chart
// parses them.
enum class CombinationKind : int8_t { Pair, Three, Four, Hidden };
struct CombinationMark {
  CombinationKind kind = CombinationKind::Hidden;
  std::optional<Element> element;
  friend bool operator==(const CombinationMark &, const CombinationMark &) = default;
};
struct RelationMarks {
  std::vector<Element> clashes;
  std::vector<CombinationMark> combinations;
};
RelationMarks relationMarksOf(const GanjiChar &g);

// Label of a twelve-stage index (장생 … 양); empty for -1.
std::string_view unsungLabel(int8_t stage);
// The chart window's cell style of a stem or branch by element: 木 "mr1Label" … 水 "mr5Label".
std::string_view getOhangStyle(const GanjiChar &g);

// Sixty-pair index (0..59) of a stem over a branch; -1 when they differ in polarity.
constexpr int ganjiIndex(Stem s, Branch b) {
  return (idx(s) - idx(b)) % 2 != 0 ? -1 : ((6 * idx(s) - 5 * idx(b)) % 60 + 60) % 60;
}
static_assert(ganjiIndex(Stem::Gap, Branch::Sul) == 10 && ganjiIndex(Stem::Gye, Branch::Hae) == 59);
// Sixty-pair index of a pillar; -1 when it is not one.
int ganjiIndexOf(const Tganji &p);
// The pillar tests by sixty-pair index and branch, as the chart asks them.
bool isGwimun(Branch a, Branch b);
bool isBaekho(int ganji);
bool isGoegang(int ganji);

// 귀문 (귀문관살): two branches, as one text, that form it (辰亥 子酉 未寅 巳戌 午丑 卯申, either
// order).
bool isGwimun(std::string_view text);
// 백호 (백호대살): one of the pillars 甲辰 乙未 丙戌 丁丑 戊辰 癸丑 壬戌.
bool isBaekho(std::string_view text);
// 괴강 (괴강살): one of the pillars 戊戌 庚辰 庚戌 壬辰.
bool isGoegang(std::string_view text);

} // namespace daon
