// `daon sync`: the phone's side of the link (fetch the records, push a record file).
#pragma once

#include "cli/args.hpp"

namespace daon {

int cmdSync(cli::Args args, cli::Context &ctx);
extern const char *const kSyncUsage;
extern const char *const kSyncHelp;

} // namespace daon
