#include "ganji/boundaries.hpp"

#include <cstdio>
#include <stdexcept>

#include "ganji/ganji.hpp"

namespace daon {
namespace {

// The pillars of the birth moved by `d` minutes; nothing past the calendar's or the sky's years.
class Pillars {
public:
  Pillars(const BirthInput &birth, const Sky &sky, double equationOfTime)
      : birth_(birth), sky_(sky), equationOfTime_(equationOfTime) {}
  std::optional<PillarFrame> at(int64_t d) const {
    try {
      return pillarFrame(birth_, sky_, equationOfTime_, d);
    } catch (const std::exception &) { // outside years 1..9999 or outside the sky
      return std::nullopt;
    }
  }

private:
  const BirthInput &birth_;
  const Sky &sky_;
  double equationOfTime_;
};

// The searches around a birth read it again under the sky it was read under.
void checkSky(const Tpalja &chart, const Sky &sky) {
  if (!chart.sky().is(sky)) throw std::invalid_argument("the chart was read under another sky");
}

// A year and a little: every pillar turns within it.
constexpr int64_t kReach = 400 * kMinutesPerDay;

// A change of a pillar: the first minute (1, 2, … after, or -1, -2, … before) whose pillar
// differs from the birth's, and that pillar.
struct Change {
  int64_t minutes;
  int then;
};

// The first change of pillar p, searched from a guess. Between two moments whose corrections are
// the same, the pillars follow the clock, and a change between a minute that still has the birth's
// pillar and one that has another is found by halving; the guess is most often the very minute,
// so the minute before it is looked at first. Where the correction itself changes (summer time
// begins or ends, a meridian period), the clock jumps and a pillar may turn there, even
// backwards: each such jump is found by halving too and looked at first. Nothing when no change
// lies within reach.
std::optional<Change> firstChange(const Pillars &P, const PillarFrame &birthFrame, int p,
                                  bool after, int64_t guess, const Moment &entered) {
  const int64_t sign = after ? 1 : -1;
  const int64_t enteredMinute = civilMinuteNumber(entered);
  const int base = birthFrame.ganji[static_cast<size_t>(p)];
  struct Probe {
    bool changed;
    int64_t offsets; // the corrections at that minute, as one number
    int pillar;
  };
  auto probeOf = [&](const PillarFrame &f, int64_t d) {
    const int64_t clock = enteredMinute + d * sign;
    const int pillar = f.ganji[static_cast<size_t>(p)];
    return Probe{pillar != base,
                 (civilMinuteNumber(f.corrected) - clock) * 100000 +
                     (civilMinuteNumber(f.termBasis) - clock),
                 pillar};
  };
  auto probe = [&](int64_t d) -> std::optional<Probe> {
    const auto f = P.at(d * sign);
    if (!f) return std::nullopt;
    return probeOf(*f, d);
  };
  const Probe birth = probeOf(birthFrame, 0);
  int64_t same = 0; // distances from the birth on this side: `same` still has the birth's pillar
  int64_t sameOffsets = birth.offsets;
  int64_t other = std::max<int64_t>(1, guess * sign);
  int otherPillar = base;
  while (true) {
    auto at = probe(other);
    if (!at) return std::nullopt;
    if (at->offsets != sameOffsets) {
      // A jump of the clock lies in (same, other]: find where, and look there first.
      int64_t lo = same, hi = other;
      while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        const auto m = probe(mid);
        if (!m) return std::nullopt;
        (m->offsets == sameOffsets ? lo : hi) = mid;
      }
      const auto jump = probe(hi);
      if (!jump) return std::nullopt;
      if (!jump->changed) { // the pillar stays across the jump: go on from there
        same = hi;
        sameOffsets = jump->offsets;
        if (!at->changed && other == hi) other = same + std::max<int64_t>(1, other - same);
        continue;
      }
      other = hi; // it turns at the jump or before it
      at = jump;
    }
    if (at->changed) {
      otherPillar = at->pillar;
      break;
    }
    // The guess fell short: go on in growing steps.
    const int64_t step = std::max<int64_t>(1, other - same);
    same = other;
    sameOffsets = at->offsets;
    other = same + step;
    if (other > kReach) return std::nullopt;
  }
  bool guessChecked = false;
  while (other - same > 1) {
    // The minute before first (the guess is usually exact), then halving.
    const int64_t mid = guessChecked ? same + (other - same) / 2 : other - 1;
    guessChecked = true;
    const auto m = probe(mid);
    if (!m) return std::nullopt;
    if (m->changed) {
      other = mid;
      otherPillar = m->pillar;
    } else {
      same = mid;
    }
  }
  return Change{other * sign, otherPillar};
}

std::string twoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

} // namespace

std::string_view pillarName(Position p) {
  static constexpr std::string_view kNames[4] = {"시주", "일주", "월주", "연주"};
  return kNames[static_cast<int>(p)];
}

