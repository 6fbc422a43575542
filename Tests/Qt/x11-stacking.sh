#!/usr/bin/env bash
# Starts a private Xvfb and openbox, runs the stacking check program given as $1 against them, and stops both.
# Exits 77 (skipped) when the X tools are not installed.
check=$1
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
source "$(dirname "${BASH_SOURCE[0]}")/../Product/desktop.bash"
start_x
# libxkbcommon-x11 hands strndup buffers without a terminator, which AddressSanitizer's strict string checks
# misread as overflows; the other sanitizer settings of the test programs stay.
ASAN_OPTIONS=${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}strict_string_checks=0 \
  QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work "$check"
