// `daon backup`: a backup of the records made now, or the list of those kept.
#pragma once

#include "cli/args.hpp"

namespace daon {

int cmdBackup(cli::Args args, cli::Context &ctx);
extern const char *const kBackupUsage;
extern const char *const kBackupHelp;

} // namespace daon
