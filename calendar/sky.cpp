#include "calendar/sky.hpp"

#include <algorithm>
#include <string>

namespace daon {
namespace {

// The mean model: the fixed solar year of jeolgi.hpp, the lunar month table and the short
// new-moon model.
class MeanSky final : public Sky {
public:
  SkyKind kind() const override { return SkyKind::Mean; }
  int32_t firstYear() const override { return -99999; }
  int32_t lastYear() const override { return 99999; }
  GanjiOfMoment ganjiOfMoment(const Moment &m) const override { return getGanjiOfMoment(m); }
  std::array<JeolgiMoment, 3> jeolgiAround(const Moment &m) const override {
    return getJeolgiAround(m);
  }
  LunarDate solarToLunar(int32_t y, uint16_t m, uint16_t d) const override {
    return daon::solarToLunar(y, m, d);
  }
  std::optional<Date> lunarToSolar(int32_t y, uint16_t m, uint16_t d, bool leap) const override {
    return daon::lunarToSolar(y, m, d, leap);
  }
  LunarMonths lunarMonths() const override { return LunarMonths::Table; }
};

} // namespace

std::string_view skyName(SkyKind kind) {
  return kind == SkyKind::Precise ? "precise" : "mean";
}

std::optional<SkyKind> skyKindOf(std::string_view name) {
  if (name == "mean") return SkyKind::Mean;
  if (name == "precise") return SkyKind::Precise;
  return std::nullopt;
}

const Sky &meanSky() {
  static const MeanSky sky; // stateless: sharing it shares nothing mutable
  return sky;
}

SkyRangeError::SkyRangeError(SkyKind kind, int32_t firstYear, int32_t lastYear)
    : std::out_of_range(std::string(kind == SkyKind::Precise ? "천문(정밀)" : "평균") +
                        " 절입 기준으로는 " + std::to_string(firstYear) + "년부터 " +
                        std::to_string(lastYear) + "년까지만 계산할 수 있습니다."),
      first(firstYear), last(lastYear) {}

int32_t SkyWithMonths::firstYear() const {
  return std::max(terms_->firstYear(), months_->firstYear());
}

int32_t SkyWithMonths::lastYear() const {
  return std::min(terms_->lastYear(), months_->lastYear());
}

int Sky::termsBetween(const Moment &from, const Moment &to, JeolgiMoment *out, int max) const {
  const int64_t end = calcMinutesBetween(to, from);
  int n = 0;
  Moment at = from;
  // Each solar month holds one opening and one middle term; step from month to month.
  while (n < max && calcMinutesBetween(at, from) < end) {
    const auto around = jeolgiAround(at);
    for (const JeolgiMoment &t : around) {
      const int64_t offset = calcMinutesBetween(t.moment, from);
      if (offset < 0 || offset >= end || n >= max) continue;
      const int16_t index = static_cast<int16_t>(t.index % 24);
      if (n > 0 && out[n - 1].index == index && out[n - 1].moment == t.moment) continue;
      out[n++] = {index, t.moment};
    }
    at = calcMomentFromMinutes(around[2].moment, 0);
    if (calcMinutesBetween(at, from) <= 0) break;
  }
  return n;
}

} // namespace daon
