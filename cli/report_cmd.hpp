// `daon report`: a chart as its text report or as JSON, one at a time or in batches.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "cli/args.hpp"

namespace daon {

int cmdReport(cli::Args args, cli::Context &ctx);
extern const std::string kReportUsage;
extern const std::string kReportHelp;

// Appends the output of one batch line to `out`.
using BatchLineHandler = std::function<void(std::string_view line, std::string &out)>;
// Hands every non-blank line to `handle` and follows its output with "---". A line that fails in
// any way prints "ERROR: <message>" instead of its partial output, and the batch goes on.
int runBatch(std::istream &in, std::ostream &out, const BatchLineHandler &handle);

} // namespace daon
