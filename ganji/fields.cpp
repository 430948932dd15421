#include "ganji/fields.hpp"

#include <algorithm>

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
