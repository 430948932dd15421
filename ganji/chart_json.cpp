#include "ganji/chart_json.hpp"

#include "ganji/birthmoment.hpp"

#include "calendar/birthtime.hpp"
#include "calendar/gregorian.hpp"
#include "calendar/jeolgi.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace daon {
namespace {

using nlohmann::ordered_json;

ordered_json object(const GanjiChar &g) {
  ordered_json j;
  j["char"] = g.jaV;
  j["element"] = g.OhangV;
  j["polarity"] = g.polarity;
  j["displayPolarity"] = g.displayPolarity;
  j["tenGod"] = g.sipsinV;
  j["points"] = g.jumsu;
  j["hap"] = g.Hap.toStrings();
  j["chung"] = g.Chung.toStrings();
  return j;
}

ordered_json branch(const Tji &b) {
  ordered_json j = object(b);
  j["hiddenStems"] = b.jijanggan;
  j["stage"] = b.unsungV;
  return j;
}

ordered_json pillar(const Tganji &p) {
  ordered_json j;
  j["pillar"] = p.StrGanji;
  j["stem"] = object(p.gan);
  j["branch"] = branch(p.ji);
  j["stars"] = p.sinsal.toStrings();
  return j;
}

std::string moment(const Moment &m) {
  return formatBirth(m);
}

std::string isoUtc(int64_t utcSeconds) {
  const Moment m = momentAtOffset(utcSeconds, 0);
  const int64_t sec = ((utcSeconds % 60) + 60) % 60;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", m.year, m.month, m.day, m.hour,
                m.minute, static_cast<int>(sec));
  return buf;
}

// Where the birth moment comes from: the instant, the place and basis, each correction, the
// moment of the day and hour pillars, the terms around it and the exact start of the luck.
void birthMoment(ordered_json &j, const ChartRequest &r, const Tpalja &c, const BirthMoment &m) {
  j["instant"] = isoUtc(m.clock.utcSeconds);
  // Every moment with the offset of its clock (ISO 8601), beside the forms kept for readers.
  j["enteredAt"] = isoMoment(m.entered, m.enteredOffset);
  if (r.placed()) {
    ordered_json place = {{"name", r.Place}, {"zone", r.Zone}};
    place["latitude"] = r.Latitude ? ordered_json(*r.Latitude) : ordered_json(nullptr);
    place["longitude"] = r.Longitude ? ordered_json(*r.Longitude) : ordered_json(nullptr);
    j["place"] = place;
  }
  j["basis"] = std::string(timeBasisName(r.Basis));
  j["pillarMoment"] = formatMoment(c.correctedMoment());
  j["pillarMomentAt"] = isoMoment(c.correctedMoment(), m.pillarOffset);
  ordered_json corrections = ordered_json::array();
  for (const Correction &x : m.corrections)
    corrections.push_back({{"reason", x.reason}, {"minutes", x.minutes}, {"seconds", x.seconds}});
  j["corrections"] = corrections;
  ordered_json terms = ordered_json::array();
  for (const JeolgiMoment &t : m.terms)
    terms.push_back({{"index", t.index % 24},
                     {"name", std::string(kJeolgiNames[static_cast<size_t>(t.index % 24)])},
                     {"moment", formatMoment(t.moment)},
                     {"at", isoMoment(t.moment, BirthMoment::kTermOffset)}});
  j["termsAround"] = terms;
  j["luckStart"] = {{"years", m.luck.years},
                    {"months", m.luck.months},
                    {"days", m.luck.days},
                    {"hours", m.luck.hours},
                    {"date", formatMoment(m.luck.date).substr(0, 10)},
                    {"at", isoMoment(m.luck.date, m.enteredOffset)}};
}

std::string element(Element e) {
  return std::string(kElementHangul[static_cast<size_t>(idx(e))]);
}

std::string branchText(Branch b) {
  return std::string(arrJi[static_cast<size_t>(idx(b))]);
}

ordered_json relationsJson(const Relations &rs) {
  ordered_json out = ordered_json::array();
  for (const Relation &x : rs) {
    ordered_json positions = ordered_json::array();
    for (int i = 0; i < x.count; ++i)
      positions.push_back(std::string(slotName(x.at[static_cast<size_t>(i)])));
    ordered_json e = {{"kind", std::string(relationKindName(x.kind))},
                      {"positions", positions},
                      {"chars", relationChars(x)}};
    if (x.makes) e["makes"] = element(*x.makes);
    out.push_back(e);
  }
  return out;
}

