#include "ganji/readings.hpp"

#include <stdexcept>

namespace daon {
namespace {

// Empty-branch pair of each ten-day group.
constexpr std::string_view kGongmang[6][2] = {{"戌", "亥"}, {"申", "酉"}, {"午", "未"},
                                              {"辰", "巳"}, {"寅", "卯"}, {"子", "丑"}};

// By day stem: 천을 A, 천을 B, then 암록, 문창, 양인 for method 0 and for method 1 ("" = none).
struct DayStemRow {
  std::string_view cheonA, cheonB, amnok[2], munchang[2], yangin[2];
};
constexpr DayStemRow kDayStem[10] = {
    {"丑", "未", {"亥", "亥"}, {"巳", "巳"}, {"卯", "卯"}},
    {"子", "申", {"戌", "戌"}, {"午", "午"}, {"", ""}},
    {"亥", "酉", {"申", "申"}, {"申", "申"}, {"午", "午"}},
    {"亥", "酉", {"未", "未"}, {"酉", "酉"}, {"", ""}},
    {"丑", "未", {"申", "寅"}, {"申", "寅"}, {"午", "子"}},
    {"子", "申", {"未", "丑"}, {"酉", "卯"}, {"", ""}},
    {"丑", "未", {"巳", "巳"}, {"亥", "亥"}, {"酉", "酉"}},
    {"寅", "午", {"辰", "辰"}, {"子", "子"}, {"", ""}},
    {"巳", "卯", {"寅", "寅"}, {"寅", "寅"}, {"子", "子"}},
    {"巳", "卯", {"丑", "丑"}, {"卯", "卯"}, {"", ""}},
};

// By month branch: 천덕, 월덕, 월공, 천의.
struct MonthRow {
  std::string_view cheondeok, woldeok, wolgong, cheonui;
};
constexpr MonthRow kMonth[12] = {
    {"巳", "壬", "丙", "亥"}, {"庚", "庚", "甲", "子"}, {"丁", "丙", "壬", "丑"},
    {"申", "甲", "庚", "寅"}, {"壬", "壬", "丙", "卯"}, {"辛", "庚", "甲", "辰"},
    {"亥", "丙", "壬", "巳"}, {"甲", "甲", "庚", "午"}, {"癸", "壬", "丙", "未"},
    {"寅", "庚", "甲", "申"}, {"丙", "丙", "壬", "酉"}, {"乙", "甲", "庚", "戌"},
};

// The twelve three-harmony tests, in their order: star branch, label, group.
struct HarmonyTest {
  std::string_view star, label, group[3];
  bool ownGroup; // 화개: the star branch belongs to its own group
};
constexpr HarmonyTest kHarmony[12] = {
    {"酉", "도화", {"申", "子", "辰"}, false}, {"寅", "역마", {"申", "子", "辰"}, false},
    {"辰", "화개", {"申", "子", "辰"}, true},  {"卯", "도화", {"寅", "午", "戌"}, false},
    {"申", "역마", {"寅", "午", "戌"}, false}, {"戌", "화개", {"寅", "午", "戌"}, true},
    {"午", "도화", {"巳", "酉", "丑"}, false}, {"亥", "역마", {"巳", "酉", "丑"}, false},
    {"丑", "화개", {"巳", "酉", "丑"}, true},  {"子", "도화", {"亥", "卯", "未"}, false},
    {"巳", "역마", {"亥", "卯", "未"}, false}, {"未", "화개", {"亥", "卯", "未"}, true},
};

// Directional groups and their provisional labels, in clean-up order.
struct DirectionalGroup {
  std::string_view members[3];
  std::string_view label;
};
constexpr DirectionalGroup kDirectional[4] = {{{"寅", "卯", "辰"}, "4木"},
                                              {{"申", "酉", "戌"}, "4" DAON_METAL},
                                              {{"巳", "午", "未"}, "4火"},
                                              {{"亥", "子", "丑"}, "4水"}};

// The tables above by stem and branch index, so that the passes compare small integers.
constexpr int8_t bi(std::string_view s) {
  return static_cast<int8_t>(branchIndex(s));
}
constexpr int8_t si(std::string_view s) {
  return static_cast<int8_t>(stemIndex(s));
}
constexpr uint16_t bit(int branch) {
  return branch < 0 ? 0 : static_cast<uint16_t>(1u << branch);
}

struct DayStemIdx {
  int8_t cheonA, cheonB, amnok[2], munchang[2], yangin[2];
};
constexpr auto kDayStemIdx = [] {
  std::array<DayStemIdx, 10> t{};
  for (int i = 0; i < 10; ++i) {
    const DayStemRow &r = kDayStem[i];
    t[i] = {bi(r.cheonA),
            bi(r.cheonB),
            {bi(r.amnok[0]), bi(r.amnok[1])},
            {bi(r.munchang[0]), bi(r.munchang[1])},
            {bi(r.yangin[0]), bi(r.yangin[1])}};
  }
  return t;
}();

// 천덕 is a stem for eight months and a branch for the other four.
struct MonthIdx {
  int8_t cheondeokStem, cheondeokBranch, woldeok, wolgong, cheonui;
};
constexpr auto kMonthIdx = [] {
  std::array<MonthIdx, 12> t{};
  for (int i = 0; i < 12; ++i) {
    const MonthRow &r = kMonth[i];
    t[i] = {si(r.cheondeok), bi(r.cheondeok), si(r.woldeok), si(r.wolgong), bi(r.cheonui)};
  }
  return t;
}();

constexpr uint16_t groupMask(const std::string_view (&members)[3]) {
  return bit(bi(members[0])) | bit(bi(members[1])) | bit(bi(members[2]));
}

constexpr auto kGongmangIdx = [] {
  std::array<std::array<int8_t, 2>, 6> t{};
  for (int g = 0; g < 6; ++g) t[g] = {bi(kGongmang[g][0]), bi(kGongmang[g][1])};
  return t;
}();

struct HarmonyIdx {
  int8_t star;
  uint16_t group;
};
constexpr auto kHarmonyIdx = [] {
  std::array<HarmonyIdx, 12> t{};
  for (int i = 0; i < 12; ++i) t[i] = {bi(kHarmony[i].star), groupMask(kHarmony[i].group)};
  return t;
}();
constexpr auto kDirectionalMask = [] {
  std::array<uint16_t, 4> t{};
  for (int i = 0; i < 4; ++i) t[i] = groupMask(kDirectional[i].members);
  return t;
}();

// Removes each directional label whose group is not complete among the present branches. A list
// holds each such label at most once, and only they begin with "4".
void dropIncompleteDirectional(uint16_t present, RelationList &hap) {
  for (int g = 0; g < 4; ++g)
    if ((present & kDirectionalMask[g]) != kDirectionalMask[g])
      for (auto it = hap.begin(); it != hap.end(); ++it)
        if ((*it)[0] == '4' && *it == kDirectional[g].label) {
          hap.erase(it);
          break;
        }
}

bool supports(std::string_view sipsin) {
  return sipsin == "정인" || sipsin == "편인" || sipsin == "비견" || sipsin == "겁재";
}

constexpr std::string_view kAm = "암";

uint16_t branchBit(const Tji &b) {
  return b.branch() ? bit(idx(*b.branch())) : 0;
}

// "암" on a luck stem hidden-combined with a natal branch, and on a luck branch hidden-combined
// with a natal stem: the natal pillars stay as they are.
void amOnStem(Tgan &luck, const Tji &natal) {
  luck.Hap.sort();
  if (isHiddenCombination(luck, natal) && !luck.Hap.contains(kAm)) luck.Hap.emplace_back(kAm);
}
void amOnBranch(const Tgan &natal, Tji &luck) {
  luck.Hap.sort();
  if (isHiddenCombination(natal, luck) && !luck.Hap.contains(kAm)) luck.Hap.emplace_back(kAm);
}

// The special stars a pillar gets from the day stem, the month branch and the three harmonies,
// sorted: the same rules for a natal pillar and a luck pillar. `group`: the ten-day group whose
// empty branches count; `others`: the natal branches a three-harmony group is looked for in
// (for a natal pillar those at the other positions).
void pillarStars(LabelList &L, const Tganji &p, int group, const NatalReading &n, uint16_t others) {
  const auto S = p.gan.stem();
  const auto B = p.ji.branch();
  const int col = n.method == StageMethod::Yeonhae ? 0 : 1;
  if (B) {
    const int b = idx(*B);
    if (b == kGongmangIdx[group][0]) L.emplace_back("공망");
    if (b == kGongmangIdx[group][1]) L.emplace_back("공망");
    if (const auto k = n.dayStem().stem()) {
      const DayStemIdx &r = kDayStemIdx[idx(*k)];
      if (b == r.cheonA) L.emplace_back("천을");
      if (b == r.cheonB) L.emplace_back("천을");
      if (b == r.amnok[col]) L.emplace_back("암록");
      if (b == r.munchang[col]) L.emplace_back("문창");
      if (b == r.yangin[col]) L.emplace_back("양인");
    }
  }
  if (const auto m = n.pillars[2].ji.branch()) {
    const MonthIdx &r = kMonthIdx[idx(*m)];
    if (S && idx(*S) == r.cheondeokStem) L.emplace_back("천덕");
    if (S && idx(*S) == r.woldeok) L.emplace_back("월덕");
    if (S && idx(*S) == r.wolgong) L.emplace_back("월공");
    if (B && idx(*B) == r.cheondeokBranch) L.emplace_back("천덕");
    if (B && idx(*B) == r.cheonui) L.emplace_back("천의");
  }
  L.sort();
  if (!B) return;
  // A star branch of a group counts when another member of the group is present; 화개 is a
  // member of its own group, the other stars are not, so "the others" serves both.
  for (int k = 0; k < 12; ++k)
    if (idx(*B) == kHarmonyIdx[k].star && (others & kHarmonyIdx[k].group) != 0 &&
        !L.contains(kHarmony[k].label)) {
      L.emplace_back(kHarmony[k].label);
      L.sort();
    }
}

bool gwimun(const Tji &a, const Tji &b) {
  return a.branch() && b.branch() && isGwimun(*a.branch(), *b.branch());
}

// 寅巳申 or 丑戌未 all among the branches of the mask.
bool isThreeWayPunishment(uint16_t mask) {
  constexpr uint16_t kFire = bit(2) | bit(5) | bit(8);   // 寅 巳 申
  constexpr uint16_t kEarth = bit(1) | bit(10) | bit(7); // 丑 戌 未
  return (mask & kFire) == kFire || (mask & kEarth) == kEarth;
}

} // namespace

NatalReading readNatal(const std::array<int, 4> &ganji, StageMethod method) {
  NatalReading n;
  n.method = method;
  for (int i = 0; i < 4; ++i)
    if (i != 0 || ganji[0] >= 0) n.pillars[i] = Tganji(arrGanji(ganji[i]));
  auto &P = n.pillars;
  Tgan &day = P[1].gan;
  for (auto &p : P) p.ji.unsungV = unsungLabel(day.getUnsung(p.ji, method));
  for (auto &p : P) {
    p.gan.sipsinV = day.getSipsin(p.gan);
    p.ji.sipsinV = day.getSipsin(p.ji);
  }
  day.sipsinV = "본원";

  // Relations among the natal stems and among the natal branches; directional labels stay only
  // when the whole group is present.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (i != j) {
        P[i].gan.chkGanHap(P[j].gan);
        P[i].ji.chkJiHap(P[j].ji);
      }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) P[i].gan.chkAmHap(P[j].ji, 3);
  uint16_t all = 0;
  for (const auto &p : P) all |= branchBit(p.ji);
  for (auto &p : P) dropIncompleteDirectional(all, p.ji.Hap);

  const int dayGroup = ((ganji[1] % 60) + 60) % 60 / 10;
  n.dayGroup = static_cast<int8_t>(dayGroup);
  const int yearGroup = ((ganji[3] % 60) + 60) % 60 / 10;
  for (int i = 0; i < 4; ++i) {
    uint16_t others = 0;
    for (int j = 0; j < 4; ++j)
      if (j != i) others |= branchBit(P[j].ji);
    pillarStars(P[i].sinsal, P[i], i == 1 ? yearGroup : dayGroup, n, others);
  }
  // 괴강 and 백호 of the day pillar, and of the other pillars when the day pillar has them.
  if (isGoegang(ganjiIndexOf(P[1]))) P[1].sinsal.emplace_back("괴강");
  if (isBaekho(ganjiIndexOf(P[1]))) P[1].sinsal.emplace_back("백호");
  for (int i : {0, 2, 3}) {
    if (P[1].sinsal.contains("괴강") && isGoegang(ganjiIndexOf(P[i])))
      P[i].sinsal.emplace_back("괴강");
    if (P[1].sinsal.contains("백호") && isBaekho(ganjiIndexOf(P[i])))
      P[i].sinsal.emplace_back("백호");
  }
  // 귀문 between neighbouring branches: hour-day on the hour, day-month on the month.
  if (gwimun(P[0].ji, P[1].ji)) P[0].sinsal.emplace_back("귀문");
  if (gwimun(P[1].ji, P[2].ji)) P[2].sinsal.emplace_back("귀문");
  for (auto &p : P) p.sinsal.sort();

  const auto points =
      strengthPoints(day, P[2].ji, P[0].ji,
                     {P[0].gan.sipsinV, P[2].gan.sipsinV, P[3].gan.sipsinV, P[0].ji.sipsinV,
                      P[1].ji.sipsinV, P[2].ji.sipsinV, P[3].ji.sipsinV});
  GanjiChar *objs[7] = {&P[0].gan, &P[2].gan, &P[3].gan, &P[0].ji, &P[1].ji, &P[2].ji, &P[3].ji};
  day.jumsu = 0;
  for (int i = 0; i < 7; ++i) {
    objs[i]->jumsu = points[i];
    n.score += points[i];
  }
  return n;
}

