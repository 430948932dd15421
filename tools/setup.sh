#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds 다온 in Release, then runs it or its tests.
#   bash tools/setup.sh run [ARGS...]   build and start daon with ARGS
#   bash tools/setup.sh test            build and run the whole test suite
#   bash tools/setup.sh package         build the Debian package build/daon_VERSION_ARCH.deb
#   bash tools/setup.sh arm64           cross-build the engines and their tests for arm64 and run
#                                       them under qemu-user (tools/cross-arm64.sh)
#   bash tools/setup.sh arm64-all       the whole program for arm64 (tools/cross-arm64-all.sh)
set -euo pipefail
mode=${1:-run}
[ $# -gt 0 ] && shift
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config libgtest-dev libbenchmark-dev nlohmann-json3-dev
  rapidjson-dev qt6-base-dev libqt6sql6-sqlite libsqlite3-dev qt6-httpserver-dev qt6-websockets-dev libssl-dev
  qt6-svg-dev libqrencode-dev libnova-dev fonts-noto-cjk qt6-translations-l10n help2man dpkg-dev
  file libhowardhinnant-date-dev tzdata libgeonames-dev libxlsxwriter-dev)
# The tests also drive the windows under a real X server.
if [ "$mode" = test ]; then packages+=(xvfb xdotool chromium lintian poppler-utils); fi
if [ "$mode" = package ]; then packages+=(lintian); fi
# The cross compiler, qemu-user and the engines' libraries for arm64 beside the host's.
if [ "$mode" = arm64 ] || [ "$mode" = arm64-all ]; then
  packages=(build-essential cmake g++-aarch64-linux-gnu qemu-user file nlohmann-json3-dev
    rapidjson-dev tzdata libnova-dev:arm64 libgtest-dev:arm64 libhowardhinnant-date-dev:arm64)
  # The whole program: Qt and the other libraries for arm64; the build tools (moc, rcc, help2man)
  # are the host's.
  [ "$mode" = arm64-all ] && packages+=(qt6-base-dev qt6-base-dev:arm64 libqt6sql6-sqlite:arm64
    qt6-httpserver-dev:arm64 qt6-websockets-dev:arm64 qt6-svg-dev:arm64 libqrencode-dev:arm64
    libsqlite3-dev:arm64 libgeonames-dev:arm64 libxlsxwriter-dev:arm64 libssl-dev:arm64
    fonts-noto-cjk help2man pkg-config)
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    [ "$(id -u)" -ne 0 ] && sudo=sudo || sudo=""
    $sudo dpkg --add-architecture arm64
  fi
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ "$mode" = arm64 ]; then exec bash tools/cross-arm64.sh build-arm64 "$@"; fi
if [ "$mode" = arm64-all ]; then exec bash tools/cross-arm64-all.sh "$@"; fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"

case "$mode" in
  run) exec ./build/app/daon "$@" ;;
  test)
    # The fast tests under AddressSanitizer and UBSan first (DAON_SANITIZE=0 skips them), then
    # the whole suite on the Release build.
    [ "${DAON_SANITIZE:-1}" = 0 ] || bash tools/sanitize.sh
    cd build && ctest --output-on-failure -j"$(nproc)" ;;
  package) cd build && cpack -G DEB && lintian --tag-display-limit 0 daon_*.deb ;;
  *) echo "usage: bash tools/setup.sh run|test|package|arm64|arm64-all" >&2; exit 2 ;;
esac
