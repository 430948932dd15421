#include "ganji/palja.hpp"

#include <cstdio>
#include <cstdlib>

#include "calendar/adjdate.hpp"
#include "calendar/jeolgi.hpp"
#include "calendar/lunar.hpp"

namespace daon {
namespace {

int digits(std::string_view s, size_t pos, size_t len) {
  int v = 0;
  for (size_t i = pos; i < pos + len && i < s.size(); ++i) v = v * 10 + (s[i] - '0');
  return v;
}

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

bool containsAll(std::string_view text, const std::string_view (&members)[3]) {
  for (auto m : members)
    if (text.find(m) == std::string_view::npos) return false;
  return true;
}

void removeFirst(LabelList &list, std::string_view label) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (*it == label) {
      list.erase(it);
      return;
    }
}

bool supports(std::string_view sipsin) {
  return sipsin == "정인" || sipsin == "편인" || sipsin == "비견" || sipsin == "겁재";
}

std::string run(const LabelList &list) {
  std::string s;
  for (const auto &e : list) s += e;
  return s;
}

std::string spaced(const LabelList &list) {
  std::string s;
  for (const auto &e : list) {
    s += e;
    s += ' ';
  }
  return s;
}

std::string relationText(const Tgan &g) { return run(g.Chung) + run(g.Hap); }

std::string luckLine(int32_t number, const Tganji &p) {
  return std::to_string(number) + ":" + relationText(p.gan) + "," + p.gan.sipsinV + "," +
         p.StrGanji + "," + p.ji.sipsinV + "," + relationText(p.ji) + "," + p.ji.unsungV + "," +
         spaced(p.sinsal);
}

} // namespace

Moment parseBirth(std::string_view s) {
  return {digits(s, 0, 4), static_cast<uint16_t>(digits(s, 4, 2)),
          static_cast<uint16_t>(digits(s, 6, 2)), static_cast<uint16_t>(digits(s, 8, 2)),
          static_cast<uint16_t>(digits(s, 10, 2))};
}

std::string formatBirth(const Moment &m) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u%02u%02u", m.year, unsigned{m.month},
                unsigned{m.day}, unsigned{m.hour}, unsigned{m.minute});
  return buf;
}

Moment addMinutes(const Moment &m, int64_t minutes) {
  int64_t total = civilDayNumber(m.year, m.month, m.day) * 1440 + m.hour * 60 + m.minute + minutes;
  int64_t days = total / 1440;
  int64_t rest = total % 1440;
  if (rest < 0) {
    rest += 1440;
    --days;
  }
  const Date d = civilDateFromDayNumber(days);
  return {d.year, d.month, d.day, static_cast<uint16_t>(rest / 60),
          static_cast<uint16_t>(rest % 60)};
}

