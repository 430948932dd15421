#include "ganji/lookups.hpp"

#include <algorithm>
#include <stdexcept>

#include "calendar/jeolgi.hpp"

namespace daon {
namespace {

constexpr int mod(int a, int n) {
  return ((a % n) + n) % n;
}

// 六十甲子納音: one name for each pair of pillars, 甲子乙丑 first.
constexpr std::array<std::string_view, 30> kNabeum = {
    "해중금", "노중화", "대림목", "노방토", "검봉금", "산두화", "간하수", "성두토",
    "백랍금", "양류목", "천중수", "옥상토", "벽력화", "송백목", "장류수", "사중금",
    "산하화", "평지목", "벽상토", "금박금", "복등화", "천하수", "대역토", "차천금",
    "상자목", "대계수", "사중토", "천상화", "석류목", "대해수"};

struct UnorderedPair {
  int a, b;
  constexpr bool is(int x, int y) const { return (a == x && b == y) || (a == y && b == x); }
};
template <size_t N> constexpr int findPair(const UnorderedPair (&table)[N], int x, int y) {
  for (size_t i = 0; i < N; ++i)
    if (table[i].is(x, y)) return static_cast<int>(i);
  return -1;
}

// Stems: 甲己 土, 乙庚 金, 丙辛 水, 丁壬 木, 戊癸 火.
constexpr UnorderedPair kStemCombination[] = {{0, 5}, {1, 6}, {2, 7}, {3, 8}, {4, 9}};
constexpr Element kStemCombinationMakes[] = {Element::Earth, Element::Metal, Element::Water,
                                             Element::Wood, Element::Fire};
// Branches: 子丑 土, 寅亥 木, 卯戌 火, 辰酉 金, 巳申 水, 午未 火 (as the chart labels them).
constexpr UnorderedPair kSix[] = {{0, 1}, {2, 11}, {3, 10}, {4, 9}, {5, 8}, {6, 7}};
constexpr Element kSixMakes[] = {Element::Earth, Element::Wood,  Element::Fire,
                                 Element::Metal, Element::Water, Element::Fire};
constexpr UnorderedPair kBreaking[] = {{0, 9}, {1, 4}, {2, 11}, {3, 6}, {5, 8}, {7, 10}};
constexpr UnorderedPair kHarm[] = {{0, 7}, {1, 6}, {2, 5}, {3, 4}, {8, 11}, {9, 10}};
constexpr UnorderedPair kWonjin[] = {{0, 7}, {1, 6}, {2, 9}, {3, 8}, {4, 11}, {5, 10}};

struct Group {
  std::array<int, 3> branches; // in the group's own order
  Element makes;
};
// 申子辰 水, 寅午戌 火, 巳酉丑 金, 亥卯未 木: the middle one is the group's 왕지.
constexpr Group kThree[] = {{{8, 0, 4}, Element::Water},
                            {{2, 6, 10}, Element::Fire},
                            {{5, 9, 1}, Element::Metal},
                            {{11, 3, 7}, Element::Wood}};
// 寅卯辰 木, 巳午未 火, 申酉戌 金, 亥子丑 水.
constexpr Group kDirectional[] = {{{2, 3, 4}, Element::Wood},
                                  {{5, 6, 7}, Element::Fire},
                                  {{8, 9, 10}, Element::Metal},
                                  {{11, 0, 1}, Element::Water}};
// 삼형: 寅巳申 and 丑戌未.
constexpr Group kPunishment[] = {{{2, 5, 8}, Element::Wood}, {{1, 10, 7}, Element::Wood}};

constexpr bool inGroup(const Group &g, int b) {
  return std::find(g.branches.begin(), g.branches.end(), b) != g.branches.end();
}

// The group of each branch in a family of disjoint groups (-1 for none), so that three branches
// are tested together by three lookups.
template <size_t N> constexpr std::array<int8_t, 12> groupIndexes(const Group (&groups)[N]) {
  std::array<int8_t, 12> out{};
  for (int b = 0; b < 12; ++b) {
    out[static_cast<size_t>(b)] = -1;
    for (size_t g = 0; g < N; ++g)
      if (inGroup(groups[g], b)) out[static_cast<size_t>(b)] = static_cast<int8_t>(g);
  }
  return out;
}
template <size_t N> constexpr bool disjoint(const Group (&groups)[N]) {
  int members = 0;
  for (int b = 0; b < 12; ++b)
    for (size_t g = 0; g < N; ++g) members += inGroup(groups[g], b);
  return members == static_cast<int>(N) * 3;
}
static_assert(disjoint(kThree) && disjoint(kDirectional) && disjoint(kPunishment));
constexpr std::array<int8_t, 12> kThreeOf = groupIndexes(kThree);
constexpr std::array<int8_t, 12> kDirectionalOf = groupIndexes(kDirectional);
constexpr std::array<int8_t, 12> kPunishmentOf = groupIndexes(kPunishment);

// Days of the month each hidden stem rules (월률분야), 여기 first, as the chart lists them.
struct HiddenRow {
  int8_t count;
  std::array<HiddenShare, 3> items;
};
constexpr HiddenRow kHidden[12] = {
    {2, {{{Stem::Im, 10}, {Stem::Gye, 20}}}},                      // 子
    {3, {{{Stem::Gye, 9}, {Stem::Sin, 3}, {Stem::Gi, 18}}}},       // 丑
    {3, {{{Stem::Mu, 7}, {Stem::Byeong, 7}, {Stem::Gap, 16}}}},    // 寅
    {2, {{{Stem::Gap, 10}, {Stem::Eul, 20}}}},                     // 卯
    {3, {{{Stem::Eul, 9}, {Stem::Gye, 3}, {Stem::Mu, 18}}}},       // 辰
    {3, {{{Stem::Mu, 7}, {Stem::Gyeong, 7}, {Stem::Byeong, 16}}}}, // 巳
    {3, {{{Stem::Byeong, 10}, {Stem::Gi, 9}, {Stem::Jeong, 11}}}}, // 午
    {3, {{{Stem::Jeong, 9}, {Stem::Eul, 3}, {Stem::Gi, 18}}}},     // 未
    {3, {{{Stem::Mu, 7}, {Stem::Im, 7}, {Stem::Gyeong, 16}}}},     // 申
    {2, {{{Stem::Gyeong, 10}, {Stem::Sin, 20}}}},                  // 酉
    {3, {{{Stem::Sin, 9}, {Stem::Jeong, 3}, {Stem::Mu, 18}}}},     // 戌
    {3, {{{Stem::Mu, 7}, {Stem::Gap, 7}, {Stem::Im, 16}}}},        // 亥
};

// The pillar a branch makes as a month of the year `yearGanji` (五虎遁).
int monthPillarOf(int yearGanji, int branch) {
  return monthGanjiOf(mod(yearGanji, 60), mod(branch - 2, 12));
}

int pillarOf(int stem, int branch) {
  return ganjiIndex(static_cast<Stem>(stem), static_cast<Branch>(branch));
}

} // namespace

std::string_view stemClashRuleName(StemClashRule rule) {
  return rule == StemClashRule::Opposite ? "opposite" : "chart";
}
std::optional<StemClashRule> stemClashRuleOf(std::string_view name) {
  if (name == "chart") return StemClashRule::Chart;
  if (name == "opposite") return StemClashRule::Opposite;
  return std::nullopt;
}
std::string_view starBasisName(StarBasis basis) {
  return basis == StarBasis::Day ? "day" : "year";
}
std::optional<StarBasis> starBasisOf(std::string_view name) {
  if (name == "year") return StarBasis::Year;
  if (name == "day") return StarBasis::Day;
  return std::nullopt;
}

std::optional<Element> stemCombinationOf(Stem a, Stem b) {
  if (const int k = findPair(kStemCombination, idx(a), idx(b)); k >= 0)
    return kStemCombinationMakes[k];
  return std::nullopt;
}

bool isStemClash(Stem a, Stem b, StemClashRule rule) {
  // The same polarity, seven places on: the four facing pairs six apart, the chart's others four.
  const int d = std::abs(idx(a) - idx(b));
  return d == 6 || (d == 4 && rule == StemClashRule::Chart);
}

namespace {

// The rules of a pair of branches (by index), each once; every pair's answers are then read from a
// table the compiler fills, since a chart asks them of its pillars a few hundred times.
constexpr std::optional<Element> sixRule(int x, int y) {
  if (const int k = findPair(kSix, x, y); k >= 0) return kSixMakes[k];
  return std::nullopt;
}

constexpr bool clashRule(int x, int y) {
  return mod(x - y, 12) == 6;
}

constexpr bool punishmentRule(int x, int y) {
  if (UnorderedPair{0, 3}.is(x, y)) return true;                     // 子卯
  if (x == y) return x == 4 || x == 6 || x == 9 || x == 11;          // 辰午酉亥
  return std::any_of(std::begin(kPunishment), std::end(kPunishment), // 寅巳申, 丑戌未
                     [&](const Group &g) { return inGroup(g, x) && inGroup(g, y); });
}

constexpr std::optional<HalfCombination> halfRule(int x, int y) {
  if (x == y) return std::nullopt;
  for (const Group &g : kThree)
    if (inGroup(g, x) && inGroup(g, y) && (x == g.branches[1] || y == g.branches[1])) {
      const int third = g.branches[0] + g.branches[1] + g.branches[2] - x - y;
      return HalfCombination{g.makes, static_cast<Branch>(third)};
    }
  return std::nullopt;
}

struct PairRules {
  std::optional<Element> six;
  std::optional<HalfCombination> half;
  bool clash = false, punishment = false, breaking = false, harm = false, wonjin = false;
};

constexpr std::array<std::array<PairRules, 12>, 12> makePairRules() {
  std::array<std::array<PairRules, 12>, 12> out{};
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 12; ++y)
      out[static_cast<size_t>(x)][static_cast<size_t>(y)] = {sixRule(x, y),
                                                             halfRule(x, y),
                                                             clashRule(x, y),
                                                             punishmentRule(x, y),
                                                             findPair(kBreaking, x, y) >= 0,
                                                             findPair(kHarm, x, y) >= 0,
                                                             findPair(kWonjin, x, y) >= 0};
  return out;
}
constexpr auto kPairRules = makePairRules();

constexpr const PairRules &rulesOf(Branch a, Branch b) {
  return kPairRules[static_cast<size_t>(idx(a))][static_cast<size_t>(idx(b))];
}

} // namespace

