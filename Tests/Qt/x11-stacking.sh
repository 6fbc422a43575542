#!/bin/sh
# Starts a private Xvfb and openbox, runs the stacking check program given as $1 against them, and stops both.
# Exits 77 (skipped) when the X tools are not installed.
set -u
check=$1
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
xvfb=""
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
i=0
while [ ! -s "$work/display" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=:$(cat "$work/display")
export DISPLAY
openbox >"$work/openbox.log" 2>&1 &
wm=$!
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  sleep 0.05
  i=$((i + 1))
  [ $i -lt 200 ] || { echo "openbox did not start"; cat "$work/openbox.log"; exit 1; }
done
# libxkbcommon-x11 hands strndup buffers without a terminator, which AddressSanitizer's strict string checks
# misread as overflows; the other sanitizer settings of the test programs stay.
ASAN_OPTIONS=${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}strict_string_checks=0 \
  QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work "$check"
