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

constexpr std::array<PlaceFieldInfo, kPlaceFieldCount> kPlaceFields = {{
    {.field = PlaceField::Place,
     .kind = ValueKind::Text,
     .option = "--place",
     .value = "NAME",
     .helpValue = "",
     .key = "place",
     .member = "name",
     .column = "PLACE",
     .name = "출생지 이름",
     .caption = "출생지",
     .help = "the place of birth: the first of 'daon places NAME' (its zone and longitude)",
     .inFile = Written::Always,
     .inRecord = Written::Always,
     .chartOrder = 0,
     .text = &ChartRequest::Place},
    {.field = PlaceField::Zone,
     .kind = ValueKind::Text,
     .option = "--zone",
     .value = "ZONE",
     .helpValue = "",
     .key = "zone",
     .member = "zone",
     .column = "ZONE",
     .name = "시간대",
     .caption = "",
     .help = "the birth's time zone (IANA, as Asia/Seoul or America/New_York)",
     .inFile = Written::WhenSet,
     .inRecord = Written::Always,
     .chartOrder = 1,
     .text = &ChartRequest::Zone},
    {.field = PlaceField::Longitude,
     .kind = ValueKind::Number,
     .option = "--longitude",
     .value = "DEG",
     .helpValue = "DEG",
     .key = "longitude",
     .member = "longitude",
     .column = "LONGITUDE",
     .name = "경도",
     .caption = "",
     .limit = 180,
     .help = "the birthplace's longitude in degrees east (west negative)",
     .chartOrder = 3,
     .number = &ChartRequest::Longitude},
    {.field = PlaceField::Latitude,
     .kind = ValueKind::Number,
     .option = "--latitude",
     .value = "DEG",
     .helpValue = "DEG",
     .key = "latitude",
     .member = "latitude",
     .column = "LATITUDE",
     .name = "위도",
     .caption = "",
     .limit = 90,
     .help = "the birthplace's latitude in degrees north",
     .chartOrder = 2,
     .number = &ChartRequest::Latitude},
    // The chart's JSON has the basis as a member of its own, beside the place.
    {.field = PlaceField::Basis,
     .kind = ValueKind::Choice,
     .option = "--basis",
     .value = "standard|mean-solar|true-solar",
     .helpValue = "",
     .key = "basis",
     .member = "basis",
     .column = "BASIS",
     .name = "시간 기준",
     .caption = "시간 기준",
     .words = kBasisWords,
     .labels = kBasisFieldLabels,
     .help = "the clock of the day and hour pillars: standard time (default), local mean solar\n"
             "time at the longitude, or apparent solar time (with the equation of time)",
     .refusal = "--basis must be standard, mean-solar or true-solar",
     .inFile = Written::Always,
     .inRecord = Written::Always,
     .code = [](const ChartRequest &r) { return static_cast<int>(r.Basis); },
     .setCode = [](ChartRequest &r, int code) { r.Basis = static_cast<TimeBasis>(code); }},
    // Messages name it by its column, as they always have.
    {.field = PlaceField::Fold,
     .kind = ValueKind::Choice,
     .option = "--fold",
     .value = "earlier|later",
     .helpValue = "",
     .key = "fold",
     .member = "fold",
     .column = "FOLD",
     .name = "FOLD",
     .caption = "같은 시각 두 번",
     .words = kFoldWords,
     .labels = kFoldLabels,
     .help =
         "a clock time that happened twice (summer time ending): the earlier instant (default)\n"
         "or the later",
     .refusal = "--fold must be earlier or later",
     .inFile = Written::Always,
     .inRecord = Written::WhenSet,
     .code = [](const ChartRequest &r) { return static_cast<int>(r.ClockFold); },
     .setCode = [](ChartRequest &r,
                   int code) { r.ClockFold = code == 1 ? Fold::Later : Fold::Earlier; }},
}};

// Each entry sits at its field's place, so that placeFieldInfo is an index.
static_assert([] {
  for (size_t i = 0; i < kPlaceFieldCount; ++i)
    if (static_cast<size_t>(kPlaceFields[i].field) != i) return false;
  return true;
}());

std::span<const PlaceFieldInfo *const> chartPlaceFields() {
  static const auto fields = [] {
    std::array<const PlaceFieldInfo *, kPlaceFieldCount> out{};
    size_t n = 0;
    for (const PlaceFieldInfo &f : kPlaceFields)
      if (f.chartOrder >= 0) out[n++] = &f;
    std::sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n),
              [](const auto *a, const auto *b) { return a->chartOrder < b->chartOrder; });
    return std::pair{out, n};
  }();
  return {fields.first.data(), fields.second};
}

std::optional<PlaceField> placeFieldOfOption(std::string_view option) {
  for (const auto &f : kPlaceFields)
    if (f.option == option) return f.field;
  return std::nullopt;
}

// Each entry sits at its choice's place.
static_assert([] {
  for (size_t i = 0; i < kRunChoices.size(); ++i)
    if (static_cast<size_t>(kRunChoices[i].choice) != i) return false;
  return true;
}());

std::optional<RunChoice> runChoiceOfOption(std::string_view option) {
  for (const auto &c : kRunChoices)
    if (c.option == option) return c.choice;
  return std::nullopt;
}

std::optional<RunChoice> runChoiceOfKey(std::string_view key) {
  for (const auto &c : kRunChoices)
    if (c.key == key) return c.choice;
  return std::nullopt;
}

std::string runChoiceValues(const RunChoiceInfo &info) {
  std::string out;
  for (std::string_view w : info.words) (out += out.empty() ? "" : "|") += w;
  return out;
}

std::string runChoiceWords(const RunChoiceInfo &info, std::string_view or_) {
  std::string out;
  for (size_t i = 0; i < info.words.size(); ++i) {
    if (i > 0) out += i + 1 == info.words.size() ? std::string(or_) : std::string(", ");
    out += info.words[i];
  }
  return out;
}

} // namespace daon