std::optional<Element> sixCombinationOf(Branch a, Branch b) {
  return rulesOf(a, b).six;
}

bool isBranchClash(Branch a, Branch b) {
  return rulesOf(a, b).clash;
}

bool isPunishmentPair(Branch a, Branch b) {
  return rulesOf(a, b).punishment;
}

bool isBreaking(Branch a, Branch b) {
  return rulesOf(a, b).breaking;
}
bool isHarm(Branch a, Branch b) {
  return rulesOf(a, b).harm;
}
bool isWonjin(Branch a, Branch b) {
  return rulesOf(a, b).wonjin;
}

std::optional<HalfCombination> halfCombinationOf(Branch a, Branch b) {
  return rulesOf(a, b).half;
}

std::string_view nabeumOf(int ganji) {
  return kNabeum[static_cast<size_t>(mod(ganji, 60) / 2)];
}

std::array<Branch, 2> gongmangOf(int ganji) {
  const int group = mod(ganji, 60) / 10; // 甲子旬 0 … 甲寅旬 5
  return {static_cast<Branch>(mod(10 - 2 * group, 12)),
          static_cast<Branch>(mod(11 - 2 * group, 12))};
}

bool isEmptyIn(int ganji, Branch b) {
  const auto e = gongmangOf(ganji);
  return b == e[0] || b == e[1];
}

