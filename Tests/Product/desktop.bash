# A private desktop for tests of the program as a user starts it, sourced by the Tests/Product scripts: an Xvfb
# screen with openbox and a trayer tray, a PulseAudio daemon whose null sink is the default, and HOME and XDG folders
# of its own. Everything started here is stopped by its process id when the script ends.
#
# The caller sets `repository` (the source tree) and `build` (the configured build tree holding bin/lumenvale).

set -uo pipefail

work=$(mktemp -d /tmp/lumenvale-product-XXXXXX)
desktop_pids=()
app_pid=""

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${app_log:-}" ] && [ -f "$app_log" ]; then
    echo "--- the program's output (last 60 lines)" >&2
    tail -n 60 "$app_log" >&2
  fi
  exit 1
}

# Kills a process and everything under it, children first: scripts/run may still be building (cmake, ninja,
# compilers) when a test gives up, and the program has children of its own.
kill_tree() {
  local stat line fields
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    read -ra fields <<<"${line##*) }"
    [ "${fields[1]}" = "$1" ] && kill_tree "$(basename "$(dirname "$stat")")"
  done
  kill -KILL "$1" 2>/dev/null
}

stop_desktop() {
  [ -n "$app_pid" ] && kill_tree "$app_pid"
  local i
  for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${desktop_pids[i]}" 2>/dev/null
  done
  # A child that does not end on TERM is killed: speech-dispatcher can wait for ever on an output module that has
  # already gone.
  local deadline
  for pid in "${desktop_pids[@]}"; do
    deadline=$((SECONDS + 10))
    while kill -0 "$pid" 2>/dev/null && ! grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null; do
      [ "$SECONDS" -lt "$deadline" ] || { kill -KILL "$pid" 2>/dev/null; break; }
      sleep 0.1
    done
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap stop_desktop EXIT
trap 'exit 1' INT TERM

# wait_until <seconds> <command…>: runs the command every tenth of a second until it succeeds; false on time-out.
wait_until() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (scripts/test installs it)"
  done
}

# The user's folders: nothing of the person running the tests is read or written.
make_home() {
  mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/state" "$work/runtime"
  chmod 700 "$work/runtime"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
  export XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime"
  # No session bus: the status icon then docks through the X11 tray, and nothing starts a bus for us.
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
  export QT_QPA_PLATFORM=xcb
}

start_screen() {
  require_tools Xvfb openbox trayer xdotool xwininfo xprop import python3
  start_x
  # A loaded machine can take long to start trayer, or lose it at start: a generous wait, then one more try.
  start_tray || {
    echo "trayer's first start did not bring up the tray; its log:" >&2
    cat "$work/trayer.log" >&2
    kill -TERM "$tray_pid" 2>/dev/null
    wait "$tray_pid" 2>/dev/null
    start_tray ||
      fail "trayer did not take the tray selection and map its panel, twice; its log: $(cat "$work/trayer.log")"
  }
}

# An Xvfb screen with openbox managing it; DISPLAY names it. Once in a full parallel test run a fresh screen refused
# openbox's connection: a screen that does not come up is stopped and started again, with both logs shown.
start_x() {
  local attempt
  for attempt in 1 2 3; do
    start_x_and_openbox && return 0
  done
  fail "the screen with openbox did not come up, three times"
}

# One try at Xvfb and openbox on it; on failure both are stopped, their logs shown, and the status is false.
start_x_and_openbox() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  local xvfb_pid=$!
  local openbox_pid=""
  if wait_while_running 60 "$xvfb_pid" test -s "$work/display"; then
    export DISPLAY=":$(cat "$work/display")"
    openbox >"$work/openbox.log" 2>&1 &
    openbox_pid=$!
    if wait_while_running 60 "$openbox_pid" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'; then
      desktop_pids+=("$xvfb_pid" "$openbox_pid")
      return 0
    fi
  fi
  {
    echo "the screen did not come up with openbox (DISPLAY=${DISPLAY:-}); Xvfb's log:"
    cat "$work/xvfb.log"
    echo "openbox's log:"
    cat "$work/openbox.log" 2>/dev/null
  } >&2
  [ -n "$openbox_pid" ] && kill -TERM "$openbox_pid" 2>/dev/null && wait "$openbox_pid" 2>/dev/null
  kill -TERM "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  return 1
}

