#include "ganji/palja.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "calendar/adjdate.hpp"
#include "calendar/gregorian.hpp"
#include "calendar/jeolgi.hpp"
#include "calendar/lunar.hpp"

namespace daon {
namespace {

std::string twoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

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

void appendRun(std::string &s, const RelationList &list) {
  for (auto e : list) s += e;
}

void appendSpaced(std::string &s, const LabelList &list) {
  for (auto e : list) {
    s += e;
    s += ' ';
  }
}

// Clash partners first, then the combination labels.
void appendRelation(std::string &s, const Tgan &g) {
  appendRun(s, g.Chung);
  appendRun(s, g.Hap);
}

const std::string &luckLine(std::string &s, int32_t number, const Tganji &p) {
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
  s.assign(digits, end);
  s += ':';
  appendRelation(s, p.gan);
  s += ',';
  s += p.gan.sipsinV;
  s += ',';
  s += p.StrGanji;
  s += ',';
  s += p.ji.sipsinV;
  s += ',';
  appendRelation(s, p.ji);
  s += ',';
  s += p.ji.unsungV;
  s += ',';
  appendSpaced(s, p.sinsal);
  return s;
}

} // namespace

Tpalja::Tpalja(std::string_view solardate, Sex aSex, YajaRule joja, StageMethod jungjong,
               int16_t adj, const Sky &sky)
    : sky_(&sky) {
  aSeunNo[0] = 0;
  sSolarDate = std::string(solardate);
  const Moment entered = parseBirth(solardate);
  dSolarDate = addMinutes(entered, adj);
  // The shifted moment goes through its 12-digit text, as the original does.
  const std::string shiftedText = formatBirth(dSolarDate);
  const Moment shifted = parseBirth(shiftedText);
  BirthYear = shifted.year;
  jungjongI = static_cast<int8_t>(jungjong);
  jojaI = static_cast<int8_t>(joja);

  const TAdjDate adjDate(static_cast<uint16_t>(shifted.year), shifted.month, shifted.day,
                         shifted.hour, shifted.minute);
  correctedMoment = adjDate.corrected();
  correctionMinutes = adjDate.diffMin;
  for (auto r : adjDate.reason) correctionReasons.emplace_back(r);

  const LunarDate lunar = sky.solarToLunar(entered.year, entered.month, entered.day);
  sLunaDate = std::to_string(lunar.year) + twoDigits(lunar.month) + twoDigits(lunar.day) +
              shiftedText.substr(8, 4);
  LunaYun = lunar.leap;

  const GanjiOfMoment g = sky.ganjiOfMoment(correctedMoment);
  // The year and month turn at a term's real instant. The mean model judges them, as always, by
  // the corrected moment. The precise sky's terms are real instants in UTC+9: the birth's instant
  // is its clock time corrected to the 127.5° meridian (summer time and standard-meridian
  // periods, without the region's minutes) plus 30 minutes.
  int yearGanji = g.yearGanji;
  int monthGanji = g.monthGanji;
  Moment termBasis = shifted; // where the start age of the luck is counted from
  if (sky.kind() == SkyKind::Precise) {
    const TAdjDate clock(static_cast<uint16_t>(entered.year), entered.month, entered.day,
                         entered.hour, entered.minute);
    termBasis = addMinutes(clock.corrected(), 30);
    const GanjiOfMoment real = sky.ganjiOfMoment(termBasis);
    yearGanji = real.yearGanji;
    monthGanji = real.monthGanji;
  }
  int dayIndex = g.dayGanji;
  // 야자시: the day pillar stays that of the calendar day; the hour keeps the next day's 子.
  if (joja == YajaRule::Applied && correctedMoment.hour == 23) dayIndex = (dayIndex + 59) % 60;

  gongNo = dayIndex / 10;
  gongNoYear = yearGanji / 10;
  Mganji = std::string(arrGanji(monthGanji));
  paljaV = std::string(arrGanji(g.hourGanji)) + std::string(arrGanji(dayIndex)) + Mganji +
           std::string(arrGanji(yearGanji));
  sex = static_cast<int8_t>(aSex);
  for (auto &l : sinsal) l.clear();
  ArrStrganji = {std::string(arrGanji(g.hourGanji)), std::string(arrGanji(dayIndex)), Mganji,
                 std::string(arrGanji(yearGanji))};
  auto ch = [&](int i) { return std::string_view(paljaV).substr(3 * i, 3); };
  Hgan = Tgan(ch(0));
  Hji = Tji(ch(1));
  Dgan = Tgan(ch(2));
  Dji = Tji(ch(3));
  Mgan = Tgan(ch(4));
  Mji = Tji(ch(5));
  Ygan = Tgan(ch(6));
  Yji = Tji(ch(7));

  direction = Ygan.emyangV == sex ? 1 : 0;
  const auto terms = sky.jeolgiAround(termBasis);
  DaeunNo = direction == 1
                ? calcDaeunNo(terms[2].moment.year, terms[2].moment.month, terms[2].moment.day,
                              termBasis.year, termBasis.month, termBasis.day)
                : calcDaeunNo(termBasis.year, termBasis.month, termBasis.day, terms[0].moment.year,
                              terms[0].moment.month, terms[0].moment.day);

  for (Tji *b : branches()) b->unsungV = unsungLabel(Dgan.getUnsung(b->jaV, jungjongI));
  setSipsin();
  procWonguk();
  procSinsal1();
  procSinsal2();
  procSinsal3();
  procSinsal4();
  procSinsal5();
  for (auto &l : sinsal) l.sort();
  setDaeun();
  calcJumsu();
}

void Tpalja::setSipsin() {
  Dgan.sipsinV = "본원";
  for (Tgan *o : {static_cast<Tgan *>(&Hgan), static_cast<Tgan *>(&Hji), static_cast<Tgan *>(&Dji),
                  static_cast<Tgan *>(&Mgan), static_cast<Tgan *>(&Mji), static_cast<Tgan *>(&Ygan),
                  static_cast<Tgan *>(&Yji)})
    o->sipsinV = Dgan.getSipsin(*o);
}

void Tpalja::procWonguk() {
  const auto s = stems();
  const auto b = branches();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (i != j) s[i]->chkGanHap(*s[j]);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (i != j) b[i]->chkJiHap(*b[j]);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) s[i]->chkAmHap(*b[j], 3);
  DelBanWon();
}

