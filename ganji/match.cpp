#include "ganji/match.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace daon {

MatchReading matchOf(const Tpalja &ca, const Tpalja &cb, const ReadingOptions &options) {
  MatchReading m;
  const std::array<int, 4> pa = ca.pillarIndexes(), pb = cb.pillarIndexes();
  auto push = [&](RelationKind kind, int i, int j, bool stems, std::optional<Element> makes) {
    if (m.count == MatchReading::kCapacity) throw std::length_error("match list is full");
    MatchRelation &r = m.relations[m.count++];
    r.kind = kind;
    r.a = static_cast<int8_t>(i);
    r.b = static_cast<int8_t>(j);
    r.stems = stems;
    r.charA = static_cast<int8_t>(stems ? pa[static_cast<size_t>(i)] % 10
                                        : pa[static_cast<size_t>(i)] % 12);
    r.charB = static_cast<int8_t>(stems ? pb[static_cast<size_t>(j)] % 10
                                        : pb[static_cast<size_t>(j)] % 12);
    r.makes = makes;
  };
  // Every branch of both charts, for the third of a three-combination.
  auto present = [&](Branch branch) {
    for (int i = 0; i < 4; ++i)
      if ((pa[static_cast<size_t>(i)] >= 0 && pa[static_cast<size_t>(i)] % 12 == idx(branch)) ||
          (pb[static_cast<size_t>(i)] >= 0 && pb[static_cast<size_t>(i)] % 12 == idx(branch)))
        return true;
    return false;
  };
  // A pillar that is not known (the hour of a 삼주 chart) joins nothing.
  auto known = [&](int i, int j) {
    return pa[static_cast<size_t>(i)] >= 0 && pb[static_cast<size_t>(j)] >= 0;
  };
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      if (!known(i, j)) continue;
      const Stem sa = static_cast<Stem>(pa[static_cast<size_t>(i)] % 10);
      const Stem sb = static_cast<Stem>(pb[static_cast<size_t>(j)] % 10);
      if (const auto makes = stemCombinationOf(sa, sb))
        push(RelationKind::StemCombination, i, j, true, makes);
      if (isStemClash(sa, sb, options.stemClash))
        push(RelationKind::StemClash, i, j, true, std::nullopt);
    }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      if (!known(i, j)) continue;
      const Branch x = static_cast<Branch>(pa[static_cast<size_t>(i)] % 12);
      const Branch y = static_cast<Branch>(pb[static_cast<size_t>(j)] % 12);
      if (const auto makes = sixCombinationOf(x, y))
        push(RelationKind::SixCombination, i, j, false, makes);
      if (const auto half = halfCombinationOf(x, y))
        push(present(half->third) ? RelationKind::ThreeCombination : RelationKind::HalfCombination,
             i, j, false, half->makes);
      if (isBranchClash(x, y)) push(RelationKind::Clash, i, j, false, std::nullopt);
      if (isPunishmentPair(x, y)) push(RelationKind::Punishment, i, j, false, std::nullopt);
      if (isBreaking(x, y)) push(RelationKind::Breaking, i, j, false, std::nullopt);
      if (isHarm(x, y)) push(RelationKind::Harm, i, j, false, std::nullopt);
      if (isWonjin(x, y)) push(RelationKind::Wonjin, i, j, false, std::nullopt);
    }
  m.aToB = ca.stemAt(1).getSipsin(cb.stemAt(1));
  m.bToA = cb.stemAt(1).getSipsin(ca.stemAt(1));
  m.balanceA = balanceOf(pa);
  m.balanceB = balanceOf(pb);
  for (size_t e = 0; e < 5; ++e) {
    m.weakA[e] = m.balanceA.elements[e] <= kWeakElementCount;
    m.weakB[e] = m.balanceB.elements[e] <= kWeakElementCount;
    m.aFromB[e] = m.weakA[e] && m.balanceB.elements[e] >= kSupplyingCount;
    m.bFromA[e] = m.weakB[e] && m.balanceA.elements[e] >= kSupplyingCount;
  }
  return m;
}

