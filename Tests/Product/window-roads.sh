#!/usr/bin/env bash
# Putting the subtitle window away and moving windows, as a person does it, in `scripts/run`'s program on a private
# desktop and sound server:
# - while a session listens, a click on the status icon, Ctrl+W and a second start each hide the subtitle window
#   (unmapped) and show it again; with "dockClickTogglesRecord" off the capture stream lives on and no stop is asked
#   for, with it on each hide stops through the toggle ("dock.reopen.toggleRecord"), never through the close;
# - a click in place on an empty spot of the subtitle and settings windows (press and release together, as a
#   touchpad tap sends them) leaves the window where it is when the pointer moves on, and a drag moves it as far as
#   the pointer went.
# - the answer of "检查更新..." comes up above the kept-on-top subtitle window, marked above and active, and the
#   settings window (Ctrl+,) above it too; the history window (Ctrl+H) stays under it while in use, not marked
#   above, and the settings window asked for from there still comes above it (product-window-history.png);
# - heard captions sit on the window body's own colour (dark blue at 60 %) (product-window-captions.png).
# Silence never ends a session here ("audioInactivityAutoStopMinutes" 0), so only the roads can stop one.
# Screens are saved as product-window-*.png in the working folder.
# Usage: window-roads.sh <source tree> <build tree>
repository=$1
build=$2
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

make_home
mkdir -p "$XDG_CONFIG_HOME/Lumenvale"
start_screen
start_sound_server

recent_events() { runtime_log_lines | tail -n 25 | grep -o '"event":"[^"]*"' | tr '\n' ' '; }
stop_requests() { runtime_log_lines | grep '"event":"listen\.stop\.requested"'; }
mapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
unmapped() { ! mapped "$1"; }
shoot() { import -window root "$PWD/product-window-$1.png" || fail "import could not save the screen"; }

# Starts the program with the given defaults and waits for its window and status icon.
launch() {
  echo "$1" >"$XDG_CONFIG_HOME/Lumenvale/defaults.json"
  start_program_with_windows
}

press_space_until_started() {
  timeout 20 xdotool windowactivate --sync "$window" && timeout 20 xdotool key --clearmodifiers space &&
    wait_until 15 sh -c "[ \$(cat $XDG_DATA_HOME/Lumenvale/Logs/runtime-*.jsonl 2>/dev/null |
      grep -c '\"event\":\"listen.start.transcriber.ready\"') -gt $1 ]"
}
# Starts a session (the <n>th) with Space in the subtitle window and waits for its capture stream.
listen() {
  wait_until 240 press_space_until_started "$1" || fail "Space in the subtitle window did not start session $(($1 + 1))"
  wait_until 60 capture_stream_open || fail "the session opened no capture stream on the sound server"
}

click_icon() { timeout 20 xdotool mousemove --sync --window "$icon" 8 8 click 1; }
ctrl_w() { timeout 20 xdotool windowactivate --sync "$window" && timeout 20 xdotool key --clearmodifiers ctrl+w; }
second_start() {
  ASAN_OPTIONS=${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}strict_string_checks=0 timeout 60 "$build/bin/lumenvale" \
    >>"$work/second-start.log" 2>&1
}

# --- Hiding keeps the session --------------------------------------------------------------------------------------
launch '{"diagnosticsLevel": "verbose", "audioInactivityAutoStopMinutes": 0, "dockClickTogglesRecord": false, "bgColorHex": 1321574, "bgOpacity": 60}'
listen 0
for road in click_icon ctrl_w second_start; do
  "$road" || fail "$road could not be sent"
  wait_until 30 unmapped "$window" || fail "$road did not hide the subtitle window"
  shoot "hidden-$road"
  # Shown again by the icon; the show runs after anything the hide queued, so a stop would be logged by then.
  click_icon || fail "the status icon could not be clicked"
  wait_until 30 mapped "$window" || fail "a click on the status icon did not show the window after $road"
  capture_stream_open || fail "$road stopped the capture stream; stops: $(stop_requests); last events: $(recent_events)"
  [ -z "$(stop_requests)" ] || fail "$road asked for a stop: $(stop_requests)"
done
shoot shown-listening

clip=/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0870.wav
if [ -f "$clip" ]; then
  paplay --device="$pulse_sink" "$clip" || fail "paplay could not play $clip"
  wait_until 120 words_recognised || fail "the session recognised no words of the clip"
  shoot captions
fi

# --- The update answer above the subtitle window ----------------------------------------------------------------------
# Stacking order, bottom to top, as the window manager keeps it; the frames' client ids in decimal.
stacked_above() {
  local order
  order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,/ /g')
  local lower=-1 upper=-1 i=0 id
  for id in $order; do
    [ "$((id))" = "$1" ] && lower=$i
    [ "$((id))" = "$2" ] && upper=$i
    i=$((i + 1))
  done
  [ "$lower" -ge 0 ] && [ "$upper" -gt "$lower" ]
}
# The status menu: 实时字幕, 显示历史, 设置, 检查更新... The keys are sent again when the menu was not open yet.
ask_for_update() {
  timeout 20 xdotool key --clearmodifiers Escape &&
    timeout 20 xdotool mousemove --sync --window "$icon" 8 8 click 3 &&
    timeout 20 xdotool key --delay 150 Down Down Down Down Return &&
    wait_until 20 window_named "软件更新"
}
wait_until 120 ask_for_update || fail "检查更新... in the status menu showed no answer"
answer=$(window_named "软件更新")
wait_until 30 stacked_above "$window" "$answer" || fail "the update answer is under the subtitle window"
xprop -id "$answer" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the update answer is not kept above"
wait_until 30 sh -c "[ \"\$(xdotool getactivewindow)\" = '$answer' ]" || fail "the update answer is not the active window"
shoot update-answer
timeout 20 xdotool key --clearmodifiers Return || fail "the answer could not be closed"
wait_until 30 sh -c "! xwininfo -id $answer 2>/dev/null | grep -q IsViewable" || fail "Return did not close the answer"

