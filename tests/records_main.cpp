// The records tests run with a Qt event loop and room for the flood's sockets.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <sys/resource.h>

int main(int argc, char **argv) {
  // The flood holds more sockets than the usual soft limit of open files.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
