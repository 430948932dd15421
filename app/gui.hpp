// Start-up of the desktop program.
#pragma once

namespace daon {

// Runs the windows until the main window closes; returns the exit code.
int runGui(int argc, char **argv, const char *dataDirArg);

} // namespace daon
