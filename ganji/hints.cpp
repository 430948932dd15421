#include "ganji/hints.hpp"

#include <algorithm>
#include <cstdio>

#include "calendar/gregorian.hpp"
#include "calendar/jeolgi.hpp"
#include "ganji/lookups.hpp"

namespace daon {
namespace {

constexpr int mod(int a, int n) {
  return ((a % n) + n) % n;
}

constexpr Stem stemAt(int i) {
  return static_cast<Stem>(i);
}
constexpr Branch branchAt(int i) {
  return static_cast<Branch>(i);
}

// 건록 (祿) of each day stem: 甲寅 乙卯 丙巳 丁午 戊巳 己午 庚申 辛酉 壬亥 癸子.
constexpr std::array<Branch, 10> kRok = {Branch::In,  Branch::Myo, Branch::Sa,   Branch::O,
                                         Branch::Sa,  Branch::O,   Branch::Shin, Branch::Yu,
                                         Branch::Hae, Branch::Ja};
// 양인 (羊刃) of the yang day stems, the branch after the 록: 甲卯 丙午 戊午 庚酉 壬子.
constexpr std::array<std::optional<Branch>, 10> kYangin = {
    Branch::Myo,  std::nullopt, Branch::O,    std::nullopt, Branch::O,
    std::nullopt, Branch::Yu,   std::nullopt, Branch::Ja,   std::nullopt};

// 홍염 by day stem: 甲午 乙午 丙寅 丁未 戊辰 己辰 庚戌 辛酉 壬子 癸申.
constexpr std::array<Branch, 10> kHongyeom = {Branch::O,   Branch::O,   Branch::In,  Branch::Mi,
                                              Branch::Jin, Branch::Jin, Branch::Sul, Branch::Yu,
                                              Branch::Ja,  Branch::Shin};
// 학당 by day stem (its 장생): 甲亥 乙午 丙寅 丁酉 戊寅 己酉 庚巳 辛子 壬申 癸卯.
constexpr std::array<Branch, 10> kHakdang = {Branch::Hae,  Branch::O,  Branch::In, Branch::Yu,
                                             Branch::In,   Branch::Yu, Branch::Sa, Branch::Ja,
                                             Branch::Shin, Branch::Myo};
// 금여 by day stem (two on from the 록): 甲辰 乙巳 丙未 丁申 戊未 己申 庚戌 辛亥 壬丑 癸寅.
constexpr std::array<Branch, 10> kGeumyeo = {Branch::Jin,  Branch::Sa,   Branch::Mi,  Branch::Shin,
                                             Branch::Mi,   Branch::Shin, Branch::Sul, Branch::Hae,
                                             Branch::Chuk, Branch::In};
// 고신 and 과숙 by the year branch's season (亥子丑 寅卯辰 巳午未 申酉戌): the branch after the
// season and the branch before it.
constexpr std::array<Branch, 4> kGosin = {Branch::In, Branch::Sa, Branch::Shin, Branch::Hae};
constexpr std::array<Branch, 4> kGwasuk = {Branch::Sul, Branch::Chuk, Branch::Jin, Branch::Mi};
constexpr int seasonOf(Branch b) { // 亥子丑 0, 寅卯辰 1, 巳午未 2, 申酉戌 3
  return mod(idx(b) + 1, 12) / 3;
}
static_assert(seasonOf(Branch::Hae) == 0 && seasonOf(Branch::Chuk) == 0 &&
              seasonOf(Branch::In) == 1 && seasonOf(Branch::Sul) == 3);

// 현침: the characters drawn with a hanging needle, 甲 辛 卯 午 申.
constexpr bool isHyeonchimStem(Stem s) {
  return s == Stem::Gap || s == Stem::Sin;
}
constexpr bool isHyeonchimBranch(Branch b) {
  return b == Branch::Myo || b == Branch::O || b == Branch::Shin;
}

// 『窮通寶鑑』's stems for each day stem (rows 甲 … 癸) born in each month (columns 子 … 亥), its
// first choice first, as the common summary table of the book prints them.
constexpr std::string_view kJohuText[10][12] = {
    // 子       丑        寅        卯            辰          巳          午          未
    // 申       酉        戌        亥
    {"丁庚丙", "丁庚丙", "丙癸", "庚丙丁戊己", "庚丁壬", "癸丁庚", "癸丁庚", "癸丁庚", "庚丁壬",
     "庚丁丙", "庚甲丁壬癸", "庚丁丙戊"}, // 甲
    {"丙", "丙", "丙癸", "丙癸", "癸丙戊", "癸", "癸丙", "癸丙", "丙癸己", "癸丙丁", "癸辛",
     "丙戊"}, // 乙
    {"壬戊己", "壬甲", "壬庚", "壬己", "壬甲", "壬癸庚", "壬庚", "壬庚", "壬戊", "壬癸", "甲壬",
     "甲戊庚壬"}, // 丙
    {"甲庚", "甲庚", "甲庚", "庚甲", "甲庚", "甲庚", "壬庚癸", "甲壬庚", "甲庚丙戊", "甲庚丙戊",
     "甲庚戊", "甲庚"}, // 丁
    {"丙甲", "丙甲", "丙甲癸", "丙甲癸", "甲丙癸", "甲丙癸", "壬甲丙", "癸丙甲", "丙癸甲", "丙癸",
     "甲丙癸", "甲丙"}, // 戊
    {"丙甲戊", "丙甲戊", "丙庚甲", "甲癸丙", "丙癸甲", "癸丙", "癸丙", "癸丙", "丙癸", "丙癸",
     "甲丙癸", "丙甲戊"}, // 己
    {"丁甲丙", "丙丁甲", "戊甲壬丙丁", "丁甲庚丙", "甲丁壬癸", "壬戊丙丁", "壬癸", "丁甲", "丁甲",
     "丁甲丙", "甲壬", "丁丙"}, // 庚
    {"丙戊壬甲", "丙壬戊己", "己壬庚", "壬甲", "壬甲", "壬甲癸", "壬己癸", "壬庚甲", "壬甲戊",
     "壬甲", "壬甲", "壬丙"}, // 辛
    {"戊丙", "丙丁甲", "庚丙戊", "戊辛庚", "甲庚", "壬辛庚癸", "癸庚辛", "辛甲", "戊丁", "甲庚",
     "甲丙", "戊丙庚"}, // 壬
    {"丙辛", "丙丁", "辛丙", "庚辛", "丙辛甲", "辛", "庚辛壬癸", "庚辛壬癸", "丁", "辛丙",
     "辛甲壬癸", "庚辛戊丁"}, // 癸
};

struct JohuRow {
  std::array<Stem, 5> stems{};
  int8_t count = 0;
};
constexpr auto kJohu = [] {
  std::array<std::array<JohuRow, 12>, 10> t{};
  for (int d = 0; d < 10; ++d)
    for (int m = 0; m < 12; ++m) {
      const std::string_view s = kJohuText[d][m];
      JohuRow &r = t[static_cast<size_t>(d)][static_cast<size_t>(m)];
      for (size_t i = 0; i + 3 <= s.size(); i += 3) {
        const int k = stemIndex(s.substr(i, 3));
        if (k < 0 || r.count == 5) throw "not a stem"; // refused while compiling
        r.stems[static_cast<size_t>(r.count++)] = stemAt(k);
      }
      if (r.count == 0) throw "an empty cell";
    }
  return t;
}();
static_assert(kJohu[0][2].count == 2 && kJohu[0][2].stems[0] == Stem::Byeong &&
              kJohu[0][2].stems[1] == Stem::Gye); // 甲 寅月: 丙 癸

// The 삼재 years of each three-combination group: the season before the group's first branch
// (申子辰 → 寅卯辰).
constexpr std::array<Branch, 3> samjaeOfGroup(Branch year) {
  // The group's first (生) branch: 申 巳 寅 亥 for branch mod 4 = 0, 1, 2, 3.
  constexpr int kFirst[4] = {8, 5, 2, 11};
  const int first = kFirst[idx(year) % 4];
  return {branchAt(mod(first - 6, 12)), branchAt(mod(first - 5, 12)), branchAt(mod(first - 4, 12))};
}
static_assert(samjaeOfGroup(Branch::Ja)[0] == Branch::In &&
              samjaeOfGroup(Branch::Myo)[2] == Branch::Mi &&
              samjaeOfGroup(Branch::Yu)[1] == Branch::Ja &&
              samjaeOfGroup(Branch::O)[0] == Branch::Shin);

std::string text(std::string_view s) {
  return std::string(s);
}
std::string stemText(Stem s) {
  return text(arrGan[static_cast<size_t>(idx(s))]);
}
std::string branchText(Branch b) {
  return text(arrJi[static_cast<size_t>(idx(b))]);
}

} // namespace

Saryeong saryeongAt(Branch month, int64_t minutes) {
  const HiddenShares h = hiddenSharesOf(month);
  Saryeong s;
  s.month = month;
  s.minutes = minutes;
  int64_t end = 0;
  for (int i = 0; i < h.count; ++i) {
    const HiddenShare &x = h.items[static_cast<size_t>(i)];
    end += int64_t{x.days} * 1440;
    s.stem = x.stem;
    s.part = static_cast<int8_t>(h.count == 2 && i == 1 ? 2 : i);
    s.main = i == h.count - 1;
    if (minutes < end) break;
  }
  return s;
}

std::string_view saryeongPartName(const Saryeong &s) {
  static constexpr std::string_view kNames[3] = {"여기", "중기", "정기"};
  return kNames[static_cast<size_t>(s.part)];
}

Saryeong saryeongOf(const Tpalja &c) {
  const Branch month = c.branchAt(Position::Month).branch().value_or(Branch::In);
  const auto &terms = c.birthTerms();
  const int64_t at = civilMinuteNumber(c.birthTermsBasis());
  auto opens = [](const JeolgiMoment &t) { return branchAt(mod(2 + t.index % 24 / 2, 12)); };
  int64_t minutes = at - civilMinuteNumber(terms[0].moment);
  if (opens(terms[2]) == month) {
    // The month had turned by the moment the pillars were judged at, a little before the term as
    // the birth's instant is placed: the term's own minute.
    minutes = std::min<int64_t>(0, at - civilMinuteNumber(terms[2].moment));
  } else if (opens(terms[0]) != month) {
    // The month was judged not yet turned (the mean model judges it on the 127.5° clock, the
    // instant counts on Korean time): the birth is in the last minutes of the month before, whose
    // length is the mean model's own.
    const int i = terms[0].index % 24;
    const int64_t length =
        i == 0 ? jeolgiMinutes[24] - jeolgiMinutes[22] : jeolgiMinutes[i] - jeolgiMinutes[i - 2];
    minutes += length;
  }
  return saryeongAt(month, minutes);
}

TenGod tenGodOf(Stem day, Stem other) {
  const int relation = mod(idx(elementOf(other)) - idx(elementOf(day)), 5);
  const bool same = idx(day) % 2 == idx(other) % 2;
  return static_cast<TenGod>(relation * 2 + (same ? 0 : 1));
}

std::string_view tenGodName(TenGod g) {
  static constexpr std::string_view kNames[10] = {"비견", "겁재", "식신", "상관", "편재",
                                                  "정재", "편관", "정관", "편인", "정인"};
  return kNames[static_cast<size_t>(g)];
}

std::string_view gyeokName(Gyeok g) {
  static constexpr std::string_view kNames[11] = {"식신격", "상관격", "편재격", "정재격",
                                                  "편관격", "정관격", "편인격", "정인격",
                                                  "건록격", "양인격", "월겁격"};
  return kNames[static_cast<size_t>(g)];
}

std::string_view gyeokRuleText(GyeokRule r) {
  static constexpr std::string_view kTexts[10] = {"월지가 일간의 건록",
                                                  "월지가 일간의 양인",
                                                  "子午卯酉 월은 본기",
                                                  "사령한 지장간이 투출",
                                                  "지장간 하나만 투출",
                                                  "투출한 것 중 본기",
                                                  "여기와 중기가 함께 투출: 규칙으로 정해지지 않음",
                                                  "투출 없음: 본기",
                                                  "투출 없음, 본기가 비겁: 사령",
                                                  "본기가 비겁이고 투출·사령으로 정할 것이 없음"};
  return kTexts[static_cast<size_t>(r)];
}

namespace {

bool sibling(Stem day, Stem s) {
  return elementOf(day) == elementOf(s);
}

std::optional<Gyeok> gyeokOfStem(Stem day, Stem s) {
  const TenGod g = tenGodOf(day, s);
  if (g == TenGod::Bigyeon || g == TenGod::Geopjae) return std::nullopt;
  return static_cast<Gyeok>(static_cast<int>(g) - 2);
}

// One precedence over the month's hidden stems: with `commandingFirst` the 사령 stem that shows
// goes before the main stem that shows (and, when none shows, the main stem before 사령 stays the
// same); without it the main stem goes first and 사령 is not asked.
GyeokChoice chooseGyeok(Stem day, Branch month, const std::array<Stem, 3> &shown, Stem commanding,
                        bool commandingFirst, bool &tie) {
  tie = false;
  const HiddenShares h = hiddenSharesOf(month);
  const Stem main = h.items[static_cast<size_t>(h.count - 1)].stem;
  auto choice = [&](Stem s, GyeokRule r) {
    return GyeokChoice{gyeokOfStem(day, s).value_or(Gyeok::Wolgeop), s, r};
  };
  const int m = idx(month);
  if (m == 0 || m == 3 || m == 6 || m == 9) return choice(main, GyeokRule::Wangji);
  // The hidden stems that show, siblings of the day stem aside (they name no 격 of their own).
  std::array<Stem, 3> up{};
  int n = 0;
  bool mainUp = false, commandingUp = false;
  for (int i = 0; i < h.count; ++i) {
    const Stem s = h.items[static_cast<size_t>(i)].stem;
    if (sibling(day, s)) continue;
    for (const Stem t : shown)
      if (t == s) {
        up[static_cast<size_t>(n++)] = s;
        mainUp = mainUp || s == main;
        commandingUp = commandingUp || s == commanding;
        break;
      }
  }
  if (commandingFirst && commandingUp) return choice(commanding, GyeokRule::ShownCommanding);
  if (n == 1) return choice(up[0], GyeokRule::ShownOne);
  if (mainUp) return choice(main, GyeokRule::ShownMain);
  if (n > 1) {
    tie = true;
    return choice(up[0], GyeokRule::ShownTie);
  }
  if (!sibling(day, main)) return choice(main, GyeokRule::NoneShownMain);
  if (commandingFirst && !sibling(day, commanding))
    return choice(commanding, GyeokRule::NoneShownCommanding);
  return GyeokChoice{Gyeok::Wolgeop, main, GyeokRule::Sibling};
}

} // namespace

Gyeokguk gyeokgukOf(Stem day, Branch month, const std::array<Stem, 3> &shown, Stem commanding) {
  Gyeokguk out;
  const HiddenShares h = hiddenSharesOf(month);
  const Stem main = h.items[static_cast<size_t>(h.count - 1)].stem;
  if (kRok[static_cast<size_t>(idx(day))] == month) {
    out.choice = {Gyeok::Geonrok, main, GyeokRule::Geonrok};
    return out;
  }
  if (kYangin[static_cast<size_t>(idx(day))] == month) {
    out.choice = {Gyeok::Yangin, main, GyeokRule::Yangin};
    return out;
  }
  bool tie = false, otherTie = false;
  out.choice = chooseGyeok(day, month, shown, commanding, true, tie);
  const GyeokChoice mainFirst = chooseGyeok(day, month, shown, commanding, false, otherTie);
  out.open = tie;
  if (mainFirst.gyeok != out.choice.gyeok) {
    out.open = true;
    out.other = mainFirst;
  } else if (tie) {
    // Two stems shown alike: the second is the other reading.
    for (int i = 0; i < h.count; ++i) {
      const Stem s = h.items[static_cast<size_t>(i)].stem;
      if (s == out.choice.stem || sibling(day, s)) continue;
      if (std::find(shown.begin(), shown.end(), s) != shown.end()) {
        out.other =
            GyeokChoice{gyeokOfStem(day, s).value_or(Gyeok::Wolgeop), s, GyeokRule::ShownTie};
        break;
      }
    }
  }
  return out;
}

Gyeokguk gyeokgukOf(const Tpalja &c) {
  const Stem day = c.stemAt(Position::Day).stem().value_or(Stem::Gap);
  const Branch month = c.branchAt(Position::Month).branch().value_or(Branch::In);
  // Without the hour, the month stem stands in its place: it adds no stem that does not show.
  const Position first = c.hourKnown() ? Position::Hour : Position::Month;
  const std::array<Stem, 3> shown = {c.stemAt(first).stem().value_or(day),
                                     c.stemAt(Position::Month).stem().value_or(day),
                                     c.stemAt(Position::Year).stem().value_or(day)};
  return gyeokgukOf(day, month, shown, saryeongOf(c).stem);
}

EokbuHint eokbuOf(Stem day, int32_t score) {
  EokbuHint h;
  h.score = score;
  const std::string_view verdict = verdictOf(score);
  if (verdict == "신강" || verdict == "극신강") {
    h.groups = {GodGroup::Siksang, GodGroup::Jaeseong, GodGroup::Gwanseong};
    h.groupCount = 3;
  } else if (verdict == "신약" || verdict == "극신약") {
    h.groups = {GodGroup::Inseong, GodGroup::Bigeop, GodGroup::Bigeop};
    h.groupCount = 2;
  }
  const int e = idx(elementOf(day));
  for (int i = 0; i < h.groupCount; ++i) {
    const int element = mod(e + static_cast<int>(h.groups[static_cast<size_t>(i)]), 5);
    h.stems[static_cast<size_t>(h.stemCount++)] = stemAt(element * 2);
    h.stems[static_cast<size_t>(h.stemCount++)] = stemAt(element * 2 + 1);
  }
  return h;
}

JohuHint johuOf(Stem day, Branch month) {
  const JohuRow &r = kJohu[static_cast<size_t>(idx(day))][static_cast<size_t>(idx(month))];
  return {day, month, r.stems, r.count};
}

std::string_view samjaeKindName(SamjaeKind k) {
  static constexpr std::string_view kNames[3] = {"들삼재", "눌삼재", "날삼재"};
  return kNames[static_cast<size_t>(k)];
}

std::array<Branch, 3> samjaeBranches(Branch yearBranch) {
  return samjaeOfGroup(yearBranch);
}

std::optional<SamjaeKind> samjaeKindOf(Branch birth, Branch year) {
  const auto b = samjaeOfGroup(birth);
  for (int i = 0; i < 3; ++i)
    if (b[static_cast<size_t>(i)] == year) return static_cast<SamjaeKind>(i);
  return std::nullopt;
}

std::vector<SamjaeYear> samjaeYearsOf(const Tpalja &c, int32_t currentYear) {
  const Branch birth = c.branchAt(Position::Year).branch().value_or(Branch::Ja);
  const int32_t first = c.birthYear();
  const int32_t last = c.aDaeunNo()[9] + c.birthYear() - 1 + 9;
  const CurrentLuck now = currentYear ? currentLuckOf(c, currentYear) : CurrentLuck{};
  int32_t from = 0, to = -1; // the current decade's years
  if (now.decade >= 0) {
    from = c.aDaeunNo()[static_cast<size_t>(now.decade)] + c.birthYear() - 1;
    to = from + 9;
  }
  std::vector<SamjaeYear> out;
  for (int32_t y = first; y <= last; ++y) {
    const int g = mod(y - 4, 60); // the year's pillar (甲子 1984)
    if (const auto k = samjaeKindOf(birth, branchAt(g % 12)))
      out.push_back({y, g, *k, y >= from && y <= to});
  }
  return out;
}

std::string_view commonStarName(CommonStar s) {
  static constexpr std::string_view kNames[10] = {"홍염", "현침", "학당", "금여", "고신",
                                                  "과숙", "천라", "지망", "백호", "괴강"};
  return kNames[static_cast<size_t>(s)];
}

CommonStarBasis commonStarBasis(CommonStar s) {
  switch (s) {
  case CommonStar::Hongyeom:
  case CommonStar::Hakdang:
  case CommonStar::Geumyeo:
    return CommonStarBasis::DayStem;
  case CommonStar::Hyeonchim:
    return CommonStarBasis::Character;
  case CommonStar::Gosin:
  case CommonStar::Gwasuk:
    return CommonStarBasis::YearBranch;
  case CommonStar::Cheonra:
  case CommonStar::Jimang:
    return CommonStarBasis::Branches;
  case CommonStar::Baekho:
  case CommonStar::Goegang:
    return CommonStarBasis::Pillar;
  }
  return CommonStarBasis::Pillar;
}

std::string_view commonStarBasisName(CommonStarBasis b) {
  static constexpr std::string_view kNames[5] = {"일간", "연지", "글자", "지지", "기둥"};
  return kNames[static_cast<size_t>(b)];
}

CommonStarHits commonStarsOf(const std::array<int, 4> &natal) {
  CommonStarHits out;
  auto hit = [&](CommonStar s, int at, bool onStem) {
    out.items[static_cast<size_t>(out.count++)] = {s, static_cast<Position>(at), onStem};
  };
  const Stem day = stemAt(mod(natal[1], 60) % 10);
  const Branch year = branchAt(mod(natal[3], 60) % 12);
  // A pillar not known (the hour of a birth without one, -1) holds no branch and bears no star.
  bool present[12] = {};
  for (int g : natal)
    if (g >= 0) present[mod(g, 60) % 12] = true;
  const bool cheonra = present[idx(Branch::Sul)] && present[idx(Branch::Hae)];
  const bool jimang = present[idx(Branch::Jin)] && present[idx(Branch::Sa)];
  for (int i = 0; i < 4; ++i) {
    if (natal[static_cast<size_t>(i)] < 0) continue;
    const int g = mod(natal[static_cast<size_t>(i)], 60);
    const Stem s = stemAt(g % 10);
    const Branch b = branchAt(g % 12);
    const size_t d = static_cast<size_t>(idx(day));
    if (b == kHongyeom[d]) hit(CommonStar::Hongyeom, i, false);
    if (isHyeonchimStem(s)) hit(CommonStar::Hyeonchim, i, true);
    if (isHyeonchimBranch(b)) hit(CommonStar::Hyeonchim, i, false);
    if (b == kHakdang[d]) hit(CommonStar::Hakdang, i, false);
    if (b == kGeumyeo[d]) hit(CommonStar::Geumyeo, i, false);
    if (i != 3 && b == kGosin[static_cast<size_t>(seasonOf(year))])
      hit(CommonStar::Gosin, i, false);
    if (i != 3 && b == kGwasuk[static_cast<size_t>(seasonOf(year))])
      hit(CommonStar::Gwasuk, i, false);
    if (cheonra && (b == Branch::Sul || b == Branch::Hae)) hit(CommonStar::Cheonra, i, false);
    if (jimang && (b == Branch::Jin || b == Branch::Sa)) hit(CommonStar::Jimang, i, false);
    if (isBaekho(g)) hit(CommonStar::Baekho, i, false);
    if (isGoegang(g)) hit(CommonStar::Goegang, i, false);
  }
  return out;
}

CommonStarHits commonStarsOf(const Tpalja &c) {
  const CommonStarHits all = commonStarsOf(c.pillarIndexes());
  CommonStarHits out;
  for (const CommonStarHit &h : all)
    if (!c.sinsalAt(h.at).contains(commonStarName(h.star)))
      out.items[static_cast<size_t>(out.count++)] = h;
  return out;
}

std::string stemsText(const Stem *stems, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i) s += ' ';
    s += stemText(stems[i]);
  }
  return s;
}

