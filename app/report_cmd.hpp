// `daon report`: a chart as its text report or as JSON, one at a time or in batches.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace daon {

int cmdReport(std::span<const std::string> args, std::ostream &out, std::ostream &err);
extern const char *const kReportUsage;
extern const char *const kReportHelp;

} // namespace daon