std::string matchChars(const MatchRelation &r) {
  const auto name = [&](int c) {
    return r.stems ? arrGan[static_cast<size_t>(c)] : arrJi[static_cast<size_t>(c)];
  };
  return std::string(name(r.charA)) + std::string(name(r.charB));
}

namespace {

std::string elementName(size_t e) {
  return std::string(kElementHangul[e]);
}

std::string pillarsOf(const Tpalja &c) {
  return c.ArrStrganji(0) + " " + c.ArrStrganji(1) + " " + c.ArrStrganji(2) + " " +
         c.ArrStrganji(3);
}

std::string birthText(const ChartRequest &r) {
  const std::string &b = r.Birth;
  if (b.size() != 12) return b;
  static const char *kKinds[3] = {"양", "음", "음.윤"};
  const std::string clock =
      r.HourKnown ? b.substr(8, 2) + ":" + b.substr(10, 2) : std::string(kHourUnknownMark);
  return b.substr(0, 4) + "-" + b.substr(4, 2) + "-" + b.substr(6, 2) + " " + clock + " (" +
         kKinds[std::clamp<int>(r.Yangum, 0, 2)] + ")";
}

std::string elementsLine(const Balance &b) {
  std::string s;
  for (size_t e = 0; e < 5; ++e) {
    if (e) s.append(" ");
    s.append(kElementHangul[e]).append(std::to_string(b.elements[e]));
  }
  return s;
}

std::string listOf(const std::array<bool, 5> &set) {
  std::string s;
  for (size_t e = 0; e < 5; ++e)
    if (set[e]) {
      if (!s.empty()) s.append(", ");
      s.append(kElementHangul[e]);
    }
  return s.empty() ? "없음" : s;
}

nlohmann::ordered_json names(const std::array<bool, 5> &set) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (size_t e = 0; e < 5; ++e)
    if (set[e]) out.push_back(elementName(e));
  return out;
}

nlohmann::ordered_json side(const ChartRequest &r, const Tpalja &c) {
  nlohmann::ordered_json o = {
      {"name", r.Name},
      {"birth", r.Birth},
      {"calendar", r.Yangum},
      {"sex", r.Sex},
      {"pillars", {c.ArrStrganji(0), c.ArrStrganji(1), c.ArrStrganji(2), c.ArrStrganji(3)}}};
  if (!c.hourKnown()) o["hourKnown"] = false; // its hour pillar is empty
  return o;
}

nlohmann::ordered_json balanceJson(const Balance &b) {
  nlohmann::ordered_json o;
  for (size_t e = 0; e < 5; ++e) o[elementName(e)] = b.elements[e];
  return o;
}

} // namespace

std::string matchText(const ChartRequest &a, const Tpalja &ca, const ChartRequest &b,
                      const Tpalja &cb, const MatchReading &m) {
  auto who = [](const ChartRequest &r) { return r.Name + (r.Sex == 1 ? "(남)" : "(여)"); };
  std::string out;
  out += "A " + who(a) + " " + birthText(a) + "  " + pillarsOf(ca) + "\n";
  out += "B " + who(b) + " " + birthText(b) + "  " + pillarsOf(cb) + "\n";
  out += "일간: A의 " + ca.stemAt(1).jaV + "에게 B의 " + cb.stemAt(1).jaV + "은(는) " +
         std::string(m.aToB) + ", B의 " + cb.stemAt(1).jaV + "에게 A의 " + ca.stemAt(1).jaV +
         "은(는) " + std::string(m.bToA) + "\n";
  out += "관계:\n";
  if (m.count == 0) out += "  없음\n";
  for (const MatchRelation &r : m) {
    const std::string chars = matchChars(r);
    out += "  " + std::string(relationKindName(r.kind)) + " A " + std::string(slotShortName(r.a)) +
           " " + chars.substr(0, 3) + " · B " + std::string(slotShortName(r.b)) + " " +
           chars.substr(3);
    if (r.makes) out += " → " + elementName(static_cast<size_t>(idx(*r.makes)));
    out += "\n";
  }
  out += "오행: A " + elementsLine(m.balanceA) + " / B " + elementsLine(m.balanceB) + "\n";
  out += "A의 약한 오행을 B가 채움: " + listOf(m.aFromB) + "\n";
  out += "B의 약한 오행을 A가 채움: " + listOf(m.bFromA) + "\n";
  return out;
}

