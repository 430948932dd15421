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
      if (pa[static_cast<size_t>(i)] % 12 == idx(branch) ||
          pb[static_cast<size_t>(i)] % 12 == idx(branch))
        return true;
    return false;
  };
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const Stem sa = static_cast<Stem>(pa[static_cast<size_t>(i)] % 10);
      const Stem sb = static_cast<Stem>(pb[static_cast<size_t>(j)] % 10);
      if (const auto makes = stemCombinationOf(sa, sb))
        push(RelationKind::StemCombination, i, j, true, makes);
      if (isStemClash(sa, sb, options.stemClash))
        push(RelationKind::StemClash, i, j, true, std::nullopt);
    }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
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
  return b.substr(0, 4) + "-" + b.substr(4, 2) + "-" + b.substr(6, 2) + " " + b.substr(8, 2) + ":" +
         b.substr(10, 2) + " (" + kKinds[std::clamp<int>(r.Yangum, 0, 2)] + ")";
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
  return {{"name", r.Name},
          {"birth", r.Birth},
          {"calendar", r.Yangum},
          {"sex", r.Sex},
          {"pillars", {c.ArrStrganji(0), c.ArrStrganji(1), c.ArrStrganji(2), c.ArrStrganji(3)}}};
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

std::string matchJson(const ChartRequest &a, const Tpalja &ca, const ChartRequest &b,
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
  return j.dump(2);
}

} // namespace daon
