// Splitting UTF-8 text into characters (code points); a truncated last character stays whole as
// far as it goes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace daon {

// The character that starts at byte `at` of `s` (empty at the end).
constexpr std::string_view utf8CharAt(std::string_view s, size_t at) {
  if (at >= s.size()) return {};
  const auto c = static_cast<unsigned char>(s[at]);
  const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return s.substr(at, std::min(len, s.size() - at));
}

static_assert(utf8CharAt("甲子", 0) == "甲" && utf8CharAt("甲子", 3) == "子");
static_assert(utf8CharAt("a", 0) == "a" && utf8CharAt("", 0).empty());

} // namespace daon
