#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.hpp"
#include "app/gui.hpp"

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Without a subcommand (only --data-dir) the windows open; every subcommand runs headless.
  const char *dataDir = nullptr;
  bool gui = true;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--data-dir" && i + 1 < args.size()) {
      dataDir = argv[i + 2];
      ++i;
    } else if (args[i].rfind("--data-dir=", 0) == 0) {
      dataDir = argv[i + 1] + 11;
    } else {
      gui = false;
    }
  }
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
    return daon::runGui(argc, argv, dataDir);
  }
  return daon::runCli(args, std::cout, std::cerr);
}
