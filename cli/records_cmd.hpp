// `daon records`, `daon serve`, `daon sync` and `daon key`: the records database, record files and
// the phone link without windows.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "cli/args.hpp"

namespace daon {

int cmdRecords(cli::Args args, cli::Context &ctx);
int cmdServe(cli::Args args, cli::Context &ctx);
int cmdSync(cli::Args args, cli::Context &ctx);
int cmdKey(cli::Args args, cli::Context &ctx);

extern const std::string kRecordsUsage;
extern const char *const kRecordsHelp;
extern const char *const kServeUsage;
extern const char *const kServeHelp;
extern const char *const kSyncUsage;
extern const char *const kKeyUsage;
extern const char *const kKeyHelp;
extern const char *const kSyncHelp;

} // namespace daon
