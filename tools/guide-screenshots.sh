#!/usr/bin/env bash
# Takes the user guide's screenshots from the program under Xvfb (and headless Chromium for the
# phone pages), scaled down and written to docs/images/. Run from the project root after a build:
#   bash tools/guide-screenshots.sh build/app/daon
set -euo pipefail
daon=$(realpath "$1")
out=$(realpath docs/images)
work=$(mktemp -d)
display=":$((150 + RANDOM % 50))"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
"$daon" records add --name 홍길동 --birth 199001011200 --sex 1 --region 1 --tags 단골 --memo "첫 상담" --data-dir "$work" >/dev/null
"$daon" records add --name 김영희 --birth 198512251030 --data-dir "$work" >/dev/null
"$daon" records add --name 윤달아이 --birth 202302011530 --calendar 2 --data-dir "$work" >/dev/null
printf '[MainForm]\nEdiName=홍길동\nCBSex=1\n[Calendar]\nSky=precise\n' > "$work/daon.ini"
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
export DISPLAY=$display
sleep 1
QT_QPA_PLATFORM=xcb "$daon" --data-dir "$work" >/dev/null 2>&1 &
main=$(timeout 20 xdotool search --sync --onlyvisible --name '^다온 V')
xdotool windowmove "$main" 0 0
sleep 0.5
shot() { import -window "$1" "$work/$2.png"; convert "$work/$2.png" -resize "$3" -colors 96 "$out/$2.png"; }
shot "$main" main-input 360x
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key --window "$main" Return
chart=$(timeout 20 xdotool search --sync --onlyvisible --name '^명식')
xdotool windowmove "$chart" 480 0
sleep 0.5
xdotool mousemove --window "$chart" 205 450 click 1
sleep 0.3
xdotool mousemove --window "$chart" 145 588 click 1
sleep 0.5
shot "$chart" chart-window 500x
xdotool mousemove --window "$main" 380 16 click 1
cal=$(timeout 20 xdotool search --sync --onlyvisible --name '^만세력')
xdotool windowmove "$cal" 0 0
sleep 0.7
shot "$cal" calendar-window 420x
xdotool windowclose "$cal" 2>/dev/null || xdotool windowunmap "$cal"
# The first click activates the window (which returns to the input page), the second switches.
xdotool mousemove --window "$main" 75 52 click 1
sleep 0.3
xdotool mousemove --window "$main" 75 52 click 1
sleep 0.4
shot "$main" main-list 360x
# 궁합: the first two rows chosen, then the button.
xdotool mousemove --window "$main" 80 246 click 1
xdotool keydown ctrl mousemove --window "$main" 80 269 click 1 keyup ctrl
sleep 0.3
xdotool mousemove --window "$main" 233 646 click 1
if match=$(timeout 10 xdotool search --sync --onlyvisible --name '^궁합$'); then
  xdotool windowmove "$match" 0 0
  sleep 0.5
  shot "$match" match-window 420x
  xdotool windowunmap "$match"
  sleep 0.3
fi
xdotool mousemove --window "$main" 232 52 click 1
sleep 0.4
shot "$main" main-phone 360x
# The phone's pages, served by daon serve at a phone's size.
"$daon" serve --port 0 --http-port 0 --listen 127.0.0.1 --data-dir "$work" > "$work/serve.txt" 2>&1 &
sleep 1.5
url=$(grep '^web:' "$work/serve.txt" | cut -d' ' -f2)
phone() {
  local next
  next=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1")
  local mode=()
  [ "${dark:-}" = 1 ] && mode=(--force-dark-mode --blink-settings=preferredColorScheme=0)
  chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars --window-size=390,844 "${mode[@]}" \
    --virtual-time-budget=4000 --user-data-dir="$work/chromium" --screenshot="$work/$2.png" \
    "$url&next=$next" >/dev/null 2>&1
  convert "$work/$2.png" -resize 240x -colors 96 "$out/$2.png"
}
phone / phone-list
phone "/chart?seq=1&decade=3" phone-chart
phone "/add" phone-add
phone "/match?seq=1&with=2" phone-match
phone "/calendar" phone-calendar
dark=1 phone "/chart?seq=1" phone-chart-dark
ls -la "$out"
