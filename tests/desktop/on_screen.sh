#!/usr/bin/env bash
# Runs a windows test binary on an X server of its own (Xvfb) with a screen of the given size.
# Usage: on_screen.sh WIDTHxHEIGHT TEST_BINARY [ARGS...]
set -euo pipefail
screen=$1
shift
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
work=$(mktemp -d)
# Xvfb picks a free display itself and writes its number: another test's server is never ours.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
DISPLAY=":$(head -1 "$work/display")" QT_QPA_PLATFORM=xcb "$@"
