// `daon restore`: a backup put in place of the records database.
#pragma once

#include "cli/args.hpp"

namespace daon {

int cmdRestore(cli::Args args, cli::Context &ctx);
extern const char *const kRestoreUsage;
extern const char *const kRestoreHelp;

} // namespace daon