# Whether a process this script started still runs (an ended child stays a zombie until it is waited for).
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
  [ -n "$state" ] && [ "$state" != Z ]
}

# wait_while_running <seconds> <pid> <command…>: wait_until, but false at once when the process has ended.
wait_while_running() {
  local limit=$1 pid=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    running "$pid" && [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Starts trayer and waits until it owns the system-tray selection and its panel is mapped, so that a program
# started then finds a tray.
tray_pid=""
start_tray() {
  trayer --edge top --align right --widthtype request --height 32 --transparent false --SetDockType true \
    >"$work/trayer.log" 2>&1 &
  tray_pid=$!
  desktop_pids+=($!)
  wait_until 180 tray_ready
}

tray_ready() {
  [ -e "/proc/$tray_pid" ] || return 1
  tray_selection_owner && tray_panel
}

# The window that owns screen 0's system-tray selection; fails while no tray has taken it.
tray_selection_owner() {
  python3 -c '
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XGetSelectionOwner.restype = ctypes.c_ulong
display = x11.XOpenDisplay(None)
if not display:
    sys.exit(2)
owner = x11.XGetSelectionOwner(display, x11.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0))
print(hex(owner))
sys.exit(0 if owner else 1)
'
}

# The window id of trayer's panel once it is viewable.
tray_panel() {
  local panel
  panel=$(xdotool search --onlyvisible --classname '^panel$' 2>/dev/null | head -n 1)
  [ -n "$panel" ] || return 1
  echo "$panel"
}

# A PulseAudio daemon on a socket of its own; its null sink is the default, so the sink's monitor is "system audio".
pulse_sink=lumenvale_product_sink
start_sound_server() {
  require_tools pulseaudio pactl paplay
  mkdir -p "$work/pulse/runtime" "$work/pulse/state" "$work/pulse/home"
  chmod 700 "$work/pulse/runtime" "$work/pulse/state"
  cat >"$work/pulse/daemon.pa" <<EOF
load-module module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native
load-module module-null-sink sink_name=$pulse_sink rate=48000 channels=2
set-default-sink $pulse_sink
EOF
  HOME="$work/pulse/home" XDG_RUNTIME_DIR="$work/pulse/runtime" PULSE_RUNTIME_PATH="$work/pulse/runtime" \
    PULSE_STATE_PATH="$work/pulse/state" pulseaudio --daemonize=no --system=false --exit-idle-time=-1 \
    --high-priority=no --realtime=no --use-pid-file=no --log-target="file:$work/pulse/daemon.log" -n \
    -F "$work/pulse/daemon.pa" </dev/null >/dev/null 2>&1 &
  desktop_pids+=($!)
  export PULSE_SERVER="unix:$work/pulse/native" PULSE_RUNTIME_PATH="$work/pulse/runtime"
  export PULSE_STATE_PATH="$work/pulse/state" PULSE_COOKIE="$work/pulse/cookie"
  wait_until 60 pactl info || fail "pulseaudio did not start: $(cat "$work/pulse/daemon.log")"
}

# A session bus of our own: it starts at-spi2-core's bus launcher on demand, which runs the accessibility bus and
# its registry, and the program started after it is read through it (Qt's accessibility always on). stop_bus stops
# everything under the bus daemon.
bus_pid=""
start_accessibility_bus() {
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus-address" >"$work/bus.log" 2>&1 &
  bus_pid=$!
  wait_until 60 test -s "$work/bus-address" || fail "the session bus did not start: $(cat "$work/bus.log")"
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")
  export DBUS_SESSION_BUS_ADDRESS
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}
stop_bus() { [ -n "$bus_pid" ] && kill_tree "$bus_pid"; }

# A session's capture stream flows on the sound server. The program keeps one ready but corked between sessions,
# so an open stream alone says nothing.
capture_stream_open() { pactl list source-outputs 2>/dev/null | grep -q 'Corked: no'; }

# Starts `scripts/run` against the build tree; app_pid is the program's process (the script execs it).
app_log="$work/program.log"
start_program() {
  # libxkbcommon-x11 hands strndup buffers without a terminator, which AddressSanitizer's strict string checks
  # misread as overflows.
  ASAN_OPTIONS=${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}strict_string_checks=0 LUMENVALE_BUILD_DIR="$build" \
    "$repository/scripts/run" >"$app_log" 2>&1 &
  app_pid=$!
}

# The program's mapped window titled exactly TITLE.
window_named() {
  # Compared here, not by xdotool's --name: its pattern also matches windows without a name (the tray icon's).
  local window
  for window in $(xdotool search --onlyvisible --pid "$app_pid" . 2>/dev/null); do
    if [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; then
      echo "$window"
      return 0
    fi
  done
  return 1
}

subtitle_window() { window_named "实时字幕"; }

app_alive() { ! program_ended; }

# A child that ended stays a zombie until it is waited for.
program_ended() {
  [ ! -e "/proc/$app_pid" ] || grep -q '^[0-9]* (.*) Z' "/proc/$app_pid/stat"
}

# Sends SIGTERM and waits up to <seconds> for the program to end; its exit status is then in app_status.
app_status=""
terminate_program() {
  local limit=$1
  kill -TERM "$app_pid" || fail "the program was gone before SIGTERM"
  wait_until "$limit" program_ended || fail "the program did not end within ${limit} s of SIGTERM"
  app_status=0
  wait "$app_pid" || app_status=$?
  app_pid=""
}

runtime_log_lines() { cat "$XDG_DATA_HOME"/Lumenvale/Logs/runtime-*.jsonl 2>/dev/null; }
# The runtime log holds event $1.
logged() { runtime_log_lines | grep -q "\"event\":\"$1\""; }

# The recogniser has given words (the session's replayable event log is written as events arrive).
words_recognised() {
  grep -qs '"kind":"\(partial\|final\)","text":"[^"]' "$XDG_DATA_HOME"/Lumenvale/Diagnostics/*/events/*.ndjson
}

# Space in the subtitle window `window` has started a session's preparation.
space_prepared_session() {
  timeout 20 xdotool windowactivate --sync "$window" && timeout 20 xdotool key --clearmodifiers space &&
    wait_until 15 logged listen.start.prepared
}

# Starts a session with Space in the subtitle window `window`, plays clip $1 into the default sink and waits until
# the recogniser has given words of it. Once a session runs Space changes nothing, so a press the program was not
# ready for yet is simply repeated.
listen_to_clip() {
  local clip=$1
  wait_until 120 space_prepared_session || fail "Space in the subtitle window did not start a session"
  wait_until 120 logged listen.start.transcriber.ready || fail "the session did not start listening"
  wait_until 60 capture_stream_open || fail "the session opened no capture stream on the sound server"
  paplay --device="$pulse_sink" "$clip" || fail "paplay could not play $clip"
  wait_until 120 words_recognised || fail "the session recognised no words of the clip"
}

# The program's window embedded in the tray's panel: its status icon.
status_icon() {
  local panel own id
  panel=$(tray_panel) || return 1
  own=$(xdotool search --pid "$app_pid" . 2>/dev/null) || return 1
  for id in $(xwininfo -id "$panel" -tree | awk '$1 ~ /^0x/ { print $1 }'); do
    if grep -qix "$((id))" <<<"$own"; then
      echo "$((id))"
      return 0
    fi
  done
  return 1
}

# Starts the program and waits for its subtitle window and status icon: `window` and `icon` name them.
start_program_with_windows() {
  start_program
  wait_until 240 subtitle_window || fail "the subtitle window 实时字幕 was not mapped"
  window=$(subtitle_window)
  wait_until 120 status_icon || fail "the status icon did not dock in the tray"
  icon=$(status_icon)
}
