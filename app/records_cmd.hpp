// `daon records`, `daon serve` and `daon sync`: the records database, record files and the phone
// link without windows.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace daon {

int cmdRecords(std::span<const std::string> args, std::ostream &out, std::ostream &err);
int cmdServe(std::span<const std::string> args, std::ostream &out, std::ostream &err);
int cmdSync(std::span<const std::string> args, std::ostream &out, std::ostream &err);

extern const char *const kRecordsUsage;
extern const char *const kRecordsHelp;
extern const char *const kServeUsage;
extern const char *const kServeHelp;
extern const char *const kSyncUsage;
extern const char *const kSyncHelp;

// The data folder named by --data-dir (set by the command line before dispatch).
void setCommandLineDataDir(const std::string &dir);

} // namespace daon