namespace {

nlohmann::ordered_json readingJson(const ChartRequest &a, const Tpalja &ca, const ChartRequest &b,
                                   const Tpalja &cb, const MatchReading &m) {
  nlohmann::ordered_json j;
  j["a"] = side(a, ca);
  j["b"] = side(b, cb);
  nlohmann::ordered_json relations = nlohmann::ordered_json::array();
  for (const MatchRelation &r : m) {
    nlohmann::ordered_json e = {{"kind", std::string(relationKindName(r.kind))},
                                {"a", std::string(slotName(r.a))},
                                {"b", std::string(slotName(r.b))},
                                {"chars", matchChars(r)}};
    if (r.makes) e["makes"] = elementName(static_cast<size_t>(idx(*r.makes)));
    relations.push_back(e);
  }
  j["relations"] = relations;
  j["dayMasters"] = {{"aToB", std::string(m.aToB)}, {"bToA", std::string(m.bToA)}};
  j["balance"] = {{"a", balanceJson(m.balanceA)}, {"b", balanceJson(m.balanceB)}};
  j["weak"] = {{"a", names(m.weakA)}, {"b", names(m.weakB)}};
  j["supplied"] = {{"aFromB", names(m.aFromB)}, {"bFromA", names(m.bFromA)}};
  return j;
}

} // namespace

std::string matchJson(const ChartRequest &a, const Tpalja &ca, const ChartRequest &b,
                      const Tpalja &cb, const MatchReading &m) {
  return readingJson(a, ca, b, cb, m).dump(2);
}

// --- The grouped reading ---

bool MatchItem::harmony() const {
  return kind == RelationKind::StemCombination || kind == RelationKind::SixCombination ||
         kind == RelationKind::ThreeCombination || kind == RelationKind::HalfCombination;
}

bool MatchItem::tension() const {
  return kind == RelationKind::StemClash || kind == RelationKind::Clash ||
         kind == RelationKind::Punishment || kind == RelationKind::Wonjin;
}

namespace {

MatchGroup groupOf(const MatchRelation &r) {
  if (r.stems) return r.a == 1 && r.b == 1 ? MatchGroup::DayMasters : MatchGroup::Others;
  if (r.a == 1 && r.b == 1) return MatchGroup::SpousePalaces;
  if (r.a == 3 && r.b == 3) return MatchGroup::YearBranches;
  return MatchGroup::Others;
}

MatchDecade decadeIn(const Tpalja &c, int32_t year) {
  const CurrentLuck now = currentLuckOf(c, year);
  if (now.decade < 0) return {};
  const auto d = static_cast<size_t>(now.decade);
  return {now.decade, c.aDaeunNo()[d], ganjiIndexOf(c.Daeun()[d])};
}

} // namespace

