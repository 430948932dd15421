#include "ganji/ganji.hpp"

#include <algorithm>

#include "ganji/utf8.hpp"

namespace daon {
namespace {

constexpr int8_t kBranchEmyang[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1};
constexpr std::string_view kJijanggan[12] = {"壬 癸",  "癸辛己", "戊丙甲", "甲 乙",
                                             "乙癸戊", "戊庚丙", "丙己丁", "丁乙己",
                                             "戊壬庚", "庚 辛",  "辛丁戊", "戊甲壬"};

constexpr int8_t arrUnsungStart[10] = {1, 6, 10, 9, 10, 9, 7, 0, 4, 3};
constexpr int8_t arrUnsungStartJJ[10] = {1, 6, 10, 9, 4, 3, 7, 0, 4, 3};

// Ten-god labels by relation (0 same element .. 4 generates the day stem): same polarity,
// different polarity.
constexpr std::string_view kSipsin[5][2] = {
    {"비견", "겁재"}, {"식신", "상관"}, {"편재", "정재"}, {"편관", "정관"}, {"편인", "정인"}};

struct Pillars60 {
  char text[60][7];
};
constexpr Pillars60 buildPillars() {
  Pillars60 p{};
  for (int n = 0; n < 60; ++n) {
    const auto s = arrGan[n % 10];
    const auto b = arrJi[n % 12];
    for (int i = 0; i < 3; ++i) {
      p.text[n][i] = s[i];
      p.text[n][3 + i] = b[i];
    }
    p.text[n][6] = '\0';
  }
  return p;
}
constexpr Pillars60 kPillars = buildPillars();

// Unordered pairs of indices.
struct Pair {
  int8_t a, b;
  constexpr bool is(int x, int y) const { return (a == x && b == y) || (a == y && b == x); }
};
struct LabelledPair {
  Pair p;
  std::string_view label;
};

// Stems: 甲0 乙1 丙2 丁3 戊4 己5 庚6 辛7 壬8 癸9
constexpr LabelledPair kStemHap[] = {
    {{0, 5}, "土"}, {{1, 6}, DAON_METAL}, {{2, 7}, "水"}, {{3, 8}, "木"}, {{4, 9}, "火"}};
constexpr Pair kStemChung[] = {{0, 4}, {0, 6}, {1, 5}, {1, 7}, {2, 6},
                               {2, 8}, {3, 7}, {3, 9}, {4, 8}, {5, 9}};
// Branches: 子0 丑1 寅2 卯3 辰4 巳5 午6 未7 申8 酉9 戌10 亥11
constexpr LabelledPair kBranchHap[] = {{{0, 1}, "土"},       {{2, 11}, "木"}, {{3, 10}, "火"},
                                       {{4, 9}, DAON_METAL}, {{5, 8}, "水"},  {{6, 7}, "火"}};
constexpr Pair kBranchAmHap[] = {{0, 10}, {1, 2}, {3, 8}, {6, 11}, {2, 7}};
// Three-combinations, by the order of the key tests; each pair holds the group's middle branch.
constexpr LabelledPair kSamHap[] = {
    {{2, 6}, "3火"},          {{10, 6}, "3火"},         {{8, 0}, "3水"},  {{4, 0}, "3水"},
    {{5, 9}, "3" DAON_METAL}, {{1, 9}, "3" DAON_METAL}, {{11, 3}, "3木"}, {{7, 3}, "3木"}};
constexpr LabelledPair kBangHap[] = {
    {{2, 3}, "4木"}, {{3, 4}, "4木"}, {{8, 9}, "4" DAON_METAL}, {{9, 10}, "4" DAON_METAL},
    {{5, 6}, "4火"}, {{6, 7}, "4火"}, {{11, 0}, "4水"},         {{0, 1}, "4水"}};
constexpr Pair kBranchChung[] = {{0, 6}, {1, 7}, {2, 8}, {3, 9}, {4, 10}, {5, 11}};

// Every relation of an ordered pair, looked up in O(1): label indices into the tables above
// (-1 none) and the clash flag.
struct PairRelation {
  int8_t hap = -1;     // six-combination (branches) or combination (stems)
  bool am = false;     // hidden combination of two branches
  int8_t samHap = -1;  // three-combination
  int8_t bangHap = -1; // directional
  bool chung = false;
};

template <size_t N> constexpr int8_t findPair(const LabelledPair (&table)[N], int a, int b) {
  for (size_t i = 0; i < N; ++i)
    if (table[i].p.is(a, b)) return static_cast<int8_t>(i);
  return -1;
}
template <size_t N> constexpr bool hasPair(const Pair (&table)[N], int a, int b) {
  for (size_t i = 0; i < N; ++i)
    if (table[i].is(a, b)) return true;
  return false;
}

constexpr auto kStemPairs = [] {
  std::array<std::array<PairRelation, 10>, 10> t{};
  for (int a = 0; a < 10; ++a)
    for (int b = 0; b < 10; ++b) {
      t[a][b].hap = findPair(kStemHap, a, b);
      t[a][b].chung = hasPair(kStemChung, a, b);
    }
  return t;
}();

constexpr auto kBranchPairs = [] {
  std::array<std::array<PairRelation, 12>, 12> t{};
  for (int a = 0; a < 12; ++a)
    for (int b = 0; b < 12; ++b) {
      t[a][b].hap = findPair(kBranchHap, a, b);
      t[a][b].am = hasPair(kBranchAmHap, a, b);
      t[a][b].samHap = findPair(kSamHap, a, b);
      t[a][b].bangHap = findPair(kBangHap, a, b);
      t[a][b].chung = hasPair(kBranchChung, a, b);
    }
  return t;
}();

// Add a label once and keep the list sorted (three-combination and directional labels).
void addOnceSorted(RelationList &list, std::string_view label) {
  if (list.contains(label)) return;
  list.emplace_back(label);
  list.sort();
}

constexpr std::string_view kAm = "암";

} // namespace

std::string_view arrGanji(int n) {
  return kPillars.text[((n % 60) + 60) % 60];
}

int getGanjiNo(std::string_view text) {
  for (int n = 0; n < 60; ++n)
    if (text == kPillars.text[n]) return n;
  return -1;
}

std::string_view getOhang(std::string_view text) {
  if (const int s = stemIndex(text); s >= 0) return arrOhang[idx(elementOf(static_cast<Stem>(s)))];
  if (const int b = branchIndex(text); b >= 0)
    return arrOhang[idx(elementOf(static_cast<Branch>(b)))];
  return {};
}

int8_t getEmyang(std::string_view text) {
  if (const int s = stemIndex(text); s >= 0) return s % 2 == 0 ? 1 : 0;
  if (const int b = branchIndex(text); b >= 0) return kBranchEmyang[b];
  return 0;
}

int8_t getEmyangO(std::string_view text) {
  if (const int s = stemIndex(text); s >= 0) return s % 2 == 0 ? 1 : 0;
  if (const int b = branchIndex(text); b >= 0) return b % 2 == 0 ? 1 : 0;
  return 0;
}

GanjiChar::GanjiChar(std::string_view character)
    : GanjiChar(character, stemIndex(character), branchIndex(character)) {}

GanjiChar::GanjiChar(std::string_view character, int s, int b) : jaV(character) {
  // The same values as getOhang, getEmyang and getEmyangO, from one lookup.
  if (s >= 0) {
    element_ = elementOf(static_cast<Stem>(s));
    polarity = displayPolarity = s % 2 == 0 ? 1 : 0;
  } else if (b >= 0) {
    element_ = elementOf(static_cast<Branch>(b));
    polarity = kBranchEmyang[b];
    displayPolarity = b % 2 == 0 ? 1 : 0;
  }
  if (element_) OhangV = arrOhang[idx(*element_)];
}

Tgan::Tgan(std::string_view character) : Tgan(character, stemIndex(character)) {}

Tgan::Tgan(std::string_view character, int s)
    : GanjiChar(character, s, s < 0 ? branchIndex(character) : -1),
      stem_(s < 0 ? std::nullopt : std::optional<Stem>(static_cast<Stem>(s))) {}

std::string_view Tgan::getSipsin(const GanjiChar &other) const {
  if (!element_ || !other.element()) return {};
  const int relation = (idx(*other.element()) - idx(*element_) + 5) % 5;
  return kSipsin[relation][polarity == other.polarity ? 0 : 1];
}

int8_t Tgan::getUnsung(const Tji &branch, StageMethod method) const {
  if (!stem_ || !branch.branch()) return -1;
  const int s = idx(*stem_), b = idx(*branch.branch());
  const int t = method == StageMethod::Myeongri ? arrUnsungStartJJ[s] : arrUnsungStart[s];
  return static_cast<int8_t>(polarity == 1 ? (t + b + 12) % 12 : (t - b + 12) % 12);
}

void Tgan::chkGanHap(const Tgan &other) {
  if (!stem_ || !other.stem_) return;
  const PairRelation &r = kStemPairs[idx(*stem_)][idx(*other.stem_)];
  if (r.hap >= 0) Hap.emplace_back(kStemHap[r.hap].label);
  if (r.chung) Chung.push_back(arrGan[idx(*other.stem_)]);
}

void Tji::chkJiHap(const Tji &other) {
  if (!branch_ || !other.branch_) return;
  // Each pair appears at most once per table, so the order of the tests is kept.
  const PairRelation &r = kBranchPairs[idx(*branch_)][idx(*other.branch_)];
  if (r.hap >= 0) Hap.emplace_back(kBranchHap[r.hap].label);
  if (r.am) Hap.emplace_back(kAm);
  if (r.samHap >= 0) addOnceSorted(Hap, kSamHap[r.samHap].label);
  if (r.bangHap >= 0) addOnceSorted(Hap, kBangHap[r.bangHap].label);
  if (r.chung) Chung.push_back(arrJi[idx(*other.branch_)]);
}

bool isHiddenCombination(const Tgan &stem, const Tji &branch) {
  const auto s = stem.stem();
  const auto b = branch.branch();
  return s && b &&
         ((*s == Stem::Jeong && *b == Branch::Hae) || (*s == Stem::Mu && *b == Branch::Ja) ||
          (*s == Stem::Sin && *b == Branch::Sa) || (*s == Stem::Im && *b == Branch::O));
}

void Tgan::chkAmHap(Tji &branch, int16_t side) {
  Hap.sort();
  branch.Hap.sort();
  if (!isHiddenCombination(*this, branch)) return;
  if ((side == 3 || side == 1) && !Hap.contains(kAm)) Hap.emplace_back(kAm);
  if ((side == 3 || side == 2) && !branch.Hap.contains(kAm)) branch.Hap.emplace_back(kAm);
}

Tji::Tji(std::string_view character) : Tji(character, branchIndex(character)) {}

Tji::Tji(std::string_view character, int b)
    : GanjiChar(character, b < 0 ? stemIndex(character) : -1, b),
      branch_(b < 0 ? std::nullopt : std::optional<Branch>(static_cast<Branch>(b))) {
  if (branch_) jijanggan = kJijanggan[b];
}

Tganji::Tganji(std::string_view aganji)
    : ji(utf8CharAt(aganji, utf8CharAt(aganji, 0).size())), gan(utf8CharAt(aganji, 0)) {
  StrGanji = gan.jaV + ji.jaV;
}

namespace {

// The element a combination label names: the label itself ("火"), or its second character ("3火").
template <size_t N>
std::optional<CombinationMark> markIn(const LabelledPair (&table)[N], std::string_view label,
                                      CombinationKind kind) {
  for (const LabelledPair &e : table)
    if (e.label == label)
      for (int i = 0; i < 5; ++i)
        if (label.ends_with(arrOhang[static_cast<size_t>(i)]))
          return CombinationMark{kind, static_cast<Element>(i)};
  return std::nullopt;
}

} // namespace

RelationMarks relationMarksOf(const GanjiChar &g) {
  RelationMarks out;
  for (const std::string_view partner : g.Chung) {
    const GanjiChar other(partner);
    if (other.element()) out.clashes.push_back(*other.element());
  }
  for (const std::string_view label : g.Hap) {
    std::optional<CombinationMark> m = markIn(kStemHap, label, CombinationKind::Pair);
    if (!m) m = markIn(kBranchHap, label, CombinationKind::Pair);
    if (!m) m = markIn(kSamHap, label, CombinationKind::Three);
    if (!m) m = markIn(kBangHap, label, CombinationKind::Four);
    out.combinations.push_back(m.value_or(CombinationMark{}));
  }
  return out;
}

std::string_view unsungLabel(int8_t stage) {
  return stage >= 0 && stage < 12 ? arrUnsung[stage] : std::string_view{};
}

std::string_view getOhangStyle(const GanjiChar &g) {
  static constexpr std::string_view styles[5] = {"mr1Label", "mr2Label", "mr3Label", "mr4Label",
                                                 "mr5Label"};
  return g.element() ? styles[idx(*g.element())] : std::string_view{};
}

int ganjiIndexOf(const Tganji &p) {
  const auto s = p.gan.stem();
  const auto b = p.ji.branch();
  return s && b ? ganjiIndex(*s, *b) : -1;
}

bool isGwimun(Branch a, Branch b) {
  // 辰亥 子酉 未寅 巳戌 午丑 卯申, either order
  static constexpr Branch pairs[6][2] = {{Branch::Jin, Branch::Hae}, {Branch::Ja, Branch::Yu},
                                         {Branch::Mi, Branch::In},   {Branch::Sa, Branch::Sul},
                                         {Branch::O, Branch::Chuk},  {Branch::Myo, Branch::Shin}};
  for (const auto &p : pairs)
    if ((a == p[0] && b == p[1]) || (a == p[1] && b == p[0])) return true;
  return false;
}

bool isBaekho(int n) {
  // 甲辰 乙未 丙戌 丁丑 戊辰 癸丑 壬戌
  for (int k : {40, 31, 22, 13, 4, 49, 58})
    if (n == k) return true;
  return false;
}

bool isGoegang(int n) {
  // 戊戌 庚辰 庚戌 壬辰
  for (int k : {34, 16, 46, 28})
    if (n == k) return true;
  return false;
}

bool isGwimun(std::string_view text) {
  const auto a = branchOf(text.substr(0, 3));
  const auto b = text.size() == 6 ? branchOf(text.substr(3)) : std::nullopt;
  return a && b && isGwimun(*a, *b);
}

bool isBaekho(std::string_view text) {
  const int n = getGanjiNo(text);
  return n >= 0 && isBaekho(n);
}

bool isGoegang(std::string_view text) {
  const int n = getGanjiNo(text);
  return n >= 0 && isGoegang(n);
}

} // namespace daon