std::string saryeongText(const Saryeong &s) {
  const int64_t minutes = std::max<int64_t>(0, s.minutes);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s (%s) · %s월 절입 후 %lld일 %lld시간", stemText(s.stem).c_str(),
                text(saryeongPartName(s)).c_str(), branchText(s.month).c_str(),
                static_cast<long long>(minutes / 1440),
                static_cast<long long>(minutes % 1440 / 60));
  return buf;
}

std::string eokbuReason(const EokbuHint &h) {
  const std::string verdict = text(verdictOf(h.score));
  std::string s = "점수 " + std::to_string(h.score) + " " + verdict;
  if (h.groupCount == 0) return s + ": 억부로 더하거나 덜 것이 뚜렷하지 않음";
  s += h.groupCount == 3 ? ": 설기·극 (" : ": 생조 (";
  for (int i = 0; i < h.groupCount; ++i) {
    if (i) s += "·";
    s += kTenGodGroups[static_cast<size_t>(h.groups[static_cast<size_t>(i)])];
  }
  return s + ")";
}

std::string johuReason(const JohuHint &h) {
  return stemText(h.day) + " 일간 " + branchText(h.month) + "월: 『궁통보감』 " +
         stemsText(h.stems.data(), h.count);
}

std::vector<ReadingRow> readingRows(const Tpalja &c, int32_t currentYear) {
  std::vector<ReadingRow> rows;
  const Saryeong s = saryeongOf(c);
  rows.push_back({"사령", saryeongText(s)});
  const Gyeokguk g = gyeokgukOf(c);
  std::string gt =
      text(gyeokName(g.choice.gyeok)) + " (" + text(gyeokRuleText(g.choice.rule)) + ")";
  if (g.other)
    gt += " · 달리 보면 " + text(gyeokName(g.other->gyeok)) + " (" +
          text(gyeokRuleText(g.other->rule)) + ")";
  rows.push_back({"격국", gt});
  const Stem day = c.stemAt(Position::Day).stem().value_or(Stem::Gap);
  const EokbuHint e = eokbuOf(day, c.TJumsu());
  std::string et = e.stemCount ? stemsText(e.stems.data(), e.stemCount) + " · " : std::string();
  rows.push_back({"용신 힌트(억부)", et + eokbuReason(e)});
  const JohuHint j = johuOf(day, s.month);
  rows.push_back({"용신 힌트(조후)", stemsText(j.stems.data(), j.count) + " · " + johuReason(j)});
  {
    const auto b = samjaeBranches(c.branchAt(Position::Year).branch().value_or(Branch::Ja));
    std::string t = branchText(b[0]) + branchText(b[1]) + branchText(b[2]) + "년";
    std::string now;
    for (const SamjaeYear &y : samjaeYearsOf(c, currentYear))
      if (y.current) {
        now += now.empty() ? " · 이번 대운: " : ", ";
        now += std::to_string(y.year) + " " + text(samjaeKindName(y.kind));
      }
    rows.push_back({"삼재", t + now});
  }
  {
    std::string t;
    for (const CommonStarHit &h : commonStarsOf(c)) {
      if (!t.empty()) t += " · ";
      const Tganji &p = c.pillarAt(h.at);
      const bool pillar = commonStarBasis(h.star) == CommonStarBasis::Pillar;
      t += text(slotShortName(static_cast<int>(h.at))) +
           (pillar     ? p.StrGanji
            : h.onStem ? p.gan.jaV
                       : p.ji.jaV) +
           " " + text(commonStarName(h.star)) + "(" +
           text(commonStarBasisName(commonStarBasis(h.star))) + ")";
    }
    rows.push_back({"신살", t.empty() ? std::string("없음") : t});
  }
  return rows;
}

} // namespace daon