MatchSummary summarizeMatch(const Tpalja &ca, const Tpalja &cb, const MatchReading &m,
                            int32_t calendarYear, const ReadingOptions &options) {
  MatchSummary s;
  s.year = calendarYear;
  s.decadeA = decadeIn(ca, calendarYear);
  s.decadeB = decadeIn(cb, calendarYear);
  // Each relation once: the same kind between the same characters in the same group is one item
  // that holds at several pairs of positions.
  auto add = [&](MatchGroup group, RelationKind kind, bool stems, int charA, int charB,
                 std::optional<Element> makes, int a, int b) {
    for (size_t i = 0; i < s.count; ++i) {
      MatchItem &it = s.items[i];
      if (it.group == group && it.kind == kind && it.stems == stems && it.charA == charA &&
          it.charB == charB) {
        if (a >= 0) it.pairs |= static_cast<uint16_t>(1u << (4 * a + b));
        return;
      }
    }
    if (s.count == MatchSummary::kCapacity) throw std::length_error("match summary is full");
    MatchItem &it = s.items[s.count++];
    it = {group,
          kind,
          stems,
          static_cast<int8_t>(charA),
          static_cast<int8_t>(charB),
          makes,
          a >= 0 ? static_cast<uint16_t>(1u << (4 * a + b)) : uint16_t{0}};
  };
  for (const MatchGroup g : {MatchGroup::DayMasters, MatchGroup::SpousePalaces,
                             MatchGroup::YearBranches, MatchGroup::Decades, MatchGroup::Others}) {
    if (g == MatchGroup::Decades) {
      // The two decades now, read against each other by the same rules (their stems, their
      // branches); a group of three needs a third branch, which two pillars lack: 반합.
      if (s.decadeA.ganji < 0 || s.decadeB.ganji < 0) continue;
      const int x = s.decadeA.ganji, y = s.decadeB.ganji;
      const Stem sa = static_cast<Stem>(x % 10), sb = static_cast<Stem>(y % 10);
      const Branch ba = static_cast<Branch>(x % 12), bb = static_cast<Branch>(y % 12);
      if (const auto e = stemCombinationOf(sa, sb))
        add(g, RelationKind::StemCombination, true, x % 10, y % 10, e, -1, 0);
      if (isStemClash(sa, sb, options.stemClash))
        add(g, RelationKind::StemClash, true, x % 10, y % 10, std::nullopt, -1, 0);
      if (const auto e = sixCombinationOf(ba, bb))
        add(g, RelationKind::SixCombination, false, x % 12, y % 12, e, -1, 0);
      if (const auto half = halfCombinationOf(ba, bb))
        add(g, RelationKind::HalfCombination, false, x % 12, y % 12, half->makes, -1, 0);
      const std::pair<bool (*)(Branch, Branch), RelationKind> tests[] = {
          {isBranchClash, RelationKind::Clash},
          {isPunishmentPair, RelationKind::Punishment},
          {isBreaking, RelationKind::Breaking},
          {isHarm, RelationKind::Harm},
          {isWonjin, RelationKind::Wonjin}};
      for (const auto &[test, kind] : tests)
        if (test(ba, bb)) add(g, kind, false, x % 12, y % 12, std::nullopt, -1, 0);
      continue;
    }
    for (const MatchRelation &r : m)
      if (groupOf(r) == g) add(g, r.kind, r.stems, r.charA, r.charB, r.makes, r.a, r.b);
  }
  for (const MatchItem &it : s) {
    if (it.group == MatchGroup::Decades || it.group == MatchGroup::Others) continue;
    s.harmony += it.harmony();
    s.tension += it.tension();
  }
  for (size_t e = 0; e < 5; ++e) s.harmony += m.aFromB[e] + m.bFromA[e];
  return s;
}

std::string matchItemChars(const MatchItem &it) {
  MatchRelation r;
  r.stems = it.stems;
  r.charA = it.charA;
  r.charB = it.charB;
  return matchChars(r);
}

std::string_view matchVerdict(const MatchSummary &s) {
  if (s.harmony > s.tension) return "조화가 긴장보다 많은 궁합입니다.";
  if (s.tension > s.harmony) return "긴장이 조화보다 많은 궁합입니다.";
  if (s.harmony == 0)
    return "일간·배우자궁·띠 사이에 합도 충도 없고, 서로 채워 주는 오행도 없습니다.";
  return "조화와 긴장이 엇비슷한 궁합입니다.";
}