# --- A click in place moves nothing, a drag moves --------------------------------------------------------------------
position() { xdotool getwindowgeometry "$1" | awk '/Position/ { print $2 }'; }
# <window> <x> <y>: a zero-length click at the spot, then the pointer moves on with no button held.
click_in_place_keeps() {
  local before after
  before=$(position "$1")
  timeout 20 xdotool mousemove --sync --window "$1" "$2" "$3" click 1 || return 1
  timeout 20 xdotool mousemove_relative --sync 180 120 || return 1
  timeout 20 xdotool mousemove_relative --sync -- -60 90 || return 1
  after=$(position "$1")
  [ "$before" = "$after" ] || { echo "moved from $before to $after" >&2; return 1; }
}
# <window> <x> <y>: a 200 px drag to the right in 5 px steps moves the window by 200 px: the spot pressed stays under
# the pointer.
drag_moves() {
  local before x y
  before=$(position "$1")
  x=${before%%,*}
  y=${before##*,}
  timeout 20 xdotool mousemove --sync --window "$1" "$2" "$3" mousedown 1 || return 1
  for step in $(seq 40); do timeout 20 xdotool mousemove_relative --sync 5 0 || return 1; done
  timeout 20 xdotool mouseup 1 || return 1
  wait_until 10 sh -c "[ \"\$(xdotool getwindowgeometry $1 | awk '/Position/ { print \$2 }')\" = '$((x + 200)),$y' ]" ||
    { echo "a 200 px drag moved the window from $before to $(position "$1")" >&2; return 1; }
}
# Right of the captions' empty prompt, below the toolbar band.
click_in_place_keeps "$window" 120 300 || fail "a click in place on the subtitle window left it following the pointer"
drag_moves "$window" 120 300 || fail "a drag on the subtitle window's body did not move it"

timeout 20 xdotool windowactivate --sync "$window" && timeout 20 xdotool key --clearmodifiers ctrl+comma ||
  fail "Ctrl+, could not be sent"
wait_until 60 window_named 设置 || fail "Ctrl+, did not show the settings window"
settings=$(window_named 设置)
wait_until 30 stacked_above "$window" "$settings" || fail "the settings window came up under the subtitle window"
shoot settings
# The empty band at the top of the sidebar, right of the window buttons.
click_in_place_keeps "$settings" 120 20 || fail "a click in place on the settings window left it following the pointer"
drag_moves "$settings" 120 20 || fail "a drag on the settings window's background did not move it"
shoot moved

# --- The history window stays under the subtitle window ---------------------------------------------------------------
timeout 20 xdotool windowactivate --sync "$settings" && timeout 20 xdotool key --clearmodifiers ctrl+h ||
  fail "Ctrl+H could not be sent"
wait_until 60 window_named 历史记录 || fail "Ctrl+H did not show the history window"
history=$(window_named 历史记录)
wait_until 30 sh -c "[ \"\$(xdotool getactivewindow)\" = '$history' ]" ||
  fail "the history window is not the active window"
stacked_above "$history" "$window" || fail "the history window in use came over the subtitle window"
# Held a while: a window lifted late is seen too.
! wait_until 2 stacked_above "$window" "$history" || fail "the history window in use rose over the subtitle window"
! xprop -id "$history" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the history window is marked above"
shoot history
timeout 20 xdotool key --clearmodifiers ctrl+comma || fail "Ctrl+, could not be sent from the history window"
wait_until 30 stacked_above "$window" "$settings" ||
  fail "the settings window asked for from history came up under the subtitle window"
stacked_above "$history" "$window" || fail "the history window came over the subtitle window with the settings window"
terminate_program 120

# --- With the toggle, hiding stops through the toggle ----------------------------------------------------------------
rm -f "$XDG_DATA_HOME"/Lumenvale/Logs/runtime-*.jsonl
launch '{"diagnosticsLevel": "verbose", "audioInactivityAutoStopMinutes": 0, "dockClickTogglesRecord": true}'
sessions=0
listen "$sessions"
for road in click_icon ctrl_w second_start; do
  stops=$(stop_requests | wc -l)
  "$road" || fail "$road could not be sent"
  wait_until 30 unmapped "$window" || fail "$road did not hide the subtitle window"
  wait_until 60 sh -c "[ \$(cat $XDG_DATA_HOME/Lumenvale/Logs/runtime-*.jsonl | grep -c '\"event\":\"listen.stop.requested\"') -gt $stops ]" ||
    fail "$road with the toggle on asked for no stop"
  stop_requests | tail -n 1 | grep -q 'dock\.reopen\.toggleRecord' ||
    fail "$road stopped otherwise than through the toggle: $(stop_requests | tail -n 1)"
  ! stop_requests | grep -q 'window\.subtitle\.close' || fail "$road went through the close: $(stop_requests)"
  sessions=$((sessions + 1))
  # The icon shows the window and starts the next session.
  click_icon || fail "the status icon could not be clicked"
  wait_until 30 mapped "$window" || fail "a click on the status icon did not show the window after $road"
  wait_until 240 sh -c "[ \$(cat $XDG_DATA_HOME/Lumenvale/Logs/runtime-*.jsonl | grep -c '\"event\":\"listen.start.transcriber.ready\"') -gt $sessions ]" ||
    fail "showing the window with the toggle on started no session after $road"
  wait_until 60 capture_stream_open || fail "the restarted session opened no capture stream"
done
terminate_program 120
echo "ok: hiding by the icon, Ctrl+W and a second start keeps or toggles the session as set; clicks in place move nothing"
