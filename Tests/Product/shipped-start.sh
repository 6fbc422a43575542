#!/usr/bin/env bash
# `scripts/run` without arguments on a fresh desktop with a tray: the subtitle window "实时字幕" is mapped, the status
# icon docks in the tray, the screen is saved as product-shipped-start.png in the working folder, SIGTERM ends the
# program with status 0, and the runtime log holds "app.bootstrap".
# Usage: shipped-start.sh <source tree> <build tree>
repository=$1
build=$2
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

make_home
start_screen
start_sound_server
start_program

wait_until 240 subtitle_window || fail "the subtitle window 实时字幕 was not mapped"
window=$(subtitle_window)
app_alive || fail "the program ended after mapping its window"

# Docked: one of the program's own windows was embedded into the tray's panel.
icon_docked() {
  local panel own
  panel=$(tray_panel) || return 1
  own=$(xdotool search --pid "$app_pid" . 2>/dev/null) || return 1
  local id
  for id in $(xwininfo -id "$panel" -tree | awk '$1 ~ /^0x/ { print $1 }'); do
    grep -qix "$((id))" <<<"$own" && return 0
  done
  return 1
}
wait_until 120 icon_docked || fail "the status icon did not dock in the tray: $(xwininfo -root -tree)"

# The window has painted something: a blank window is one or two colours.
wait_until 60 sh -c "[ \"\$(import -window $window -format '%k' info:)\" -gt 8 ]" ||
  fail "the subtitle window shows no content"
screenshot="$PWD/product-shipped-start.png"
import -window root "$screenshot" || fail "import could not save the screen"

terminate_program 120
[ "$app_status" -eq 0 ] || fail "SIGTERM ended the program with status $app_status"
runtime_log_lines | grep -q '"event":"app\.bootstrap"' || fail "the runtime log has no app.bootstrap"
echo "ok: window $window mapped, status icon docked, screen saved to $screenshot"