TwelveStar twelveStarOf(Branch base, Branch b) {
  // The first branch of base's group (申 寅 巳 亥 for 申子辰 寅午戌 巳酉丑 亥卯未) is 지살.
  constexpr int kJisal[4] = {8, 5, 2,
                             11}; // by branch mod 4: 申子辰 0, 巳酉丑 1, 寅午戌 2, 亥卯未 3
  const int jisal = kJisal[idx(base) % 4];
  return static_cast<TwelveStar>(mod(idx(b) - (jisal - 3), 12));
}

std::string_view relationKindName(RelationKind kind) {
  static constexpr std::string_view names[] = {"천간합", "천간충", "육합", "삼합", "반합", "방합",
                                               "충",     "형",     "파",   "해",   "원진", "귀문"};
  return names[static_cast<size_t>(kind)];
}

std::string_view slotName(int slot) {
  static constexpr std::string_view names[] = {"hour", "day", "month", "year", "luck"};
  return names[static_cast<size_t>(slot)];
}

std::string_view slotShortName(int slot) {
  static constexpr std::string_view names[] = {"시", "일", "월", "연", "운"};
  return names[static_cast<size_t>(slot)];
}

void Relations::push(const Relation &r) {
  if (size == kCapacity) throw std::length_error("relation list is full");
  items[size++] = r;
}

