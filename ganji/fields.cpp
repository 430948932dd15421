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

} // namespace daon
