#include "ganji/fields.hpp"

#include "ganji/request.hpp"

namespace daon {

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

int32_t fieldCode(const ChartRequest &r, RequestField field) {
  switch (field) {
  case RequestField::Calendar:
    return r.Yangum;
  case RequestField::Sex:
    return r.Sex;
  case RequestField::Yaja:
    return r.Yaja;
  case RequestField::Method:
    return r.Jungjong;
  case RequestField::Region:
    return r.Dosi;
  }
  return 0;
}

void setFieldCode(ChartRequest &r, RequestField field, int32_t code) {
  switch (field) {
  case RequestField::Calendar:
    r.Yangum = static_cast<int16_t>(code);
    break;
  case RequestField::Sex:
    r.Sex = static_cast<int16_t>(code);
    break;
  case RequestField::Yaja:
    r.Yaja = static_cast<int16_t>(code);
    break;
  case RequestField::Method:
    r.Jungjong = static_cast<int16_t>(code);
    break;
  case RequestField::Region:
    r.Dosi = code;
    break;
  }
}

} // namespace daon