Tpalja::Tpalja(std::string_view solardate, int8_t aSex, int8_t joja, int8_t jungjong,
               int16_t adj) {
  aSeunNo[0] = 0;
  sSolarDate = std::string(solardate);
  const Moment entered = parseBirth(solardate);
  dSolarDate = addMinutes(entered, adj);
  // The shifted moment goes through its 12-digit text, as the original does.
  const std::string shiftedText = formatBirth(dSolarDate);
  const Moment shifted = parseBirth(shiftedText);
  BirthYear = shifted.year;
  jungjongI = jungjong;
  jojaI = joja;

  const TAdjDate adjDate(static_cast<uint16_t>(shifted.year), shifted.month, shifted.day,
                         shifted.hour, shifted.minute);
  correctedMoment = {adjDate.year, adjDate.month, adjDate.day, adjDate.hour, adjDate.minite};
  correctionMinutes = adjDate.diffMin;
  for (auto r : adjDate.reason) correctionReasons.emplace_back(r);

  const LunarDate lunar = solarToLunar(entered.year, entered.month, entered.day);
  sLunaDate = std::to_string(lunar.year) + twoDigits(lunar.month) + twoDigits(lunar.day) +
              shiftedText.substr(8, 4);
  LunaYun = lunar.leap;

  const GanjiOfMoment g = getGanjiOfMoment(correctedMoment);
  int dayIndex = g.dayGanji;
  // 야자시: the day pillar stays that of the calendar day; the hour keeps the next day's 子.
  if (joja == 1 && correctedMoment.hour == 23) dayIndex = (dayIndex + 59) % 60;

  gongNo = dayIndex / 10;
  gongNoYear = g.yearGanji / 10;
  Mganji = std::string(arrGanji(g.monthGanji));
  paljaV = std::string(arrGanji(g.hourGanji)) + std::string(arrGanji(dayIndex)) + Mganji +
           std::string(arrGanji(g.yearGanji));
  sex = aSex;
  for (auto &l : sinsal) l.clear();
  ArrStrganji = {std::string(arrGanji(g.hourGanji)), std::string(arrGanji(dayIndex)), Mganji,
                 std::string(arrGanji(g.yearGanji))};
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
  const auto terms = getJeolgiAround(shifted);
  DaeunNo = direction == 1 ? calcDaeunNo(terms[2].moment.year, terms[2].moment.month,
                                         terms[2].moment.day, shifted.year, shifted.month,
                                         shifted.day)
                           : calcDaeunNo(shifted.year, shifted.month, shifted.day,
                                         terms[0].moment.year, terms[0].moment.month,
                                         terms[0].moment.day);

  for (Tji *b : branches()) b->unsungV = unsungLabel(Dgan.getUnsung(b->jaV, jungjongI));
  setSipsin();
  procWonguk();
  procSinsal1();
  procSinsal2();
  procSinsal3();
  procSinsal4();
  procSinsal5();
  for (auto &l : sinsal) sortLabels(l);
  setDaeun();
  calcJumsu();
}

