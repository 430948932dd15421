// `daon records`: the records database and record files without windows.
#pragma once

#include <string>

#include "cli/args.hpp"

namespace daon {

int cmdRecords(cli::Args args, cli::Context &ctx);

extern const std::string kRecordsUsage;
extern const char *const kRecordsHelp;

} // namespace daon
