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

} // namespace daon