std::string Tpalja::natalBranchText() const {
  return Hji.jaV + Dji.jaV + Mji.jaV + Yji.jaV;
}

uint16_t Tpalja::natalBranchMask() const {
  return bit(Hji.branchNo()) | bit(Dji.branchNo()) | bit(Mji.branchNo()) | bit(Yji.branchNo());
}

void Tpalja::DelBanWon() {
  const uint16_t present = natalBranchMask();
  for (Tji *b : branches()) dropIncompleteDirectional(present, b->Hap);
}

void Tpalja::calcJumsu() {
  Dgan.jumsu = 0;
  struct Base {
    Tgan *obj;
    int8_t points;
  };
  for (const Base &p : {Base{&Hgan, 12}, Base{&Mgan, 12}, Base{&Ygan, 8}, Base{&Dji, 20},
                        Base{&Yji, 8}, Base{&Mji, 25}, Base{&Hji, 15}})
    p.obj->jumsu = supports(p.obj->sipsinV) ? p.points : 0;

  const std::string_view m = Mji.jaV, h = Hji.jaV, e = Dgan.OhangV;
  const bool winterMonth = m == "丑" || m == "亥" || m == "子";
  if (m == "丑") {
    const auto &s = Mji.sipsinV;
    Mji.jumsu = (s == "식신" || s == "상관" || s == "편재" || s == "정재") ? 0 : 13;
  }
  if (m == "未" && (Mji.sipsinV == "정인" || Mji.sipsinV == "편인")) Mji.jumsu = 13;
  if (winterMonth && h == "丑" && supports(Hji.sipsinV)) Hji.jumsu = 8;
  if (e == "水" && winterMonth && h == "丑") Hji.jumsu = 8;
  if (e == "火" && m == "未") Mji.jumsu = 13;
  if (e == "火" && (m == "巳" || m == "午" || m == "未") && h == "未") Hji.jumsu = 8;

  TJumsu = Hgan.jumsu + Mgan.jumsu + Ygan.jumsu + Hji.jumsu + Dji.jumsu + Mji.jumsu + Yji.jumsu;
  GangYak = verdictOf(TJumsu);
}

std::string_view Tpalja::verdictOf(int32_t score) {
  return score <= 10   ? "극신약"
         : score <= 39 ? "신약"
         : score <= 54 ? "중화"
         : score <= 74 ? "신강"
                       : "극신강";
}

