#!/usr/bin/env bash
# Runs a windows test binary on an X server of its own (Xvfb) with a screen of the given size.
# Usage: on_screen.sh WIDTHxHEIGHT TEST_BINARY [ARGS...]
set -euo pipefail
screen=$1
shift
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
for _ in 1 2 3 4 5; do
  display=":$((200 + RANDOM % 600))"
  [ -e "/tmp/.X11-unix/X${display#:}" ] || break
done
Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
