// What a practitioner reads next, beside the chart's own labels: which hidden stem of the month
// commands the birth (사령), the chart's structure (격국), the two common hints of the useful
// element (억부 and 조후, each named by its method), the three years of trouble (삼재) and the
// common special stars the chart's own star boxes do not show. Each comes from a published table
// written out in docs/readings.md; the engine works on stem and branch indexes, and the names
// below are the tables' own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ganji/ganji.hpp"
#include "ganji/palja.hpp"

namespace daon {

// --- 사령 (月律分野) ---

// The hidden stem of the month branch that rules the birth: the month's hidden stems rule its
// days in turn from the month-opening term (寅月: 戊 7 days, 丙 7, 甲 16).
struct Saryeong {
  Branch month = Branch::Ja;
  Stem stem = Stem::Gap;
  int8_t part = 0;     // 0 여기, 1 중기 (or 정기 of a two-stem month), 2 정기
  bool main = false;   // the last (정기, 본기) of the month's stems
  int64_t minutes = 0; // minutes since the month-opening term
  double days() const { return static_cast<double>(minutes) / 1440.0; }
  friend bool operator==(const Saryeong &, const Saryeong &) = default;
};
// From the table alone: the stem of `month` that rules `minutesSinceTerm` minutes after its
// opening term (a negative count is the term's own minute; past the table's 30 days the last
// stem goes on ruling until the next term).
Saryeong saryeongAt(Branch month, int64_t minutesSinceTerm);
// For a chart: the birth's instant against the month-opening term the chart found around it (the
// same moments its luck start counts between), so that each sky gives its own answer.
Saryeong saryeongOf(const Tpalja &chart);
// "여기", "중기", "정기".
std::string_view saryeongPartName(const Saryeong &s);

// --- 십신 by index ---

enum class TenGod : int8_t {
  Bigyeon,
  Geopjae,
  Siksin,
  Sanggwan,
  Pyeonjae,
  Jeongjae,
  Pyeongwan,
  Jeonggwan,
  Pyeonin,
  Jeongin
};
TenGod tenGodOf(Stem day, Stem other);
std::string_view tenGodName(TenGod g); // "비견" … "정인"

// --- 격국 ---

enum class Gyeok : int8_t {
  Siksin,    // 식신격
  Sanggwan,  // 상관격
  Pyeonjae,  // 편재격
  Jeongjae,  // 정재격
  Pyeongwan, // 편관격 (칠살격)
  Jeonggwan, // 정관격
  Pyeonin,   // 편인격
  Jeongin,   // 정인격
  Geonrok,   // 건록격: the month branch is the day stem's 록
  Yangin,    // 양인격: the month branch is a yang day stem's 양인
  Wolgeop    // 월겁격: the month's main stem is the day stem's sibling and nothing else decides
};
std::string_view gyeokName(Gyeok g); // "정관격" …

// The rule that decided it, in the order they are tried.
enum class GyeokRule : int8_t {
  Geonrok,         // 월지가 일간의 건록
  Yangin,          // 월지가 일간의 양인
  Wangji,          // 子午卯酉 월은 본기
  ShownCommanding, // 사령한 지장간이 천간에 투출
  ShownOne,        // 지장간 하나만 투출
  ShownMain,       // 투출한 것 중 본기
  ShownTie, // 여기와 중기가 함께 투출 (사령도 본기도 아님): 규칙으로 정해지지 않음
  NoneShownMain,       // 투출 없음: 본기
  NoneShownCommanding, // 투출 없음, 본기가 비겁: 사령
  Sibling              // 본기가 비겁이고 달리 정할 것이 없음
};
std::string_view gyeokRuleText(GyeokRule r);

struct GyeokChoice {
  Gyeok gyeok = Gyeok::Jeonggwan;
  Stem stem = Stem::Gap; // the hidden stem it is named from (for 건록·양인 the month's main stem)
  GyeokRule rule = GyeokRule::NoneShownMain;
  friend bool operator==(const GyeokChoice &, const GyeokChoice &) = default;
};
struct Gyeokguk {
  GyeokChoice choice; // 사령 and 투출 first
  // The rules leave it open: two stems show with nothing to choose between them, or the other
  // common precedence (the month's main stem first, 사령 aside) names another 격, given here.
  bool open = false;
  std::optional<GyeokChoice> other;
  friend bool operator==(const Gyeokguk &, const Gyeokguk &) = default;
};
// From the day stem, the month branch, the stems that show (the year, month and hour stems; the
// day stem is the one the ten gods count from) and the month's 사령 stem.
Gyeokguk gyeokgukOf(Stem day, Branch month, const std::array<Stem, 3> &shown, Stem commanding);
Gyeokguk gyeokgukOf(const Tpalja &chart);

// --- 용신 hints ---

// The five groups of ten gods by element (비겁 식상 재성 관성 인성, kTenGodGroups' order).
enum class GodGroup : int8_t { Bigeop, Siksang, Jaeseong, Gwanseong, Inseong };

// 억부: from the chart's strength score; a strong day stem wants draining and control (식상, 재성,
// 관성), a weak one support (인성, 비겁), a balanced one (중화) no hint.
struct EokbuHint {
  int32_t score = 0;
  std::array<GodGroup, 3> groups{};
  int8_t groupCount = 0;
  std::array<Stem, 6> stems{};
  int8_t stemCount = 0;
};
EokbuHint eokbuOf(Stem day, int32_t score);

// 조후: 『窮通寶鑑』's stems for the day stem born in the month branch, its first choice first.
struct JohuHint {
  Stem day = Stem::Gap;
  Branch month = Branch::Ja;
  std::array<Stem, 5> stems{};
  int8_t count = 0;
};
JohuHint johuOf(Stem day, Branch month);

// --- 삼재 ---

enum class SamjaeKind : int8_t { Deul, Nul, Nal }; // 들삼재, 눌삼재, 날삼재
std::string_view samjaeKindName(SamjaeKind k);
// The three branches of the years of 삼재 for a year branch, in their order (申子辰 → 寅卯辰).
std::array<Branch, 3> samjaeBranches(Branch yearBranch);
// Which of the three a year of branch `year` is for one born in a year of `birth`; none outside.
std::optional<SamjaeKind> samjaeKindOf(Branch birth, Branch year);

struct SamjaeYear {
  int32_t year = 0; // calendar year (its pillar from 입춘)
  int ganji = 0;
  SamjaeKind kind = SamjaeKind::Deul;
  bool current = false; // in the decade of luck that holds `currentYear`
};
// Every 삼재 year from the birth year to the end of the tenth decade.
std::vector<SamjaeYear> samjaeYearsOf(const Tpalja &chart, int32_t currentYear);

// --- The common special stars beyond the chart's own boxes ---

enum class CommonStar : int8_t {
  Hongyeom,  // 홍염: day stem
  Hyeonchim, // 현침: the character itself
  Hakdang,   // 학당: day stem
  Geumyeo,   // 금여: day stem
  Gosin,     // 고신: year branch
  Gwasuk,    // 과숙: year branch
  Cheonra,   // 천라: 戌 and 亥 both among the branches
  Jimang,    // 지망: 辰 and 巳 both among the branches
  Baekho,    // 백호: the pillar itself
  Goegang    // 괴강: the pillar itself
};
enum class CommonStarBasis : int8_t { DayStem, YearBranch, Character, Branches, Pillar };
std::string_view commonStarName(CommonStar s);
CommonStarBasis commonStarBasis(CommonStar s);
std::string_view commonStarBasisName(CommonStarBasis b); // "일간", "연지", "글자", "지지", "기둥"

struct CommonStarHit {
  CommonStar star = CommonStar::Hongyeom;
  Position at = Position::Day;
  bool onStem = false; // the stem of the pillar (현침 on 甲 or 辛), else its branch or the pillar
};
struct CommonStarHits {
  std::array<CommonStarHit, 48> items{};
  int8_t count = 0;
  const CommonStarHit *begin() const { return items.data(); }
  const CommonStarHit *end() const { return items.data() + count; }
};
// Every hit among the four natal pillars (sixty-pair indexes, hour first), by the tables alone.
CommonStarHits commonStarsOf(const std::array<int, 4> &natal);
// Those the chart's own star boxes do not already show (백호 and 괴강 the chart gives by its own
// rule), in the order of the pillars.
CommonStarHits commonStarsOf(const Tpalja &chart);

// --- As text, for whatever shows them ---

// "사령 甲 (정기) · 寅월 절입 후 12일 8시간"-like texts, caption and text.
struct ReadingRow {
  std::string caption;
  std::string text;
};
// These readings as rows a page can list: 사령, 격국, 억부, 조후, 삼재, 신살.
std::vector<ReadingRow> readingRows(const Tpalja &chart, int32_t currentYear);
// The texts the rows and the JSON share.
std::string saryeongText(const Saryeong &s); // "甲 (정기) · 절입 후 12일 8시간"
std::string eokbuReason(const EokbuHint &h); // "점수 62 신강: 설기·극 (식상·재성·관성)"
std::string johuReason(const JohuHint &h); // "甲 일간 寅월: 『궁통보감』 丙 癸"
std::string stemsText(const Stem *stems, int count); // "丙 癸"

} // namespace daon