Relations relationsOf(const std::array<int, 4> &natal, const ReadingOptions &options,
                      std::optional<int> luck) {
  int stems[5], branches[5];
  bool absent[5] = {};
  const int n = luck ? 5 : 4;
  for (int i = 0; i < n; ++i) {
    const int given = i < 4 ? natal[static_cast<size_t>(i)] : *luck;
    absent[i] = given < 0; // an hour not known
    const int g = mod(given, 60);
    stems[i] = g % 10;
    branches[i] = g % 12;
  }
  // With a luck pillar, only what it joins; nothing with a pillar that is not known.
  auto wanted = [&](int a, int b, int c = -1) {
    if (absent[a] || absent[b] || (c >= 0 && absent[c])) return false;
    return !luck || a == kLuckSlot || b == kLuckSlot || c == kLuckSlot;
  };
  Relations out;
  auto pair = [&](RelationKind kind, int a, int b, bool onStems, std::optional<Element> makes) {
    Relation r;
    r.kind = kind;
    r.count = 2;
    r.at = {static_cast<int8_t>(a), static_cast<int8_t>(b), 0};
    const int *chars = onStems ? stems : branches;
    r.chars = {static_cast<int8_t>(chars[a]), static_cast<int8_t>(chars[b]), 0};
    r.stems = onStems;
    r.makes = makes;
    out.push(r);
  };

  // Stems.
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b) {
      if (!wanted(a, b)) continue;
      const Stem x = static_cast<Stem>(stems[a]), y = static_cast<Stem>(stems[b]);
      if (const auto makes = stemCombinationOf(x, y))
        pair(RelationKind::StemCombination, a, b, true, makes);
      if (isStemClash(x, y, options.stemClash))
        pair(RelationKind::StemClash, a, b, true, std::nullopt);
    }

  // Branch groups of three, each set of slots once; their pairs are not listed again.
  bool inTriple[3][5][5] = {}; // three-combination, punishment, directional: slot pairs covered
  // Group by group, each in slot order; a set of three different branches belongs to one group
  // of a family at most.
  auto triples = [&](const Group *groups, const std::array<int8_t, 12> &groupOf, size_t count,
                     RelationKind kind, int which) {
    struct Triple {
      int a, b, c, group;
    };
    Triple found[10];
    int nFound = 0;
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b)
        for (int c = b + 1; c < n; ++c) {
          if (!wanted(a, b, c)) continue;
          const int x = branches[a], y = branches[b], z = branches[c];
          if (x == y || y == z || x == z) continue;
          const int g = groupOf[static_cast<size_t>(x)];
          if (g < 0 || groupOf[static_cast<size_t>(y)] != g || groupOf[static_cast<size_t>(z)] != g)
            continue;
          found[nFound++] = {a, b, c, g};
        }
    for (size_t gi = 0; gi < count && nFound > 0; ++gi) {
      const Group &g = groups[gi];
      for (int t = 0; t < nFound; ++t) {
        if (found[t].group != static_cast<int>(gi)) continue;
        const int a = found[t].a, b = found[t].b, c = found[t].c;
        Relation r;
        r.kind = kind;
        r.count = 3;
        r.at = {static_cast<int8_t>(a), static_cast<int8_t>(b), static_cast<int8_t>(c)};
        r.chars = {static_cast<int8_t>(branches[a]), static_cast<int8_t>(branches[b]),
                   static_cast<int8_t>(branches[c])};
        if (kind != RelationKind::Punishment) r.makes = g.makes;
        out.push(r);
        inTriple[which][a][b] = inTriple[which][a][c] = inTriple[which][b][c] = true;
      }
    }
  };
  triples(kThree, kThreeOf, std::size(kThree), RelationKind::ThreeCombination, 0);
  triples(kDirectional, kDirectionalOf, std::size(kDirectional),
          RelationKind::DirectionalCombination, 2);
  triples(kPunishment, kPunishmentOf, std::size(kPunishment), RelationKind::Punishment, 1);

  // Branch pairs.
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b) {
      if (!wanted(a, b)) continue;
      const Branch x = static_cast<Branch>(branches[a]), y = static_cast<Branch>(branches[b]);
      const PairRules &rules = rulesOf(x, y);
      if (rules.six) pair(RelationKind::SixCombination, a, b, false, rules.six);
      // 반합: two of a group, one of them its middle branch, unless the three are listed.
      if (rules.half && !inTriple[0][a][b])
        pair(RelationKind::HalfCombination, a, b, false, rules.half->makes);
      if (rules.clash) pair(RelationKind::Clash, a, b, false, std::nullopt);
      // A pair of a three-way punishment listed whole is not listed again.
      if (rules.punishment && !inTriple[1][a][b])
        pair(RelationKind::Punishment, a, b, false, std::nullopt);
      if (rules.breaking) pair(RelationKind::Breaking, a, b, false, std::nullopt);
      if (rules.harm) pair(RelationKind::Harm, a, b, false, std::nullopt);
      if (rules.wonjin) pair(RelationKind::Wonjin, a, b, false, std::nullopt);
      if (isGwimun(x, y)) pair(RelationKind::Gwimun, a, b, false, std::nullopt);
    }
  return out;
}

