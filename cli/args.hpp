// What every command shares: its context, its arguments, and the two kinds of failure the command
// line maps to exit codes (see runCli).
#pragma once

#include <charconv>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "calendar/precise_sky.hpp"
#include "ganji/fields.hpp"
#include "places/places.hpp"

namespace daon::cli {

using Args = std::span<const std::string>;

// Bad usage: reported as one line "daon: COMMAND: message" on stderr with exit code 2.
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Where a command writes, which data folder it uses (--data-dir, empty for the default), and the
// skies it computes under: the precise one is made on first use and keeps its cache for the run.
struct Context {
  std::ostream &out;
  std::ostream &err;
  std::string dataDir;
  Skies skies{};
  RunChoices chosen{}; // --sky and --lunar of the calendar commands
  std::unique_ptr<PlaceIndex> placeIndex = nullptr;
  // The places of birth, read on first use.
  const PlaceIndex &places() {
    if (!placeIndex) placeIndex = std::make_unique<PlaceIndex>();
    return *placeIndex;
  }
  // Today's year on the local clock: the luck that holds it is marked "current".
  static int32_t currentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
  }
  const Sky &sky() { return sky(chosen.sky); }
  // A sky of the terms with the lunar months chosen by --lunar.
  const Sky &sky(SkyKind kind) { return skies.sky(kind, chosen.lunar); }
};

// The value of a choice of the run (--sky mean|precise): the code of its word.
inline int parseRunChoice(const RunChoiceInfo &info, std::string_view value) {
  if (const auto code = info.codeOf(value)) return *code;
  throw UsageError(std::string(info.option) + " must be " + runChoiceWords(info));
}

// A whole decimal integer within [lo, hi]; anything else is a UsageError naming the argument.
inline int64_t parseInt(std::string_view text, std::string_view what, int64_t lo, int64_t hi) {
  int64_t v = 0;
  const char *first = text.data();
  const char *last = text.data() + text.size();
  if (!text.empty() && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, v);
  if (text.empty() || ec != std::errc() || ptr != last)
    throw UsageError(std::string(what) + " must be an integer, got '" + std::string(text) + "'");
  if (v < lo || v > hi)
    throw UsageError(std::string(what) + " must be " + std::to_string(lo) + ".." +
                     std::to_string(hi) + ", got " + std::to_string(v));
  return v;
}

} // namespace daon::cli