// What every pillar object gains: its 납음, its twelve stars from the year and the day branch,
// and whether its branch is empty (공망) by the day's or the year's ten-day group.
void pillarReadings(ordered_json &j, int ganji, const std::array<int, 4> &natal) {
  const Branch b = static_cast<Branch>(ganji % 12);
  j["nabeum"] = std::string(nabeumOf(ganji));
  j["twelveStars"] = {
      {"byYear", std::string(twelveStarName(twelveStarOf(static_cast<Branch>(natal[3] % 12), b)))},
      {"byDay", std::string(twelveStarName(twelveStarOf(static_cast<Branch>(natal[1] % 12), b)))}};
  j["empty"] = {{"byDay", isEmptyIn(natal[1], b)}, {"byYear", isEmptyIn(natal[3], b)}};
}

// The readings of the whole chart: 공망, relations, balance, 태원 명궁 신궁, 소운 and the parts of
// the score.
void chartReadings(ordered_json &j, const Tpalja &c, const std::array<int, 4> &natal,
                   const ReadingOptions &options) {
  auto branches = [](const std::array<Branch, 2> &e) {
    return ordered_json::array({branchText(e[0]), branchText(e[1])});
  };
  j["gongmang"] = {{"day", branches(gongmangOf(natal[1]))},
                   {"year", branches(gongmangOf(natal[3]))}};
  j["relations"] = relationsJson(relationsOf(natal, options));
  const Balance b = balanceOf(natal);
  ordered_json elements, weighted, gods;
  for (size_t i = 0; i < 5; ++i) {
    elements[std::string(kElementHangul[i])] = b.elements[i];
    weighted[std::string(kElementHangul[i])] = std::round(b.weighted[i] * 100) / 100;
    gods[std::string(kTenGodGroups[i])] = b.tenGods[i];
  }
  j["balance"] = {{"elements", elements}, {"elementsWeighted", weighted}, {"tenGods", gods}};
  j["taewon"] = std::string(arrGanji(taewonOf(natal[2])));
  j["myeonggung"] = std::string(arrGanji(myeonggungOf(natal[3], natal[2], natal[0])));
  j["singung"] = std::string(arrGanji(singungOf(natal[3], natal[2], natal[0])));
  ordered_json sowoon = ordered_json::array();
  const SowoonList s = sowoonOf(c);
  for (int i = 0; i < s.count; ++i) {
    const Sowoon &w = s.items[static_cast<size_t>(i)];
    ordered_json e = {{"age", w.age}, {"year", w.year}, {"pillar", std::string(arrGanji(w.ganji))}};
    pillarReadings(e, w.ganji, natal);
    sowoon.push_back(e);
  }
  j["sowoon"] = sowoon;
  // The score's parts: each stem and branch but the day stem, with its ten god and points.
  ordered_json parts = ordered_json::array();
  for (int i = 0; i < 4; ++i) {
    if (i != 1)
      parts.push_back({{"position", std::string(slotName(i))},
                       {"part", "stem"},
                       {"char", c.stemAt(i).jaV},
                       {"tenGod", c.stemAt(i).sipsinV},
                       {"points", c.stemAt(i).jumsu}});
  }
  for (int i = 0; i < 4; ++i)
    parts.push_back({{"position", std::string(slotName(i))},
                     {"part", "branch"},
                     {"char", c.branchAt(i).jaV},
                     {"tenGod", c.branchAt(i).sipsinV},
                     {"points", c.branchAt(i).jumsu}});
  j["scoreParts"] = parts;
  j["readingOptions"] = {{"stemClash", std::string(stemClashRuleName(options.stemClash))},
                         {"starBasis", std::string(starBasisName(options.starBasis))}};
}

} // namespace

