// Options kept by name, for the commands whose options are flags and plain values (records,
// serve, sync, key): each option stores its value under its name.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/options.hpp"

namespace daon::cli {

struct NamedValues {
  std::vector<std::pair<std::string, std::string>> values;
  std::string get(std::string_view n, const std::string &fallback = {}) const {
    for (const auto &[k, v] : values)
      if (k == n) return v;
    return fallback;
  }
  // An option table's `apply`.
  static void store(NamedValues &o, std::string_view v, std::string_view n) {
    o.values.emplace_back(n, v);
  }
};

// Parses a command's options; returns its positional arguments.
inline Parsed parseNamed(const OptionTable<NamedValues> &table, Args args, NamedValues &values) {
  return parseOptions(table, args, values, true);
}

} // namespace daon::cli