uint8_t Tpalja::calcDaeunNo(int32_t y1, int m1, int d1, int32_t y2, int m2, int d2) {
  int64_t n = std::llabs(civilDayNumber(y1, m1, d1) - civilDayNumber(y2, m2, d2));
  if (n <= 1) n = 2;
  return static_cast<uint8_t>(n / 3 + (n % 3 == 2 ? 1 : 0));
}

void Tpalja::labelLuckPillar(Tganji &p, bool withStage) const {
  if (withStage) p.ji.unsungV = unsungLabel(Dgan.getUnsung(p.ji.jaV, jungjongI));
  p.gan.sipsinV = Dgan.getSipsin(p.gan);
  p.ji.sipsinV = Dgan.getSipsin(p.ji);
}

void Tpalja::setDaeun() {
  const int m = getGanjiNo(Mganji);
  for (int i = 0; i < 10; ++i) {
    aDaeunNo[i] = static_cast<int16_t>(10 * i + DaeunNo);
    const int p = direction == 1 ? (m + 120 + i + 1) % 60 : (m + 120 - i - 1) % 60;
    Daeun[i].emplace(arrGanji(p));
    labelLuckPillar(*Daeun[i], true);
  }
  for (auto &d : Daeun) {
    procDaeSeun(d->gan, d->ji, -1);
    procUnSinsal(*d);
  }
}

// The luck of late decades can reach past the years a sky covers; there the mean model answers,
// which agrees with every sky on mid-May and 20 January, far from any month-opening term.
const Sky &Tpalja::luckSky(int32_t year) const {
  return sky_->covers(year) ? *sky_ : meanSky();
}

void Tpalja::setSeun(int16_t iDaeunNO) {
  const int32_t y0 = iDaeunNO + BirthYear - 1;
  const int y = luckSky(y0).ganjiOfMoment({y0, 5, 19, 7, 10}).yearGanji;
  for (int i = 0; i < 10; ++i) {
    aSeunNo[i] = y0 + i;
    aSeunAge[i] = iDaeunNO + i;
    Seun[i].emplace(arrGanji((y + 60 + i) % 60));
    labelLuckPillar(*Seun[i], true);
  }
}

void Tpalja::setWalun(int32_t iYear) {
  const int q = luckSky(iYear).ganjiOfMoment({iYear, 1, 20, 7, 10}).monthGanji;
  for (int i = 0; i < 12; ++i) {
    walun[i].emplace(arrGanji((q + 60 + i) % 60));
    labelLuckPillar(*walun[i], false);
  }
}

void Tpalja::procDaeSeun(Tgan &aGan, Tji &aji, int16_t DaeNo) {
  aGan.Hap.clear();
  aGan.Chung.clear();
  aji.Hap.clear();
  aji.Chung.clear();
  const auto s = stems();
  const auto b = branches();
  for (Tgan *n : s) aGan.chkGanHap(*n);
  for (Tji *n : b) aji.chkJiHap(*n);
  for (Tji *n : b) aGan.chkAmHap(*n, 1);
  for (Tgan *n : s) n->chkAmHap(aji, 2);
  DelBanDea(aji, DaeNo);
}

void Tpalja::DelBanDea(Tji &aj, int16_t DaeNo) {
  uint16_t present = natalBranchMask() | bit(aj.branchNo());
  if (DaeNo != -1) present |= bit(Daeun[DaeNo]->ji.branchNo());
  dropIncompleteDirectional(present, aj.Hap);
}

void Tpalja::procSinsal1() {
  const int k = Dgan.stemNo();
  const int col = jungjongI == 0 ? 0 : 1;
  const auto b = branches();
  for (int i = 0; i < 4; ++i) {
    const int g = i == 1 ? gongNoYear : gongNo;
    const int br = b[i]->branchNo();
    if (br < 0) continue;
    if (br == kGongmangIdx[g][0]) sinsal[i].emplace_back("공망");
    if (br == kGongmangIdx[g][1]) sinsal[i].emplace_back("공망");
    if (k < 0) continue;
    const DayStemIdx &r = kDayStemIdx[k];
    if (br == r.cheonA) sinsal[i].emplace_back("천을");
    if (br == r.cheonB) sinsal[i].emplace_back("천을");
    if (br == r.amnok[col]) sinsal[i].emplace_back("암록");
    if (br == r.munchang[col]) sinsal[i].emplace_back("문창");
    if (br == r.yangin[col]) sinsal[i].emplace_back("양인");
  }
}

