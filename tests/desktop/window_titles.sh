#!/usr/bin/env bash
# The window titles as the window manager shows them: exactly the captions, nothing appended.
# (The about and update windows take their titles the same way; tests/ui_test.cpp checks them.)
# Usage: window_titles.sh DAON_BINARY
set -euo pipefail
daon=$1
version=${2:-1.9.0}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
cleanup() {
  kill "${app:-}" "${xvfb:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Xvfb picks a free display itself and writes its number: another test's server is never ours.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
QT_QPA_PLATFORM=xcb "$daon" --data-dir "$work" >/dev/null 2>&1 &
app=$!
main=$(timeout 60 xdotool search --sync --onlyvisible --name '^다온 V' | head -1)
sleep 0.5
# Enter in the input page shows the chart window; "?" (top left) the about window. A loaded
# machine may take a while to get there: ask again until the window is up.
until_window() { # NAME ACTION...
  local name=$1
  shift
  for _ in $(seq 120); do
    xdotool search --onlyvisible --name "$name" >/dev/null 2>&1 && return 0
    "$@" >/dev/null 2>&1 || true
    sleep 0.5
  done
  echo "FAIL: no window $name; visible: $(xdotool search --onlyvisible --name . getwindowname %@ | tr '\n' '|')"
  [ -n "${DAON_TITLES_SHOT:-}" ] && import -window root "$DAON_TITLES_SHOT"
  exit 1
}
press_enter() {
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
  xdotool key --window "$main" Return
}
until_window '^명식' press_enter
titles=$(xdotool search --onlyvisible --name . getwindowname %@ | sort)
echo "$titles"
expected=$(printf "%s\n" "다온 V$version" "명식" | sort)
[ "$titles" = "$expected" ] || { echo "FAIL: titles differ from the captions"; exit 1; }
echo "PASS"
