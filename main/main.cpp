#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/gui.hpp"
#include "cli/cli.hpp"
#include "files/safefile.hpp"

int main(int argc, char **argv) {
  // Before any thread starts: a file-size limit makes a write fail with its reason instead of
  // ending the program halfway through a file.
  daon::ignoreFileSizeSignal();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Without a subcommand (only --data-dir) the windows open; every subcommand runs headless.
  const daon::GlobalOptions global = daon::splitGlobalOptions(args);
  const bool gui = global.error.empty() && global.rest.empty();
  if (gui) {
    // Without a display Qt would end in a misleading plug-in message; say what works instead.
    auto set = [](const char *name) {
      const char *v = std::getenv(name);
      return v && *v;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
      std::cerr << "daon: the windows need a display; run 'xvfb-run daon', or use a command that "
                   "works without one, such as 'daon report --birth 199001011200' (see 'daon "
                   "--help')\n";
      return 2;
    }
    return daon::runGui(argc, argv, global.dataDir.empty() ? nullptr : global.dataDir.c_str());
  }
  return daon::runCli(args, std::cout, std::cerr);
}
