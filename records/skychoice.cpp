#include "records/skychoice.hpp"

namespace daon {

SkyChoice::~SkyChoice() = default;

void SkyChoice::setKind(SkyKind kind) {
  if (kind == kind_) return;
  kind_ = kind;
  emit changed(kind);
}

const Sky &SkyChoice::sky() {
  if (kind_ == SkyKind::Mean) return meanSky();
  if (!precise_) precise_ = std::make_unique<PreciseSky>();
  return *precise_;
}

} // namespace daon
