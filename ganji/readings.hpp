// The readings of pillars as pure functions: the ten gods, twelve stages, relations, special stars
// and strength score of the four natal pillars, and of a luck pillar read against them. The chart
// is built from these; a test or a new reading can call them on any pillars it chooses.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ganji/codes.hpp"
#include "ganji/ganji.hpp"

namespace daon {

// Positions of the natal pillars: index 0 is the hour pillar, then day, month, year.
enum class Position : int8_t { Hour, Day, Month, Year };

// The four natal pillars with every label the chart gives them: each stem's and branch's ten god,
// the branches' stages, the relations among them, each pillar's special stars (in sinsal), and the
// strength score with each stem's and branch's points (jumsu).
struct NatalReading {
  std::array<Tganji, 4> pillars; // by Position
  StageMethod method = StageMethod::Yeonhae;
  int32_t score = 0;
  int8_t dayGroup = 0; // ten-day group (0..5) of the day pillar, whose empty branches count
  const Tgan &dayStem() const { return pillars[1].gan; }
  const Tganji &at(Position p) const { return pillars[static_cast<size_t>(p)]; }
  friend bool operator==(const NatalReading &, const NatalReading &) = default;
};

// Reads the four pillars given by their sixty-pair indexes (0..59), hour first; a negative hour
// index is an hour not known, whose pillar stays empty and takes part in nothing (a chart of three
// pillars). The empty-branch
// stars (공망) go by the day pillar's ten-day group, except on the day pillar itself, which goes
// by the year pillar's.
NatalReading readNatal(const std::array<int, 4> &ganji, StageMethod method);

// How far a luck pillar is read: its ten gods (months), with its stage (years not chosen), or
// with its stage, relations to the natal pillars and special stars (decades and the chosen year).
enum class LuckDepth : int8_t { TenGods, Stage, Full };

// A luck pillar (sixty-pair index) read against the natal pillars. `decade`: for a year, the
// pillar of its decade, whose branch also completes directional groups and the three-way
// punishment (삼형, given to years only); null for a decade.
Tganji readLuckPillar(const NatalReading &natal, int ganji, LuckDepth depth, const Tganji *decade);

// The points toward the strength score of the seven stems and branches other than the day stem,
// in the order hour stem, month stem, year stem, hour branch, day branch, month branch, year
// branch, from their ten gods (`tenGods`, same order), the day stem, and the month and hour
// branches.
std::array<int8_t, 7> strengthPoints(const Tgan &day, const Tji &month, const Tji &hour,
                                     const std::array<std::string_view, 7> &tenGods);
// The most the hour pillar adds to the strength score (hour stem 12, hour branch 15): a chart
// without its hour scores the three pillars it has, and its full score lies up to this much higher.
inline constexpr int32_t kHourPointsMax = 27;
// The verdict of a score: 극신약 ≤ 10 < 신약 ≤ 39 < 중화 ≤ 54 < 신강 ≤ 74 < 극신강.
std::string_view verdictOf(int32_t score);
// True when the branch text holds 寅巳申 or 丑戌未 (a three-way punishment, 삼형); the text is a
// run of branch characters.
bool chkHyung(std::string_view branches);

} // namespace daon
