# Cross-building for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu). The
# target's libraries are Debian's arm64 packages installed beside the host's (multiarch:
# dpkg --add-architecture arm64), under /usr/lib/aarch64-linux-gnu; header-only ones are shared.
# Programs built here run under qemu-user: ctest and the tests' discovery go through it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
# Only the target's libraries: the search never falls back on the host's (x86-64) ones.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
# Qt's build tools (moc, rcc, uic) are the host's: Qt 6 finds them through its host path.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
# pkg-config reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