void Tpalja::setSipsin() {
  Dgan.sipsinV = "본원";
  for (Tgan *o : {static_cast<Tgan *>(&Hgan), static_cast<Tgan *>(&Hji),
                  static_cast<Tgan *>(&Dji), static_cast<Tgan *>(&Mgan),
                  static_cast<Tgan *>(&Mji), static_cast<Tgan *>(&Ygan),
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

void Tpalja::DelBanWon() {
  const std::string t = natalBranchText();
  for (const auto &group : kDirectional)
    if (!containsAll(t, group.members))
      for (Tji *b : branches()) removeFirst(b->Hap, group.label);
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
    Daeun[i] = std::make_unique<Tganji>(arrGanji(p));
    labelLuckPillar(*Daeun[i], true);
  }
  for (auto &d : Daeun) {
    procDaeSeun(d->gan, d->ji, -1);
    procUnSinsal(*d);
  }
}

void Tpalja::setSeun(int16_t iDaeunNO) {
  const int32_t y0 = iDaeunNO + BirthYear - 1;
  const int y = getGanjiOfMoment(y0, 5, 19, 7, 10).yearGanji;
  for (int i = 0; i < 10; ++i) {
    aSeunNo[i] = y0 + i;
    aSeunAge[i] = iDaeunNO + i;
    Seun[i] = std::make_unique<Tganji>(arrGanji((y + 60 + i) % 60));
    labelLuckPillar(*Seun[i], true);
  }
}

void Tpalja::setWalun(int32_t iYear) {
  const int q = getGanjiOfMoment(iYear, 1, 20, 7, 10).monthGanji;
  for (int i = 0; i < 12; ++i) {
    walun[i] = std::make_unique<Tganji>(arrGanji((q + 60 + i) % 60));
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
  std::string t = natalBranchText();
  if (DaeNo != -1) t += Daeun[DaeNo]->ji.jaV;
  t += aj.jaV;
  for (const auto &group : kDirectional)
    if (!containsAll(t, group.members)) removeFirst(aj.Hap, group.label);
}

void Tpalja::procSinsal1() {
  const int k = stemIndex(Dgan.jaV);
  const auto b = branches();
  for (int i = 0; i < 4; ++i) {
    const int g = i == 1 ? gongNoYear : gongNo;
    const std::string_view br = b[i]->jaV;
    if (br == kGongmang[g][0]) sinsal[i].emplace_back("공망");
    if (br == kGongmang[g][1]) sinsal[i].emplace_back("공망");
    if (k < 0) continue;
    const DayStemRow &r = kDayStem[k];
    const int col = jungjongI == 0 ? 0 : 1;
    if (br == r.cheonA) sinsal[i].emplace_back("천을");
    if (br == r.cheonB) sinsal[i].emplace_back("천을");
    if (br == r.amnok[col]) sinsal[i].emplace_back("암록");
    if (br == r.munchang[col]) sinsal[i].emplace_back("문창");
    if (!r.yangin[col].empty() && br == r.yangin[col]) sinsal[i].emplace_back("양인");
  }
}

void Tpalja::procSinsal2() {
  const int m = branchIndex(Mji.jaV);
  if (m < 0) return;
  const MonthRow &r = kMonth[m];
  const auto s = stems();
  const auto b = branches();
  for (int i = 0; i < 4; ++i) {
    const std::string_view st = s[i]->jaV;
    if (st == r.cheondeok) sinsal[i].emplace_back("천덕");
    if (st == r.woldeok) sinsal[i].emplace_back("월덕");
    if (st == r.wolgong) sinsal[i].emplace_back("월공");
  }
  for (int i = 0; i < 4; ++i) {
    const std::string_view br = b[i]->jaV;
    if (br == r.cheondeok) sinsal[i].emplace_back("천덕");
    if (br == r.cheonui) sinsal[i].emplace_back("천의");
  }
}

void Tpalja::procSinsal3() {
  const auto b = branches();
  for (int i = 0; i < 4; ++i) {
    for (const auto &t : kHarmony) {
      if (b[i]->jaV != t.star) continue;
      bool present = false;
      for (int j = 0; j < 4 && !present; ++j) {
        if (t.ownGroup && j == i) continue;
        for (auto member : t.group) present = present || b[j]->jaV == member;
      }
      if (present && !holds(sinsal[i], t.label)) sinsal[i].emplace_back(t.label);
    }
  }
}

void Tpalja::procSinsal4() {
  if (isGoegang(ArrStrganji[1])) sinsal[1].emplace_back("괴강");
  if (isBaekho(ArrStrganji[1])) sinsal[1].emplace_back("백호");
  for (int i : {0, 2, 3}) {
    if (holds(sinsal[1], "괴강") && isGoegang(ArrStrganji[i])) sinsal[i].emplace_back("괴강");
    if (holds(sinsal[1], "백호") && isBaekho(ArrStrganji[i])) sinsal[i].emplace_back("백호");
  }
}

void Tpalja::procSinsal5() {
  if (isGwimun(Hji.jaV + Dji.jaV)) sinsal[0].emplace_back("귀문");
  if (isGwimun(Dji.jaV + Mji.jaV)) sinsal[2].emplace_back("귀문");
}

void Tpalja::procUnSinsal(Tganji &Aganji) {
  LabelList &L = Aganji.sinsal;
  L.clear();
  const std::string_view S = Aganji.gan.jaV, B = Aganji.ji.jaV;
  if (B == kGongmang[gongNo][0]) L.emplace_back("공망");
  if (B == kGongmang[gongNo][1]) L.emplace_back("공망");
  if (const int k = stemIndex(Dgan.jaV); k >= 0) {
    const DayStemRow &r = kDayStem[k];
    const int col = jungjongI == 0 ? 0 : 1;
    if (B == r.cheonA) L.emplace_back("천을");
    if (B == r.cheonB) L.emplace_back("천을");
    if (B == r.amnok[col]) L.emplace_back("암록");
    if (B == r.munchang[col]) L.emplace_back("문창");
    if (!r.yangin[col].empty() && B == r.yangin[col]) L.emplace_back("양인");
  }
  if (const int m = branchIndex(Mji.jaV); m >= 0) {
    const MonthRow &r = kMonth[m];
    if (S == r.cheondeok) L.emplace_back("천덕");
    if (B == r.cheondeok) L.emplace_back("천덕");
    if (B == r.cheonui) L.emplace_back("천의");
    if (S == r.woldeok) L.emplace_back("월덕");
    if (S == r.wolgong) L.emplace_back("월공");
  }
  sortLabels(L);
  const auto b = branches();
  for (const auto &t : kHarmony) {
    if (B != t.star) continue;
    bool present = false;
    for (const Tji *n : b)
      for (auto member : t.group) present = present || n->jaV == member;
    if (present && !holds(L, t.label)) {
      L.emplace_back(t.label);
      sortLabels(L);
    }
  }
  if (holds(sinsal[1], "괴강") && isGoegang(Aganji.StrGanji)) L.emplace_back("괴강");
  if (holds(sinsal[1], "백호") && isBaekho(Aganji.StrGanji)) L.emplace_back("백호");
  if (isGwimun(std::string(B) + Dji.jaV)) L.emplace_back("귀문");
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

void Tpalja::FillAlltext() {
  static constexpr std::string_view kSex[2] = {"여성", "남성"};
  static constexpr std::string_view kMethod[2] = {"연해자평식", "명리정종식"};
  static constexpr std::string_view kJoja[2] = {"야자시 미적용", "야자시 적용"};
  auto label = [](const std::string_view(&t)[2], int v) { return std::string(t[v == 1 ? 1 : 0]); };
  Alltext.clear();
  const std::string_view s = sSolarDate;
  auto part = [&](size_t pos, size_t len) { return std::string(s.substr(pos, len)); };
  Alltext.push_back(part(0, 4) + "년 " + part(4, 2) + "월 " + part(6, 2) + "일 " + part(8, 2) +
                    "시 " + part(10, 2) + "분 출생, 양력 ");
  Alltext.push_back(label(kSex, sex) + "," + label(kMethod, jungjongI) + ", " +
                    label(kJoja, jojaI));
  Alltext.push_back("점수 : " + std::to_string(TJumsu));
  Alltext.emplace_back("원국 시,일,월,년");
  auto join4 = [](auto get, const auto &objs) {
    std::string line;
    for (size_t i = 0; i < objs.size(); ++i) {
      if (i) line += ',';
      line += get(*objs[i]);
    }
    return line;
  };
  const auto st = stems();
  const auto br = branches();
  Alltext.push_back(join4([](const Tgan &g) { return relationText(g); }, st));
  Alltext.push_back(join4([](const Tgan &g) { return g.sipsinV; }, st));
  Alltext.push_back(join4([](const Tgan &g) { return g.jaV; }, st));
  Alltext.push_back(join4([](const Tji &g) { return g.jaV; }, br));
  Alltext.push_back(join4([](const Tji &g) { return g.sipsinV; }, br));
  Alltext.push_back(join4([](const Tji &g) { return relationText(g); }, br));
  Alltext.push_back(join4([](const Tji &g) { return g.jijanggan; }, br));
  Alltext.push_back(join4([](const Tji &g) { return g.unsungV; }, br));
  static constexpr std::string_view kPos[4] = {"시:", "일:", "월:", "년:"};
  for (int i = 0; i < 4; ++i) Alltext.push_back(std::string(kPos[i]) + spaced(sinsal[i]));
  Alltext.emplace_back("대운");
  for (int i = 0; i < 10; ++i) Alltext.push_back(luckLine(aDaeunNo[i], *Daeun[i]));
  if (aSeunNo[0] != 0) {
    Alltext.emplace_back("세운");
    for (int i = 0; i < 10; ++i) Alltext.push_back(luckLine(aSeunNo[i], *Seun[i]));
  }
}

} // namespace daon
