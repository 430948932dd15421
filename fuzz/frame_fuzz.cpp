// libFuzzer target: the frame reader, fed in random chunk sizes, must agree with a one-shot read;
// with the first byte's high bit set, both readers take the bound of a connection before its key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/frame.hpp"

namespace {
std::vector<std::string> readAll(daon::FrameReader &r, bool &bad) {
  std::vector<std::string> frames;
  std::string payload;
  for (;;) {
    const auto s = r.next(payload);
    if (s == daon::FrameReader::Status::Frame) {
      frames.push_back(payload);
      continue;
    }
    bad = s == daon::FrameReader::Status::Bad;
    return frames;
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const size_t chunk = 1 + (data[0] & 0x7F) % 17;
  const char *bytes = reinterpret_cast<const char *>(data + 1);
  const size_t n = size - 1;

  const bool beforeKey = (data[0] & 0x80) != 0;
  daon::FrameReader whole;
  if (beforeKey) whole.setMaxPayload(256);
  whole.append(bytes, n);
  bool wholeBad = false;
  const auto expected = readAll(whole, wholeBad);

  daon::FrameReader pieces;
  if (beforeKey) pieces.setMaxPayload(256);
  std::vector<std::string> got;
  bool bad = false;
  for (size_t i = 0; i < n && !bad; i += chunk) {
    pieces.append(bytes + i, std::min(chunk, n - i));
    const auto more = readAll(pieces, bad);
    got.insert(got.end(), more.begin(), more.end());
  }
  if (got != expected || bad != wholeBad) __builtin_trap();
  return 0;
}