BirthBoundaries birthBoundaries(const Tpalja &chart, const Sky &sky, const Sky *other) {
  checkSky(chart, sky);
  const Moment &entered = chart.birth();
  const Pillars P(chart.input(), sky, chart.equationOfTime());
  BirthBoundaries out;
  const auto birth = P.at(0);
  if (!birth) return out;
  out.pillars = birth->ganji;

  // Where each pillar turns, in the frame it is judged in, as a first guess in minutes.
  const int m = birth->corrected.hour * 60 + birth->corrected.minute;
  const int hourOffset = (m + 60) % 120; // minutes since the hour pillar turned (23:00, 1:00, …)
  const int dayTurn = chart.yaja() == YajaRule::Applied ? 0 : 23 * 60;
  const int dayOffset = static_cast<int>(floorMod(m - dayTurn, kMinutesPerDay));
  std::array<JeolgiMoment, 3> terms{};
  try {
    terms = sky.jeolgiAround(birth->judged);
  } catch (const std::exception &) {
    return out;
  }
  // The year and month are judged by the corrected moment under the mean sky, by the real
  // instant under the precise one.
  const Moment judged = birth->judged;
  const int64_t basis = civilMinuteNumber(judged);
  // The year turns at 입춘: the month-opening terms walked to the nearest one on each side.
  auto springAfter = [&]() -> std::optional<JeolgiMoment> {
    JeolgiMoment t = terms[2];
    for (int i = 0; i < 13 && t.index % 24 != 0; ++i) t = sky.jeolgiAround(t.moment)[2];
    if (t.index % 24 != 0) return std::nullopt;
    return t;
  };
  auto springBefore = [&]() -> std::optional<JeolgiMoment> {
    JeolgiMoment t = terms[0];
    for (int i = 0; i < 13 && t.index % 24 != 0; ++i)
      t = sky.jeolgiAround(addMinutes(t.moment, -1))[0];
    if (t.index % 24 != 0) return std::nullopt;
    return t;
  };

  // An hour not known has no pillar to turn: the day was read at noon.
  if (!chart.hourKnown()) out.pillars[0] = -1;
  for (int p = chart.hourKnown() ? 0 : 1; p < 4; ++p) {
    for (bool after : {false, true}) {
      std::optional<JeolgiMoment> term;
      int64_t guess = 0;
      switch (static_cast<Position>(p)) {
      case Position::Hour:
        guess = after ? 120 - hourOffset : -hourOffset - 1;
        break;
      case Position::Day:
        guess = after ? kMinutesPerDay - dayOffset : -dayOffset - 1;
        break;
      case Position::Month:
        term = after ? terms[2] : terms[0];
        break;
      case Position::Year:
        try {
          term = after ? springAfter() : springBefore();
        } catch (const std::exception &) {
          term.reset();
        }
        if (!term) continue;
        break;
      }
      if (term) guess = civilMinuteNumber(term->moment) - basis - (after ? 0 : 1);
      const auto change = firstChange(P, *birth, p, after, guess, entered);
      if (!change) continue;
      const int64_t d = change->minutes;
      PillarBoundary b;
      b.pillar = static_cast<Position>(p);
      b.after = after;
      b.minutes = static_cast<int32_t>(after ? d : -d - 1);
      b.then = change->then;
      if (term) {
        b.term = static_cast<int8_t>(term->index % 24);
        b.termMoment = term->moment;
      }
      out.changes.push_back(b);
    }
  }

  if (other && other->kind() != sky.kind() && other->covers(entered.year)) {
    try {
      const PillarFrame f = pillarFrame(chart.input(), *other, chart.equationOfTime());
      std::array<int, 4> otherPillars = f.ganji;
      if (!chart.hourKnown()) otherPillars[0] = -1;
      if (otherPillars != out.pillars) {
        out.otherKind = other->kind();
        out.otherPillars = otherPillars;
      }
    } catch (const std::exception &) {
    }
  }
  return out;
}

std::array<bool, 4> hangingPillars(const BirthBoundaries &b, int uncertainty) {
  std::array<bool, 4> out{};
  for (const PillarBoundary &c : b.changes)
    if (c.minutes <= uncertainty) out[static_cast<size_t>(c.pillar)] = true;
  return out;
}

namespace {

bool hangs(const Pillars &P, int uncertainty) {
  const auto birth = P.at(0);
  if (!birth) return false;
  // A change exactly `uncertainty` minutes before lies at the first minute that is still within.
  for (const int64_t d :
       {static_cast<int64_t>(-uncertainty - 1), static_cast<int64_t>(uncertainty)})
    if (const auto f = P.at(d); f && f->ganji != birth->ganji) return true;
  return false;
}

} // namespace

bool hangsWithin(const Tpalja &chart, const Sky &sky, int uncertainty) {
  checkSky(chart, sky);
  return hangs(Pillars(chart.input(), sky, chart.equationOfTime()), uncertainty);
}

bool hangsWithin(const ValidRequest &valid, int uncertainty) {
  const ChartRequest &r = valid.request();
  // A birth read at its place needs the chart's reading of it (zone history, equation of time).
  if (r.placed()) return hangsWithin(makePalja(valid), valid.sky(), uncertainty);
  return hangs(Pillars(valid.birth(), valid.sky(), 0), uncertainty);
}

std::vector<std::string> boundaryWarnings(const BirthBoundaries &b, int uncertainty) {
  std::vector<std::string> out;
  for (const PillarBoundary &c : b.changes) {
    if (c.minutes > uncertainty) continue;
    std::string w = std::string(pillarName(c.pillar)) + ": " + std::to_string(c.minutes) + "분 " +
                    (c.after ? "뒤 " : "전 ") + std::string(arrGanji(c.then));
    if (c.term >= 0)
      w += " (" + std::string(kJeolgiNames[static_cast<size_t>(c.term)]) + " " +
           twoDigits(c.termMoment.hour) + ":" + twoDigits(c.termMoment.minute) + ")";
    out.push_back(std::move(w));
  }
  if (b.otherKind) {
    std::string w =
        *b.otherKind == SkyKind::Mean ? "평균 절입 기준으로는 " : "천문 절입 기준으로는 ";
    bool first = true;
    for (int p = 3; p >= 0; --p) { // the year first, as practitioners read a chart
      const auto i = static_cast<size_t>(p);
      if (b.otherPillars[i] == b.pillars[i]) continue;
      if (!first) w += ", ";
      first = false;
      w += std::string(pillarName(static_cast<Position>(p))) + " " +
           std::string(arrGanji(b.otherPillars[i]));
    }
    out.push_back(std::move(w));
  }
  return out;
}

} // namespace daon
