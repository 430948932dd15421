#include "ganji/fields.hpp"

#include <algorithm>

#include "ganji/request.hpp"

namespace daon {

// Each entry sits at its field's place, so that fieldInfo is an index; a request starts at the
// table's defaults.
static_assert([] {
  for (size_t i = 0; i < kRequestFields.size(); ++i)
    if (static_cast<size_t>(kRequestFields[i].field) != i ||
        kRequestFields[i].get(RequestCodes{}) != kRequestFields[i].defaultCode)
      return false;
  return true;
}());

const RequestFieldInfo &fieldInfo(RequestField field) {
  return kRequestFields[static_cast<size_t>(field)];
}

std::optional<RequestField> fieldOfOption(std::string_view option) {
  for (const auto &f : kRequestFields)
    if (f.option == option) return f.field;
  return std::nullopt;
}

std::optional<RequestField> fieldOfKey(std::string_view key) {
  for (const auto &f : kRequestFields)
    if (f.key == key) return f.field;
  return std::nullopt;
}

const std::array<PlaceFieldInfo, 6> kPlaceFields = {{
    {PlaceField::Place,
     ValueKind::Text,
     "--place",
     "NAME",
     "",
     "place",
     "PLACE",
     "출생지",
     {},
     {},
     0,
     "the place of birth: the first of 'daon places NAME' (its zone and longitude)",
     "",
     [](ChartRequest &r) { return &r.Place; },
     nullptr,
     nullptr,
     nullptr},
    {PlaceField::Zone,
     ValueKind::Text,
     "--zone",
     "ZONE",
     "",
     "zone",
     "ZONE",
     "",
     {},
     {},
     0,
     "the birth's time zone (IANA, as Asia/Seoul or America/New_York)",
     "",
     [](ChartRequest &r) { return &r.Zone; },
     nullptr,
     nullptr,
     nullptr},
    {PlaceField::Longitude,
     ValueKind::Number,
     "--longitude",
     "DEG",
     "DEG",
     "longitude",
     "LONGITUDE",
     "",
     {},
     {},
     180,
     "the birthplace's longitude in degrees east (west negative)",
     "",
     nullptr,
     [](ChartRequest &r) { return &r.Longitude; },
     nullptr,
     nullptr},
    {PlaceField::Latitude,
     ValueKind::Number,
     "--latitude",
     "DEG",
     "DEG",
     "latitude",
     "LATITUDE",
     "",
     {},
     {},
     90,
     "the birthplace's latitude in degrees north",
     "",
     nullptr,
     [](ChartRequest &r) { return &r.Latitude; },
     nullptr,
     nullptr},
    {PlaceField::Basis, ValueKind::Choice, "--basis", "standard|mean-solar|true-solar", "", "basis",
     "BASIS", "시간 기준", kBasisWords, kBasisFieldLabels, 0,
     "the clock of the day and hour pillars: standard time (default), local mean solar\n"
     "time at the longitude, or apparent solar time (with the equation of time)",
     "--basis must be standard, mean-solar or true-solar", nullptr, nullptr,
     [](const ChartRequest &r) { return static_cast<int>(r.Basis); },
     [](ChartRequest &r, int code) { r.Basis = static_cast<TimeBasis>(code); }},
    {PlaceField::Fold, ValueKind::Choice, "--fold", "earlier|later", "", "fold", "FOLD",
     "같은 시각 두 번", kFoldWords, kFoldLabels, 0,
     "a clock time that happened twice (summer time ending): the earlier instant (default)\n"
     "or the later",
     "--fold must be earlier or later", nullptr, nullptr,
     [](const ChartRequest &r) { return static_cast<int>(r.ClockFold); },
     [](ChartRequest &r, int code) { r.ClockFold = code == 1 ? Fold::Later : Fold::Earlier; }},
}};

std::optional<PlaceField> placeFieldOfOption(std::string_view option) {
  for (const auto &f : kPlaceFields)
    if (f.option == option) return f.field;
  return std::nullopt;
}

} // namespace daon