void Tpalja::procSinsal2() {
  const int m = Mji.branchNo();
  if (m < 0) return;
  const MonthIdx &r = kMonthIdx[m];
  const auto s = stems();
  const auto b = branches();
  for (int i = 0; i < 4; ++i) {
    const int st = s[i]->stemNo();
    if (st < 0) continue;
    if (st == r.cheondeokStem) sinsal[i].emplace_back("천덕");
    if (st == r.woldeok) sinsal[i].emplace_back("월덕");
    if (st == r.wolgong) sinsal[i].emplace_back("월공");
  }
  for (int i = 0; i < 4; ++i) {
    const int br = b[i]->branchNo();
    if (br < 0) continue;
    if (br == r.cheondeokBranch) sinsal[i].emplace_back("천덕");
    if (br == r.cheonui) sinsal[i].emplace_back("천의");
  }
}

void Tpalja::procSinsal3() {
  const auto b = branches();
  for (int i = 0; i < 4; ++i) {
    uint16_t others = 0; // the natal branches at the other positions
    for (int j = 0; j < 4; ++j)
      if (j != i) others |= bit(b[j]->branchNo());
    const uint16_t all = others | bit(b[i]->branchNo());
    for (int k = 0; k < 12; ++k) {
      if (b[i]->branchNo() != kHarmonyIdx[k].star) continue;
      // 화개 belongs to its own group, so only the other positions count for it.
      const bool present = ((kHarmony[k].ownGroup ? others : all) & kHarmonyIdx[k].group) != 0;
      if (present && !sinsal[i].contains(kHarmony[k].label))
        sinsal[i].emplace_back(kHarmony[k].label);
    }
  }
}

void Tpalja::procSinsal4() {
  if (isGoegang(ArrStrganji[1])) sinsal[1].emplace_back("괴강");
  if (isBaekho(ArrStrganji[1])) sinsal[1].emplace_back("백호");
  for (int i : {0, 2, 3}) {
    if (sinsal[1].contains("괴강") && isGoegang(ArrStrganji[i])) sinsal[i].emplace_back("괴강");
    if (sinsal[1].contains("백호") && isBaekho(ArrStrganji[i])) sinsal[i].emplace_back("백호");
  }
}

void Tpalja::procSinsal5() {
  if (isGwimun(Hji.jaV + Dji.jaV)) sinsal[0].emplace_back("귀문");
  if (isGwimun(Dji.jaV + Mji.jaV)) sinsal[2].emplace_back("귀문");
}

void Tpalja::procUnSinsal(Tganji &Aganji) {
  LabelList &L = Aganji.sinsal;
  L.clear();
  const int S = Aganji.gan.stemNo(), B = Aganji.ji.branchNo();
  if (B >= 0) {
    if (B == kGongmangIdx[gongNo][0]) L.emplace_back("공망");
    if (B == kGongmangIdx[gongNo][1]) L.emplace_back("공망");
    if (const int k = Dgan.stemNo(); k >= 0) {
      const DayStemIdx &r = kDayStemIdx[k];
      const int col = jungjongI == 0 ? 0 : 1;
      if (B == r.cheonA) L.emplace_back("천을");
      if (B == r.cheonB) L.emplace_back("천을");
      if (B == r.amnok[col]) L.emplace_back("암록");
      if (B == r.munchang[col]) L.emplace_back("문창");
      if (B == r.yangin[col]) L.emplace_back("양인");
    }
  }
  if (const int m = Mji.branchNo(); m >= 0) {
    const MonthIdx &r = kMonthIdx[m];
    if (S >= 0 && S == r.cheondeokStem) L.emplace_back("천덕");
    if (B >= 0 && B == r.cheondeokBranch) L.emplace_back("천덕");
    if (B >= 0 && B == r.cheonui) L.emplace_back("천의");
    if (S >= 0 && S == r.woldeok) L.emplace_back("월덕");
    if (S >= 0 && S == r.wolgong) L.emplace_back("월공");
  }
  L.sort();
  const uint16_t natal = natalBranchMask();
  for (int k = 0; k < 12; ++k) {
    if (B < 0 || B != kHarmonyIdx[k].star) continue;
    if ((natal & kHarmonyIdx[k].group) != 0 && !L.contains(kHarmony[k].label)) {
      L.emplace_back(kHarmony[k].label);
      L.sort();
    }
  }
  if (sinsal[1].contains("괴강") && isGoegang(Aganji.StrGanji)) L.emplace_back("괴강");
  if (sinsal[1].contains("백호") && isBaekho(Aganji.StrGanji)) L.emplace_back("백호");
  if (isGwimun(Aganji.ji.jaV + Dji.jaV)) L.emplace_back("귀문");
}