std::string relationChars(const Relation &r) {
  std::string s;
  for (int i = 0; i < r.count; ++i)
    s += r.stems ? arrGan[static_cast<size_t>(r.chars[static_cast<size_t>(i)])]
                 : arrJi[static_cast<size_t>(r.chars[static_cast<size_t>(i)])];
  return s;
}

HiddenShares hiddenSharesOf(Branch b) {
  const HiddenRow &row = kHidden[idx(b)];
  return {row.items, row.count};
}

Balance balanceOf(const std::array<int, 4> &natal) {
  Balance out;
  const int dayElement = idx(elementOf(static_cast<Stem>(mod(natal[1], 60) % 10)));
  auto god = [&](int element) { return static_cast<size_t>(mod(element - dayElement, 5)); };
  for (int g : natal) {
    if (g < 0) continue; // an hour not known: six characters are counted
    const int s = mod(g, 60) % 10, b = mod(g, 60) % 12;
    const int se = idx(elementOf(static_cast<Stem>(s))),
              be = idx(elementOf(static_cast<Branch>(b)));
    ++out.elements[static_cast<size_t>(se)];
    ++out.elements[static_cast<size_t>(be)];
    out.weighted[static_cast<size_t>(se)] += 1;
    const HiddenRow &row = kHidden[b];
    for (int i = 0; i < row.count; ++i) {
      const HiddenShare &h = row.items[static_cast<size_t>(i)];
      out.weighted[static_cast<size_t>(idx(elementOf(h.stem)))] += h.days / 30.0;
    }
    ++out.tenGods[god(se)];
    ++out.tenGods[god(be)];
  }
  return out;
}

int taewonOf(int monthGanji) {
  const int g = mod(monthGanji, 60);
  return pillarOf((g % 10 + 1) % 10, (g % 12 + 3) % 12);
}

int myeonggungOf(int yearGanji, int monthGanji, int hourGanji) {
  if (hourGanji < 0) return -1;
  // 從子上起正月 逆數至生月, 從生月上起生時 順數至卯: the month m (寅月 1 … 丑月 12) counted back
  // from 子, then the hour carried on to 卯.
  const int m = mod(mod(monthGanji, 60) % 12 - 2, 12) + 1;
  const int h = mod(hourGanji, 60) % 12;
  return monthPillarOf(yearGanji, mod(4 - m - h, 12));
}

int singungOf(int yearGanji, int monthGanji, int hourGanji) {
  if (hourGanji < 0) return -1;
  // From the month's branch, forward by the hour counted from 子.
  return monthPillarOf(yearGanji, mod(mod(monthGanji, 60) % 12 + mod(hourGanji, 60) % 12, 12));
}

SowoonList sowoonOf(const Tpalja &chart) {
  SowoonList out;
  const int hour = ganjiIndexOf(chart.pillarAt(0));
  if (hour < 0) return out; // 소운 steps from the hour pillar
  const int step = chart.direction() == 1 ? 1 : -1;
  for (int age = 1; age < chart.DaeunNo() && out.count < static_cast<int8_t>(out.items.size());
       ++age) {
    out.items[static_cast<size_t>(out.count++)] = {
        static_cast<int16_t>(age), chart.birthYear() + age - 1, mod(hour + step * age, 60)};
  }
  return out;
}

CurrentLuck currentLuckOf(const Tpalja &chart, int32_t calendarYear, LuckStartRule rule) {
  const int32_t first = decadeStartYear(chart, 0, rule);
  for (int i = 0; i < 10; ++i) {
    const int32_t start = first + 10 * i;
    if (calendarYear >= start && calendarYear < start + 10) return {i, calendarYear - start};
  }
  return {};
}

} // namespace daon
