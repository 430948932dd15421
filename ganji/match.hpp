// 궁합: two natal charts read against each other with the relation rules of the readings beside
// the chart: their stems' combinations and clashes, their branches' six and three combinations,
// clashes, punishments, breakings, harms and 원진; each day master as a ten god of the other; and
// which of one's weak elements the other supplies.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ganji/lookups.hpp"
#include "ganji/palja.hpp"
#include "ganji/request.hpp"

namespace daon {

// A relation between position `a` of the first chart and position `b` of the second (0 hour …
// 3 year). Two branches of one three-combination group (one its middle) are 삼합 when the group's
// third branch stands in either chart, else 반합.
struct MatchRelation {
  RelationKind kind{};
  int8_t a = 0, b = 0;
  int8_t charA = 0, charB = 0; // stem or branch indexes
  bool stems = false;
  std::optional<Element> makes;
};

struct MatchReading {
  static constexpr size_t kCapacity = 128;
  std::array<MatchRelation, kCapacity> relations{};
  size_t count = 0;
  std::string_view aToB; // the ten god the second chart's day stem is for the first's day master
  std::string_view bToA;
  Balance balanceA, balanceB;
  // Elements one chart holds at most once that the other holds at least twice, by Element.
  std::array<bool, 5> aFromB{}, bFromA{};
  std::array<bool, 5> weakA{}, weakB{};
  const MatchRelation *begin() const { return relations.data(); }
  const MatchRelation *end() const { return relations.data() + count; }
};

// A weak element: one the eight characters hold at most this many times.
inline constexpr int kWeakElementCount = 1;
// A strong supply: the other holds it at least this many times.
inline constexpr int kSupplyingCount = 2;

// A chart without its hour (삼주) takes part with its three pillars: nothing joins its hour.
MatchReading matchOf(const Tpalja &a, const Tpalja &b, const ReadingOptions &options = {});
// "子午": the two characters of a relation, the first chart's first.
std::string matchChars(const MatchRelation &r);

// The reading as lines of text and as one JSON document: "a" and "b" (name, birth, sex,
// pillars), "relations" [{"kind","a","b","chars"[,"makes"]}] (a and b: hour|day|month|year),
// "dayMasters" {"aToB","bToA"}, "balance" {"a","b"}, "weak" {"a","b"} and "supplied"
// {"aFromB","bFromA"} (element names 목 화 토 금 수).
std::string matchText(const ChartRequest &a, const Tpalja &ca, const ChartRequest &b,
                      const Tpalja &cb, const MatchReading &m);
std::string matchJson(const ChartRequest &a, const Tpalja &ca, const ChartRequest &b,
                      const Tpalja &cb, const MatchReading &m);

// --- The reading a counsellor explains: the relations grouped by what they bear on ---

// What a relation bears on: the two day masters (their stems), the spouse palaces (the two day
// branches), the year branches (띠), the decades the two are in now (their stems and branches),
// and every other pair of pillars.
enum class MatchGroup : int8_t { DayMasters, SpousePalaces, YearBranches, Decades, Others };

// One relation, listed once: its kind and characters, and every pair of positions it holds
// between (bit 4·a + b, a of the first chart, b of the second: 卯 in two pillars of one chart
// meeting 午 is one 午卯 파 at two pairs).
struct MatchItem {
  MatchGroup group{};
  RelationKind kind{};
  bool stems = false;
  int8_t charA = 0, charB = 0;
  std::optional<Element> makes;
  uint16_t pairs = 0;
  // Harmony: a combination; tension: a clash, punishment or 원진 (the summary's two counts).
  bool harmony() const;
  bool tension() const;
};

// The decade a chart is in during a calendar year (-1: before the first or after the last).
struct MatchDecade {
  int decade = -1;
  int16_t startAge = 0;
  int ganji = -1;
};

struct MatchSummary {
  static constexpr size_t kCapacity = 128;
  std::array<MatchItem, kCapacity> items{}; // by group, in the order of MatchGroup
  size_t count = 0;
  int32_t year = 0; // the calendar year of the decades
  MatchDecade decadeA, decadeB;
  int harmony = 0; // combinations of the day masters, spouse palaces and year branches, and each
                   // weak element the other supplies
  int tension = 0; // clashes, punishments and 원진 of the day masters, spouse palaces and years
  const MatchItem *begin() const { return items.data(); }
  const MatchItem *end() const { return items.data() + count; }
};

// The grouped reading of two charts in a calendar year (for their decades now); the rules of the
// groups and counts are in docs/readings.md (궁합).
MatchSummary summarizeMatch(const Tpalja &a, const Tpalja &b, const MatchReading &m,
                            int32_t calendarYear, const ReadingOptions &options = {});
// "午卯": the characters of an item, the first chart's first.
std::string matchItemChars(const MatchItem &item);
// The summary's verdict sentence from its two counts.
std::string_view matchVerdict(const MatchSummary &s);

// The grouped reading as text: the two charts side by side with their positions named, then the
// day masters, the spouse palaces, the year branches, the elements, the decades now, the other
// relations and the summary. `daon match --format summary` and the 궁합 window show it.
std::string matchSummaryText(const ChartRequest &a, const Tpalja &ca, const ChartRequest &b,
                             const Tpalja &cb, const MatchReading &m, const MatchSummary &s);
// The same as the JSON object `summary`.
std::string matchJson(const ChartRequest &a, const Tpalja &ca, const ChartRequest &b,
                      const Tpalja &cb, const MatchReading &m, const MatchSummary &s);

} // namespace daon
