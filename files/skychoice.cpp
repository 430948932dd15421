#include "files/skychoice.hpp"

#include <algorithm>

namespace daon {

SkyChoice::~SkyChoice() = default;

void SkyChoice::setKind(SkyKind kind) {
  if (kind == kind_) return;
  kind_ = kind;
  emit changed(kind);
}

LunarMonths SkyChoice::lunarMonths() const {
  return lunar_.value_or(kind_ == SkyKind::Precise ? LunarMonths::Official : LunarMonths::Table);
}

void SkyChoice::setLunarMonths(std::optional<LunarMonths> months) {
  if (months == lunar_) return;
  lunar_ = months;
  emit lunarMonthsChanged(months);
}

const Sky &SkyChoice::sky() {
  return skyOf(kind_);
}

const Sky &SkyChoice::other() {
  return skyOf(kind_ == SkyKind::Mean ? SkyKind::Precise : SkyKind::Mean);
}

const Sky &SkyChoice::skyOf(SkyKind kind) {
  return skies_.sky(kind, lunar_);
}

void SkyChoice::setUncertainty(int minutes) {
  minutes = std::clamp(minutes, 0, kMaxUncertainty);
  if (minutes == uncertainty_) return;
  uncertainty_ = minutes;
  emit uncertaintyChanged(minutes);
}

void SkyChoice::setBasis(TimeBasis basis) {
  if (basis == basis_) return;
  basis_ = basis;
  emit basisChanged(basis);
}

void SkyChoice::setPrintHeader(const QString &office, const QString &contact) {
  if (office == printOffice_ && contact == printContact_) return;
  printOffice_ = office;
  printContact_ = contact;
  emit printHeaderChanged(office, contact);
}

void SkyChoice::setReadings(const ReadingOptions &readings) {
  if (readings == readings_) return;
  readings_ = readings;
  emit readingsChanged(readings);
}

} // namespace daon