bool Tpalja::chkHyung(std::string_view str) {
  auto has = [&](std::string_view c) { return str.find(c) != std::string_view::npos; };
  return (has("寅") && has("巳") && has("申")) || (has("丑") && has("戌") && has("未"));
}

void Tpalja::procHyung(Tganji &Aganji, int32_t no) {
  std::string t = natalBranchText();
  if (no != -1) t += Daeun[no]->ji.jaV;
  t += Aganji.ji.jaV;
  if (chkHyung(t)) Aganji.sinsal.emplace_back("삼형");
}

void Tpalja::selectDaeun(int k) {
  SelectedDaeun = k;
  procDaeSeun(Daeun[k]->gan, Daeun[k]->ji, -1);
  procUnSinsal(*Daeun[k]);
  setSeun(aDaeunNo[k]);
}

void Tpalja::selectSeun(int k) {
  procDaeSeun(Seun[k]->gan, Seun[k]->ji, static_cast<int16_t>(SelectedDaeun));
  procUnSinsal(*Seun[k]);
  procHyung(*Seun[k], SelectedDaeun);
  setWalun(aSeunNo[k]);
}

// Writes the report line by line into one scratch buffer and hands each line to emit.
template <class Emit> void Tpalja::writeReport(Emit emit) const {
  static constexpr std::string_view kSex[2] = {"여성", "남성"};
  static constexpr std::string_view kMethod[2] = {"연해자평식", "명리정종식"};
  static constexpr std::string_view kJoja[2] = {"야자시 미적용", "야자시 적용"};
  static constexpr std::string_view kPos[4] = {"시:", "일:", "월:", "년:"};
  auto label = [](const std::string_view(&t)[2], int v) { return t[v == 1 ? 1 : 0]; };
  std::string line;
  line.reserve(256);
  auto lineOf = [&](auto &&...parts) -> const std::string & {
    line.clear();
    (line.append(parts), ...);
    return line;
  };
  const std::string_view s = sSolarDate;
  emit(lineOf(s.substr(0, 4), "년 ", s.substr(4, 2), "월 ", s.substr(6, 2), "일 ", s.substr(8, 2),
              "시 ", s.substr(10, 2), "분 출생, 양력 "));
  emit(lineOf(label(kSex, sex), ",", label(kMethod, jungjongI), ", ", label(kJoja, jojaI)));
  emit(lineOf("점수 : ", std::to_string(TJumsu)));
  emit(lineOf("원국 시,일,월,년"));
  const auto st = stems();
  const auto br = branches();
  // The four natal columns, hour first, joined by commas.
  auto columns = [&](const auto &objs, auto part) -> const std::string & {
    line.clear();
    for (size_t i = 0; i < objs.size(); ++i) {
      if (i) line += ',';
      part(*objs[i]);
    }
    return line;
  };
  emit(columns(st, [&](const Tgan &g) { appendRelation(line, g); }));
  emit(columns(st, [&](const Tgan &g) { line += g.sipsinV; }));
  emit(columns(st, [&](const Tgan &g) { line += g.jaV; }));
  emit(columns(br, [&](const Tji &g) { line += g.jaV; }));
  emit(columns(br, [&](const Tji &g) { line += g.sipsinV; }));
  emit(columns(br, [&](const Tji &g) { appendRelation(line, g); }));
  emit(columns(br, [&](const Tji &g) { line += g.jijanggan; }));
  emit(columns(br, [&](const Tji &g) { line += g.unsungV; }));
  for (int i = 0; i < 4; ++i) {
    line.assign(kPos[i]);
    appendSpaced(line, sinsal[i]);
    emit(line);
  }
  emit(lineOf("대운"));
  for (int i = 0; i < 10; ++i) emit(luckLine(line, aDaeunNo[i], *Daeun[i]));
  if (aSeunNo[0] != 0) {
    emit(lineOf("세운"));
    for (int i = 0; i < 10; ++i) emit(luckLine(line, aSeunNo[i], *Seun[i]));
  }
}

void Tpalja::FillAlltext() {
  Alltext.clear();
  writeReport([this](const std::string &line) { Alltext.push_back(line); });
}

void Tpalja::appendReport(std::string &out) const {
  writeReport([&out](const std::string &line) {
    out += line;
    out += '\n';
  });
}

} // namespace daon
