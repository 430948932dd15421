// `daon report`: a chart as its text report or as JSON, one at a time or in batches.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace daon {

int cmdReport(std::span<const std::string> args, std::ostream &out, std::ostream &err);
extern const char *const kReportUsage;

// Appends the output of one batch line to `out`.
using BatchLineHandler = std::function<void(std::string_view line, std::string &out)>;
// Hands every non-blank line to `handle` and follows its output with "---". A line that fails in
// any way prints "ERROR: <message>" instead of its partial output, and the batch goes on.
int runBatch(std::istream &in, std::ostream &out, const BatchLineHandler &handle);
extern const char *const kReportHelp;

} // namespace daon
