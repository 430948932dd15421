#include "ganji/summary.hpp"

#include <cstdio>

#include "calendar/birthtime.hpp"
#include "calendar/sky.hpp"
#include "ganji/birthmoment.hpp"

namespace daon {
namespace {

Branch branchOf(const Tganji &p) {
  return static_cast<Branch>(ganjiIndexOf(p) % 12);
}

// The topic particle that follows a Hangul word: 은 after a final consonant (목은), else 는 (화는).
std::string_view topic(std::string_view word) {
  if (word.size() < 3) return "는";
  const auto *b = reinterpret_cast<const unsigned char *>(word.data() + word.size() - 3);
  const char32_t c = (char32_t(b[0] & 0x0F) << 12) | (char32_t(b[1] & 0x3F) << 6) | (b[2] & 0x3F);
  return c >= 0xAC00 && c <= 0xD7A3 && (c - 0xAC00) % 28 != 0 ? "은" : "는";
}

std::string num(int64_t v) {
  return std::to_string(v);
}

// "1987년 3월 14일 10시 30분"
std::string koreanMoment(const Moment &m) {
  char minute[8];
  std::snprintf(minute, sizeof minute, "%02d", m.minute);
  return num(m.year) + "년 " + num(m.month) + "월 " + num(m.day) + "일 " + num(m.hour) + "시 " +
         minute + "분";
}

// The element of a stem or branch in Hangul (목 화 토 금 수) with its polarity: "양화".
std::string elementWords(const GanjiChar &g) {
  std::string out = g.polarity == 1 ? "양" : "음";
  for (size_t i = 0; i < arrOhang.size(); ++i)
    if (arrOhang[i] == g.OhangV) out += kElementHangul[i];
  return out;
}

std::string joined(const LabelList &list, std::string_view separator) {
  std::string out;
  for (const std::string_view s : list) {
    if (!out.empty()) out += separator;
    out += s;
  }
  return out;
}

// "충 일·월 子午", "삼합 시·일·연 寅午戌→화"
std::string relationWords(const Relation &r) {
  std::string out(relationKindName(r.kind));
  out += ' ';
  for (int i = 0; i < r.count; ++i) {
    if (i) out += "·";
    out += slotShortName(r.at[static_cast<size_t>(i)]);
  }
  out += ' ';
  out += relationChars(r);
  if (r.makes) {
    out += "→";
    out += kElementHangul[static_cast<size_t>(idx(*r.makes))];
  }
  return out;
}

std::string relationList(const Relations &rs) {
  std::string out;
  for (const Relation &r : rs) {
    if (!out.empty()) out += ", ";
    out += relationWords(r);
  }
  return out.empty() ? "없음" : out;
}

// One row of a short table: cells joined by " | ".
std::string row(std::initializer_list<std::string_view> cells) {
  std::string out;
  for (const std::string_view c : cells) {
    if (!out.empty()) out += " | ";
    out += c;
  }
  return out + "\n";
}

// The ten gods of a pillar, stem then branch: "정재/상관".
std::string tenGods(const Tganji &p) {
  return std::string(p.gan.sipsinV) + "/" + std::string(p.ji.sipsinV);
}

} // namespace

void appendSummary(std::string &out, const ChartRequest &r, const Tpalja &c,
                   const SelectedLuck &luck, const ReadingOptions &readings, int32_t currentYear) {
  const BirthMoment bm = birthMomentOf(r, c);
  const std::array<int, 4> natal = c.pillarIndexes();
  const Branch starBase =
      branchOf(c.pillarAt(readings.starBasis == StarBasis::Day ? Position::Day : Position::Year));
  const CurrentLuck now =
      currentYear > 0 ? currentLuckOf(c, currentYear, readings.luckStart) : CurrentLuck{};
  const std::string sex(c.sex() == Sex::Male ? "남성" : "여성");

  // --- Who and when ---
  out += "사주 명식 요약: " + (r.Name.empty() ? std::string("이름 없음") : r.Name) + " (" + sex +
         ")\n\n";
  out += "[출생]\n";
  const Moment &solar = c.birth();
  out += "양력 " + koreanMoment(solar) + "에 태어났습니다";
  const LunarDate &lunar = c.lunarDate();
  out += " (음력 " + num(lunar.year) + "년 " + (lunar.leap ? "윤" : "") + num(lunar.month) + "월 " +
         num(lunar.day) + "일).\n";
  if (r.Yangum != 0)
    out += "입력은 " + std::string(kYangumNames[static_cast<size_t>(r.Yangum)]) + " " +
           r.Birth.substr(0, 4) + "-" + r.Birth.substr(4, 2) + "-" + r.Birth.substr(6, 2) +
           "이며 양력으로 바꾸어 보았습니다.\n";
  if (r.placed())
    out += "출생지는 " + (r.Place.empty() ? bm.zone : r.Place) + " (" + bm.zone + ")입니다.\n";
  else if (r.Dosi != 0)
    out += "출생 지역은 " + std::string(kDosiNames[static_cast<size_t>(r.Dosi)]) + "입니다.\n";
  out += "입력한 시각은 " + formatMoment(bm.entered) + " (" + bm.clock.abbreviation + ", UTC" +
         formatOffset(bm.enteredOffset) + ")입니다.\n";
  if (bm.corrections.empty()) {
    out += "시각 보정은 없습니다.\n";
  } else {
    out += "시각 보정:";
    for (const Correction &x : bm.corrections) {
      out += "\n  - " + x.reason;
      if (!x.minutesInReason)
        out += " " + std::string(x.minutes >= 0 ? "+" : "") + num(x.minutes) + "분";
    }
    out += "\n";
  }
  out += "일주와 시주는 " + formatMoment(bm.pillarMoment) + "을 기준으로 세웠습니다.\n";
  auto term = [](const JeolgiMoment &t) {
    return std::string(kJeolgiNames[static_cast<size_t>(t.index % 24)]) + " " +
           formatMoment(t.moment);
  };
  out += "태어난 달의 절입은 " + term(bm.terms[0]) + ", 다음 절입은 " + term(bm.terms[2]) +
         "입니다 (한국시).\n";
  for (const std::string &w : bm.clockWarnings) out += "주의: " + w + "\n";
  if (const auto w = lunarMonthsWarning(c)) out += "주의: " + *w + "\n";
  out += "적용한 선택: 야자시 " + std::string(kYajaNames[static_cast<size_t>(c.yaja())]) +
         ", 십이운성 " + std::string(kJungjongNames[static_cast<size_t>(c.method())]) +
         ", 시간 기준 " + std::string(timeBasisLabel(r.Basis)) + ", 절입 기준 " +
         (c.sky().kind() == SkyKind::Precise ? "천문(정밀)" : "평균") + ", 음력 기준 " +
         (c.sky().lunarMonths() == LunarMonths::Official ? "공식(천문)" : "월표") + ", 대운 시작 " +
         (readings.luckStart == LuckStartRule::Exact ? "정확한 시각" : "대운수(세는나이)") + ".\n";
  out += "점수는 " + num(c.TJumsu()) + "점으로 " + std::string(c.GangYak()) + "입니다.\n\n";

  // --- The four pillars ---
  static constexpr std::string_view kPillarNames[4] = {"시주", "일주", "월주", "연주"};
  out += "[원국]\n";
  out += row({"구분", kPillarNames[0], kPillarNames[1], kPillarNames[2], kPillarNames[3]});
  auto tableRow = [&](std::string_view head, auto part) {
    std::string line(head);
    for (int i = 0; i < 4; ++i) line += " | " + part(i);
    out += line + "\n";
  };
  tableRow("천간", [&](int i) { return std::string(c.stemAt(i).jaV); });
  tableRow("지지", [&](int i) { return std::string(c.branchAt(i).jaV); });
  tableRow("천간 십신", [&](int i) { return std::string(c.stemAt(i).sipsinV); });
  tableRow("지지 십신", [&](int i) { return std::string(c.branchAt(i).sipsinV); });
  tableRow("지장간", [&](int i) { return std::string(c.branchAt(i).jijanggan); });
  tableRow("십이운성", [&](int i) { return std::string(c.branchAt(i).unsungV); });
  out += "\n";
  for (int i = 0; i < 4; ++i) {
    const Tganji &p = c.pillarAt(i);
    const std::string stem = elementWords(p.gan), branch = elementWords(p.ji);
    out += std::string(kPillarNames[i]) + " " + p.StrGanji + ": 천간 " + std::string(p.gan.jaV) +
           "(" + stem + ")" + std::string(topic(stem)) + " " +
           (i == 1 ? std::string("일간(나 자신)") : std::string(p.gan.sipsinV)) + ", 지지 " +
           std::string(p.ji.jaV) + "(" + branch + ")" + std::string(topic(branch)) + " " +
           std::string(p.ji.sipsinV) + "이고 십이운성은 " + std::string(p.ji.unsungV) +
           "입니다. 납음 " + std::string(nabeumOf(natal[static_cast<size_t>(i)])) + ", 12신살 " +
           std::string(twelveStarName(twelveStarOf(starBase, branchOf(p)))) +
           ". 신살: " + (p.sinsal.empty() ? std::string("없음") : joined(p.sinsal, ", ")) + ".\n";
  }
  out += "\n";

  // --- The decades ---
  const LuckStart start = c.luckStart();
  out += "[대운]\n";
  out += std::string("대운은 ") + (c.direction() == 1 ? "순행" : "역행") + "하며 대운수는 " +
         num(c.DaeunNo()) + "입니다. 정확한 대운 시작 시각은 " + formatMoment(start.date) +
         " (출생 후 " + num(start.years) + "년 " + num(start.months) + "개월 " + num(start.days) +
         "일 " + num(start.hours) + "시간)입니다.\n";
  out += readings.luckStart == LuckStartRule::Exact
             ? "대운의 시작 연도는 정확한 대운 시작 시각을 따릅니다.\n"
             : "대운의 시작 연도는 대운수를 따릅니다 (대운수 N은 세는나이 N세가 되는 해).\n";
  out += row({"대운수", "시작 연도", "대운", "십신(천간/지지)", "십이운성"});
  for (int k = 0; k < 10; ++k) {
    const Tganji &d = c.Daeun()[static_cast<size_t>(k)];
    std::string line = num(c.aDaeunNo()[static_cast<size_t>(k)]) + " | " +
                       num(decadeStartYear(c, k, readings.luckStart)) + " | " + d.StrGanji + " | " +
                       tenGods(d) + " | " + std::string(d.ji.unsungV);
    if (now.decade == k) line += " | 지금";
    out += line + "\n";
  }
  out += "\n";
  if (luck.years) {
    const int k = luck.selection.decade;
    out += "[세운: " + c.Daeun()[static_cast<size_t>(k)].StrGanji + " 대운의 해]\n";
    out += row({"연도", "나이", "세운", "십신(천간/지지)", "십이운성"});
    for (int i = 0; i < 10; ++i) {
      const Tganji &y = luck.years->Seun[static_cast<size_t>(i)];
      std::string line = num(luck.years->aSeunNo[static_cast<size_t>(i)]) + " | " +
                         num(luck.years->aSeunAge[static_cast<size_t>(i)]) + "세 | " + y.StrGanji +
                         " | " + tenGods(y) + " | " + std::string(y.ji.unsungV);
      if (now.decade == k && now.year == i) line += " | 지금";
      out += line + "\n";
    }
    out += "\n";
  }

  if (luck.months) {
    out += "[월운: " + num(luck.months->calendarYear) + "년]\n";
    out += row({"월", "월운", "십신(천간/지지)", "십이운성"});
    for (int i = 0; i < 12; ++i) {
      const Tganji &m = luck.months->walun[static_cast<size_t>(i)];
      out += num(i + 1) + "월 | " + m.StrGanji + " | " + tenGods(m) + " | " +
             std::string(unsungLabel(c.natal().dayStem().getUnsung(m.ji, c.method()))) + "\n";
    }
    out += "\n";
  }

  // --- The readings ---
  out += "[풀이]\n";
  auto pair = [](const std::array<Branch, 2> &e) {
    return std::string(arrJi[static_cast<size_t>(idx(e[0]))]) +
           std::string(arrJi[static_cast<size_t>(idx(e[1]))]);
  };
  out += "공망: 일주 기준 " + pair(gongmangOf(natal[1])) + ", 연주 기준 " +
         pair(gongmangOf(natal[3])) + ".\n";
  out += "태원 " + std::string(arrGanji(taewonOf(natal[2]))) + ", 명궁 " +
         std::string(arrGanji(myeonggungOf(natal[3], natal[2], natal[0]))) + ", 신궁 " +
         std::string(arrGanji(singungOf(natal[3], natal[2], natal[0]))) + ".\n";
  const SowoonList sw = sowoonOf(c);
  if (sw.count > 0) {
    out += "소운:";
    for (int i = 0; i < sw.count; ++i) {
      const Sowoon &w = sw.items[static_cast<size_t>(i)];
      out += std::string(i ? "," : "") + " " + num(w.age) + "세 " + std::string(arrGanji(w.ganji));
    }
    out += ".\n";
  }
  out += "원국의 관계: " + relationList(relationsOf(natal, readings)) + ".\n";
  if (luck.years) {
    const Tganji &d = c.Daeun()[static_cast<size_t>(luck.selection.decade)];
    out += "대운 " + d.StrGanji +
           "의 관계: " + relationList(relationsOf(natal, readings, ganjiIndexOf(d))) + ".\n";
  }
  if (luck.years && luck.months) {
    const Tganji &y = luck.years->Seun[static_cast<size_t>(luck.selection.year)];
    out += "세운 " + y.StrGanji + "(" +
           num(luck.years->aSeunNo[static_cast<size_t>(luck.selection.year)]) +
           ")의 관계: " + relationList(relationsOf(natal, readings, ganjiIndexOf(y))) + ".\n";
  }
  const Balance b = balanceOf(natal);
  out += "오행:";
  for (size_t i = 0; i < 5; ++i) {
    char weighted[16];
    std::snprintf(weighted, sizeof weighted, "%.1f", b.weighted[i]);
    out += std::string(i ? "," : "") + " " + std::string(kElementHangul[i]) + " " +
           num(b.elements[i]) + "개(" + weighted + ")";
  }
  out += ".\n십신:";
  for (size_t i = 0; i < 5; ++i)
    out +=
        std::string(i ? "," : "") + " " + std::string(kTenGodGroups[i]) + " " + num(b.tenGods[i]);
  out += ".\n";
}

std::string chartSummary(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                         const ReadingOptions &readings, int32_t currentYear) {
  std::string out;
  appendSummary(out, request, chart, luck, readings, currentYear);
  return out;
}

} // namespace daon