Tganji readLuckPillar(const NatalReading &n, int ganji, LuckDepth depth, const Tganji *decade) {
  Tganji p(arrGanji(ganji));
  const Tgan &day = n.dayStem();
  if (depth != LuckDepth::TenGods) p.ji.unsungV = unsungLabel(day.getUnsung(p.ji, n.method));
  p.gan.sipsinV = day.getSipsin(p.gan);
  p.ji.sipsinV = day.getSipsin(p.ji);
  if (depth != LuckDepth::Full) return p;

  uint16_t natal = 0;
  for (const auto &q : n.pillars) natal |= branchBit(q.ji);
  for (const auto &q : n.pillars) p.gan.chkGanHap(q.gan);
  for (const auto &q : n.pillars) p.ji.chkJiHap(q.ji);
  for (const auto &q : n.pillars) amOnStem(p.gan, q.ji);
  for (const auto &q : n.pillars) amOnBranch(q.gan, p.ji);
  // A luck branch's directional group may be completed by the natal branches, itself and, for a
  // year, its decade's branch.
  dropIncompleteDirectional(natal | branchBit(p.ji) | (decade ? branchBit(decade->ji) : 0),
                            p.ji.Hap);

  pillarStars(p.sinsal, p, n.dayGroup, n, natal);
  const LabelList &dayStars = n.pillars[1].sinsal;
  if (dayStars.contains("괴강") && isGoegang(ganjiIndexOf(p))) p.sinsal.emplace_back("괴강");
  if (dayStars.contains("백호") && isBaekho(ganjiIndexOf(p))) p.sinsal.emplace_back("백호");
  if (gwimun(p.ji, n.pillars[1].ji)) p.sinsal.emplace_back("귀문");
  if (decade && isThreeWayPunishment(natal | branchBit(decade->ji) | branchBit(p.ji)))
    p.sinsal.emplace_back("삼형");
  return p;
}

