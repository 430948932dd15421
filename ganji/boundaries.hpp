// How close a birth lies to a change of its pillars: for each pillar the nearest change before
// and after the birth, in minutes of the clock as entered, and the pillar on the other side. A
// practitioner's birth time is rarely better than half an hour; a pillar that changes within that
// is marked and said.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "calendar/sky.hpp"
#include "ganji/palja.hpp"
#include "ganji/readings.hpp"
#include "ganji/request.hpp"

namespace daon {

// The birth-time uncertainty a chart is read with unless the user sets another ("출생시각 오차
// ±분"), in minutes.
inline constexpr int kDefaultUncertainty = 30;

struct PillarBoundary {
  Position pillar = Position::Hour;
  bool after = true;   // the change lies after the birth (else before it)
  int32_t minutes = 0; // from the birth to the change
  int then = 0;        // the pillar (sixty-pair index) on the other side of the change
  int8_t term = -1;    // year and month: the term that makes the change (0 입춘 … 23 대한)
  Moment termMoment;   // and its moment (Korean time, UTC+9, as the sky gives it)
};

struct BirthBoundaries {
  // Up to eight: each pillar before and after, nearest first within a pillar; a change the
  // calendar cannot reach (past its years) is left out.
  std::vector<PillarBoundary> changes;
  std::array<int, 4> pillars{}; // the birth's own (sixty-pair indexes, hour first)
  // The pillars under the other sky, when it covers the birth and they differ.
  std::optional<SkyKind> otherKind;
  std::array<int, 4> otherPillars{};
};

// The boundaries of a chart's birth under `sky`, the sky the chart was read under (else
// std::invalid_argument); `other`, when given, is the other sky to compare with.
BirthBoundaries birthBoundaries(const Tpalja &chart, const Sky &sky, const Sky *other = nullptr);

// The warnings for the changes within `uncertainty` minutes and the other sky's different
// pillars: "시주: 12분 뒤 丙戌", "월주: 8분 전 乙丑 (입춘 17:27)", "평균 절입 기준으로는 월주
// 乙丑".
std::vector<std::string> boundaryWarnings(const BirthBoundaries &b, int uncertainty);

// The pillars (by position) that change within `uncertainty` minutes of the birth.
std::array<bool, 4> hangingPillars(const BirthBoundaries &b, int uncertainty);

// Whether any pillar of the chart changes within `uncertainty` minutes: the pillars `uncertainty`
// minutes before and after the birth against its own (three moments, not a search: fast enough
// for a list of 100,000 charts).
bool hangsWithin(const Tpalja &chart, const Sky &sky, int uncertainty);
// The same for a valid request, without building its chart.
bool hangsWithin(const ValidRequest &valid, int uncertainty);

// The chart's name of a pillar position: 시주 일주 월주 연주.
std::string_view pillarName(Position p);

} // namespace daon