namespace {

// "육합(수)", "형": an item's kind with what it makes.
std::string kindText(const MatchItem &it) {
  std::string s(relationKindName(it.kind));
  if (it.makes) s += "(" + elementName(static_cast<size_t>(idx(*it.makes))) + ")";
  return s;
}

// "A시·B연, A일·B연": the pairs of positions of an item.
std::string pairsText(const MatchItem &it) {
  std::string s;
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b)
      if (it.pairs & (1u << (4 * a + b))) {
        if (!s.empty()) s += ", ";
        s += "A" + std::string(slotShortName(a)) + "·B" + std::string(slotShortName(b));
      }
  return s;
}

// The relations of a group as one line: "육합(수), 형, 파", or "없음".
std::string groupLine(const MatchSummary &s, MatchGroup g) {
  std::string line;
  for (const MatchItem &it : s)
    if (it.group == g) line += (line.empty() ? "" : ", ") + kindText(it);
  return line.empty() ? "없음" : line;
}

// The side-by-side table: the positions over each chart, its stems, its branches. Hangul and
// Chinese characters take two columns of a fixed-width font; a pillar not known shows "－".
std::string chartsTable(const Tpalja &ca, const Tpalja &cb) {
  auto row = [&](const char *head, auto cell) {
    std::string line = head;
    for (const Tpalja *c : {&ca, &cb}) {
      for (int i = 0; i < 4; ++i) line += "  " + cell(*c, i);
      if (c == &ca) line += "    ";
    }
    return line + "\n";
  };
  std::string out = "      A                   B\n"; // over each chart's 시
  out += row("    ", [](const Tpalja &, int i) { return std::string(slotShortName(i)); });
  out += row("천간", [](const Tpalja &c, int i) {
    return c.ganjiAt(static_cast<Position>(i)) < 0 ? std::string("－") : c.stemAt(i).jaV;
  });
  out += row("지지", [](const Tpalja &c, int i) {
    return c.ganjiAt(static_cast<Position>(i)) < 0 ? std::string("－") : c.branchAt(i).jaV;
  });
  return out;
}

nlohmann::ordered_json itemJson(const MatchItem &it) {
  nlohmann::ordered_json e = {{"kind", std::string(relationKindName(it.kind))},
                              {"chars", matchItemChars(it)}};
  if (it.makes) e["makes"] = elementName(static_cast<size_t>(idx(*it.makes)));
  nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b)
      if (it.pairs & (1u << (4 * a + b)))
        pairs.push_back({std::string(slotName(a)), std::string(slotName(b))});
  e["pairs"] = pairs;
  return e;
}

nlohmann::ordered_json itemsJson(const MatchSummary &s, MatchGroup g) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const MatchItem &it : s)
    if (it.group == g) out.push_back(itemJson(it));
  return out;
}

nlohmann::ordered_json decadeJson(const MatchDecade &d) {
  if (d.decade < 0) return nullptr;
  return {
      {"decade", d.decade}, {"pillar", std::string(arrGanji(d.ganji))}, {"startAge", d.startAge}};
}

} // namespace

