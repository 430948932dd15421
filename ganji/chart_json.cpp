#include "ganji/chart_json.hpp"

#include <cstdio>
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

// YYYY-MM-DD HH:MM
std::string formatMoment(const Moment &m) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", m.year, m.month, m.day, m.hour,
                m.minute);
  return buf;
}

} // namespace

std::string chartJson(const ChartRequest &r, const Tpalja &c, const SelectedLuck &luck,
                      const Sky *otherSky, int uncertainty) {
  const int selectedDecade = luck.years ? luck.selection.decade : -1;
  const int selectedYear = luck.months ? luck.selection.year : -1;
  ordered_json j;
  j["request"] = {{"name", r.Name},       {"birth", r.Birth}, {"solarBirth", r.SBirth},
                  {"calendar", r.Yangum}, {"sex", r.Sex},     {"yaja", r.Yaja},
                  {"method", r.Jungjong}, {"region", r.Dosi}, {"regionMinutes", aDosiMin[r.Dosi]}};
  j["sky"] = std::string(skyName(c.sky().kind()));
  j["shiftedMoment"] = moment(c.dSolarDate());
  j["correctedMoment"] = moment(c.correctedMoment());
  j["correctionMinutes"] = c.correctionMinutes();
  j["correctionReasons"] = c.correctionReasons();
  j["lunarDate"] = c.sLunaDate();
  j["lunarLeapMonth"] = c.LunaYun();
  j["pillars"] = {c.ArrStrganji(0), c.ArrStrganji(1), c.ArrStrganji(2), c.ArrStrganji(3)};
  static constexpr const char *kPositions[4] = {"hour", "day", "month", "year"};
  ordered_json natal;
  for (int i = 0; i < 4; ++i) {
    natal[kPositions[i]] = {{"pillar", c.ArrStrganji(i)},
                            {"stem", object(c.stemAt(i))},
                            {"branch", branch(c.branchAt(i))},
                            {"stars", c.sinsalAt(i).toStrings()}};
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
      months.push_back(m);
    }
    j["months"] = months;
  }
  static constexpr const char *kPillarKeys[4] = {"hour", "day", "month", "year"};
  const BirthBoundaries b = birthBoundaries(c, otherSky);
  ordered_json boundaries = ordered_json::array();
  for (const PillarBoundary &x : b.changes) {
    ordered_json e = {{"pillar", kPillarKeys[static_cast<int>(x.pillar)]},
                      {"side", x.after ? "after" : "before"},
                      {"minutes", x.minutes},
                      {"pillar_then", std::string(arrGanji(x.then))}};
    if (x.term >= 0) {
      e["term"] = std::string(kJeolgiNames[static_cast<size_t>(x.term)]);
      e["termMoment"] = formatMoment(x.termMoment);
    }
    boundaries.push_back(e);
  }
  j["boundaries"] = boundaries;
  if (b.otherKind) {
    ordered_json pillars = ordered_json::array();
    for (int g : b.otherPillars) pillars.push_back(std::string(arrGanji(g)));
    j["otherSky"] = {{"sky", std::string(skyName(*b.otherKind))}, {"pillars", pillars}};
  }
  j["warnings"] = boundaryWarnings(b, uncertainty);
  return j.dump(2);
}

} // namespace daon
