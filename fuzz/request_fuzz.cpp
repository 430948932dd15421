// libFuzzer target: any bytes as the typed birth and the five option codes go through the
// request validation; whatever it accepts must chart, select luck and write its report without
// any failure other than a rejection.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ganji/report.hpp"
#include "ganji/request.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Seven leading bytes: the five codes as signed values (so out-of-range codes are tried too),
  // then the decade and year to select; the rest is the birth as typed.
  if (size < 7) return 0;
  daon::ChartRequest r;
  r.Yangum = static_cast<int8_t>(data[0]);
  r.Sex = static_cast<int8_t>(data[1]);
  r.Yaja = static_cast<int8_t>(data[2]);
  r.Jungjong = static_cast<int8_t>(data[3]);
  r.Dosi = static_cast<int8_t>(data[4]);
  const int decade = data[5] % 11 - 1; // -1: none
  const int year = data[6] % 11 - 1;
  r.Birth.assign(reinterpret_cast<const char *>(data + 7), size - 7);
  std::optional<daon::ValidRequest> valid;
  try {
    valid.emplace(daon::validateRequest(r));
  } catch (const daon::RequestError &) {
    return 0;
  }
  const daon::Tpalja chart = daon::makePalja(*valid);
  const auto luck = daon::selectLuck(chart, {decade, year});
  if (daon::reportLines(chart, luck).empty()) __builtin_trap();
  return 0;
}