std::string matchSummaryText(const ChartRequest &a, const Tpalja &ca, const ChartRequest &b,
                             const Tpalja &cb, const MatchReading &m, const MatchSummary &s) {
  auto who = [](const ChartRequest &r) { return r.Name + (r.Sex == 1 ? "(남)" : "(여)"); };
  std::string out;
  out += "A " + who(a) + " " + birthText(a) + "\n";
  out += "B " + who(b) + " " + birthText(b) + "\n\n";
  out += chartsTable(ca, cb);
  for (const auto &[c, name] : {std::pair{&ca, "A"}, std::pair{&cb, "B"}})
    if (!c->hourKnown())
      out += std::string(name) + ": " + std::string(kHourUnknownMark) + " (시주 없이 세 기둥)\n";
  const std::string dayA = ca.stemAt(1).jaV, dayB = cb.stemAt(1).jaV;
  out += "\n일간 (천간합·충)\n";
  out += "  A " + dayA + " · B " + dayB + ": " + groupLine(s, MatchGroup::DayMasters) + "\n";
  out += "  A에게 B는 " + std::string(m.aToB) + ", B에게 A는 " + std::string(m.bToA) + "\n";
  out += "배우자궁 (일지 합·충·형·원진)\n";
  out += "  A " + ca.branchAt(1).jaV + " · B " + cb.branchAt(1).jaV + ": " +
         groupLine(s, MatchGroup::SpousePalaces) + "\n";
  out += "띠 (연지)\n";
  out += "  A " + ca.branchAt(3).jaV + " · B " + cb.branchAt(3).jaV + ": " +
         groupLine(s, MatchGroup::YearBranches) + "\n";
  out += "오행 (서로 채워 주는 것)\n";
  out += "  A " + elementsLine(m.balanceA) + " / B " + elementsLine(m.balanceB) + "\n";
  out += "  A의 약한 오행을 B가 채움: " + listOf(m.aFromB) + "\n";
  out += "  B의 약한 오행을 A가 채움: " + listOf(m.bFromA) + "\n";
  out += "지금의 대운 (" + std::to_string(s.year) + "년)\n";
  auto decadeText = [](const MatchDecade &d) {
    return d.decade < 0
               ? std::string("대운 밖")
               : std::string(arrGanji(d.ganji)) + " 대운(" + std::to_string(d.startAge) + "세부터)";
  };
  out += "  A " + decadeText(s.decadeA) + " · B " + decadeText(s.decadeB);
  if (s.decadeA.decade >= 0 && s.decadeB.decade >= 0)
    out += ": " + groupLine(s, MatchGroup::Decades);
  out += "\n그 밖의 관계\n";
  bool any = false;
  for (const MatchItem &it : s)
    if (it.group == MatchGroup::Others) {
      out += "  " + kindText(it) + " " + matchItemChars(it) + ": " + pairsText(it) + "\n";
      any = true;
    }
  if (!any) out += "  없음\n";
  out += "요약: 조화 " + std::to_string(s.harmony) + " · 긴장 " + std::to_string(s.tension) + "\n";
  out += "  " + std::string(matchVerdict(s)) + "\n";
  return out;
}

std::string matchJson(const ChartRequest &a, const Tpalja &ca, const ChartRequest &b,
                      const Tpalja &cb, const MatchReading &m, const MatchSummary &s) {
  nlohmann::ordered_json j = readingJson(a, ca, b, cb, m);
  nlohmann::ordered_json sum;
  sum["year"] = s.year;
  sum["harmony"] = s.harmony;
  sum["tension"] = s.tension;
  sum["verdict"] = std::string(matchVerdict(s));
  sum["dayMasters"] = {{"a", ca.stemAt(1).jaV},
                       {"b", cb.stemAt(1).jaV},
                       {"relations", itemsJson(s, MatchGroup::DayMasters)}};
  sum["spousePalaces"] = {{"a", ca.branchAt(1).jaV},
                          {"b", cb.branchAt(1).jaV},
                          {"relations", itemsJson(s, MatchGroup::SpousePalaces)}};
  sum["yearBranches"] = {{"a", ca.branchAt(3).jaV},
                         {"b", cb.branchAt(3).jaV},
                         {"relations", itemsJson(s, MatchGroup::YearBranches)}};
  sum["elements"] = {{"aFromB", names(m.aFromB)}, {"bFromA", names(m.bFromA)}};
  sum["decades"] = {{"a", decadeJson(s.decadeA)},
                    {"b", decadeJson(s.decadeB)},
                    {"relations", itemsJson(s, MatchGroup::Decades)}};
  sum["others"] = itemsJson(s, MatchGroup::Others);
  j["summary"] = sum;
  return j.dump(2);
}

} // namespace daon