std::array<int8_t, 7> strengthPoints(const Tgan &day, const Tji &month, const Tji &hour,
                                     const std::array<std::string_view, 7> &tenGods) {
  static constexpr int8_t kBase[7] = {12, 12, 8, 15, 20, 25, 8};
  std::array<int8_t, 7> pts{};
  for (int i = 0; i < 7; ++i) pts[i] = supports(tenGods[i]) ? kBase[i] : 0;
  int8_t &M = pts[5];
  int8_t &H = pts[3];
  const auto m = month.branch(), h = hour.branch();
  const auto e = day.element();
  const bool winterMonth = m == Branch::Chuk || m == Branch::Hae || m == Branch::Ja;
  const std::string_view s = tenGods[5];
  if (m == Branch::Chuk) M = (s == "식신" || s == "상관" || s == "편재" || s == "정재") ? 0 : 13;
  if (m == Branch::Mi && (s == "정인" || s == "편인")) M = 13;
  if (winterMonth && h == Branch::Chuk && supports(tenGods[3])) H = 8;
  if (e == Element::Water && winterMonth && h == Branch::Chuk) H = 8;
  if (e == Element::Fire && m == Branch::Mi) M = 13;
  if (e == Element::Fire && (m == Branch::Sa || m == Branch::O || m == Branch::Mi) &&
      h == Branch::Mi)
    H = 8;
  return pts;
}

std::string_view verdictOf(int32_t score) {
  return score <= 10   ? "극신약"
         : score <= 39 ? "신약"
         : score <= 54 ? "중화"
         : score <= 74 ? "신강"
                       : "극신강";
}

bool chkHyung(std::string_view str) {
  uint16_t mask = 0;
  for (size_t i = 0; i + 3 <= str.size(); i += 3)
    if (const int b = branchIndex(str.substr(i, 3)); b >= 0) mask |= bit(b);
  return isThreeWayPunishment(mask);
}

} // namespace daon