std::string chartJson(const ChartRequest &r, const Tpalja &c, const SelectedLuck &luck,
                      const Sky *otherSky, int uncertainty, const ReadingOptions &readings,
                      int32_t currentYear) {
  const int selectedDecade = luck.years ? luck.selection.decade : -1;
  const int selectedYear = luck.months ? luck.selection.year : -1;
  ordered_json j;
  ordered_json &request = j["request"];
  request = {{"name", r.Name}, {"birth", r.Birth}, {"solarBirth", r.SBirth}};
  for (const RequestFieldInfo &f : kRequestFields) request[std::string(f.key)] = f.get(r);
  request["regionMinutes"] = aDosiMin[r.Dosi];
  j["sky"] = std::string(skyName(c.sky().kind()));
  j["shiftedMoment"] = moment(c.dSolarDate());
  j["correctedMoment"] = moment(c.correctedMoment());
  j["correctionMinutes"] = c.correctionMinutes();
  j["correctionReasons"] = c.correctionReasons();
  j["lunarDate"] = c.sLunaDate();
  j["lunarLeapMonth"] = c.LunaYun();
  j["pillars"] = {c.ArrStrganji(0), c.ArrStrganji(1), c.ArrStrganji(2), c.ArrStrganji(3)};
  const BirthMoment moment = birthMomentOf(r, c);
  birthMoment(j, r, c, moment);
  const std::array<int, 4> pillars = c.pillarIndexes();
  const CurrentLuck current = currentYear ? currentLuckOf(c, currentYear) : CurrentLuck{};
  ordered_json natal;
  for (int i = 0; i < 4; ++i) {
    natal[std::string(slotName(i))] = {{"pillar", c.ArrStrganji(i)},
                                       {"stem", object(c.stemAt(i))},
                                       {"branch", branch(c.branchAt(i))},
                                       {"stars", c.sinsalAt(i).toStrings()}};
    pillarReadings(natal[std::string(slotName(i))], pillars[static_cast<size_t>(i)], pillars);
  }
  j["natal"] = natal;
  j["score"] = c.TJumsu();
  j["verdict"] = c.GangYak();
  j["direction"] = c.direction() == 1 ? "forward" : "backward";
  j["startAge"] = c.DaeunNo();
  ordered_json decades = ordered_json::array();
  for (int i = 0; i < 10; ++i) {
    ordered_json d = pillar(c.Daeun()[i]);
    d["startAge"] = c.aDaeunNo()[i];
    const int g = ganjiIndexOf(c.Daeun()[i]);
    pillarReadings(d, g, pillars);
    d["relations"] = relationsJson(relationsOf(pillars, readings, g));
    if (current.decade == i) d["current"] = true;
    decades.push_back(d);
  }
  j["decades"] = decades;
  if (selectedDecade >= 0) {
    j["selectedDecade"] = selectedDecade;
    ordered_json years = ordered_json::array();
    for (int i = 0; i < 10; ++i) {
      ordered_json y = pillar(luck.years->Seun[i]);
      y["year"] = luck.years->aSeunNo[i];
      y["age"] = luck.years->aSeunAge[i];
      const int g = ganjiIndexOf(luck.years->Seun[i]);
      pillarReadings(y, g, pillars);
      y["relations"] = relationsJson(relationsOf(pillars, readings, g));
      if (current.decade == selectedDecade && current.year == i) y["current"] = true;
      years.push_back(y);
    }
    j["years"] = years;
  }
  if (selectedYear >= 0) {
    j["selectedYear"] = selectedYear;
    ordered_json months = ordered_json::array();
    for (int i = 0; i < 12; ++i) {
      ordered_json m = pillar(luck.months->walun[i]);
      m["month"] = i + 1;
      pillarReadings(m, ganjiIndexOf(luck.months->walun[i]), pillars);
      months.push_back(m);
    }
    j["months"] = months;
  }
  const BirthBoundaries b = birthBoundaries(c, otherSky);
  ordered_json boundaries = ordered_json::array();
  for (const PillarBoundary &x : b.changes) {
    ordered_json e = {{"pillar", std::string(slotName(static_cast<int>(x.pillar)))},
                      {"side", x.after ? "after" : "before"},
                      {"minutes", x.minutes},
                      {"pillar_then", std::string(arrGanji(x.then))}};
    if (x.term >= 0) {
      e["term"] = std::string(kJeolgiNames[static_cast<size_t>(x.term)]);
      e["termMoment"] = formatMoment(x.termMoment);
      e["termAt"] = isoMoment(x.termMoment, BirthMoment::kTermOffset);
    }
    boundaries.push_back(e);
  }
  j["boundaries"] = boundaries;
  if (b.otherKind) {
    ordered_json pillars = ordered_json::array();
    for (int g : b.otherPillars) pillars.push_back(std::string(arrGanji(g)));
    j["otherSky"] = {{"sky", std::string(skyName(*b.otherKind))}, {"pillars", pillars}};
  }
  std::vector<std::string> warnings = moment.clockWarnings;
  for (std::string &w : boundaryWarnings(b, uncertainty)) warnings.push_back(std::move(w));
  if (auto w = lunarMonthsWarning(c)) warnings.push_back(std::move(*w));
  j["warnings"] = warnings;
  j["uncertainty"] = uncertainty; // the minutes the warnings and the boundaries are read within
  chartReadings(j, c, pillars, readings);
  return j.dump(2);
}

} // namespace daon
