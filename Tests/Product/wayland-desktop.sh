#!/usr/bin/env bash
# The program on a Wayland desktop, as Debian's GNOME session gives it, on a headless weston compositor this script
# starts and ends itself:
# 1. With Xwayland (WAYLAND_DISPLAY and DISPLAY both set) and Qt's Wayland plugin installed, the subtitle window is an
#    X11 client that asks to be kept above (_NET_WM_STATE_ABOVE): the program chose X11 over native Wayland. Weston's
#    X11 window manager keeps only the states it acts on (as sway's does), so the request is read in its X11 log.
# 2. Without Xwayland and without the Wayland plugin, the program says why in Chinese and ends with status 1, no core.
# 3. Without Xwayland, with the plugin, it starts as a native Wayland client and says once, in Chinese, what such a
#    window cannot do; SIGTERM ends it with status 0.
# Usage: wayland-desktop.sh <source tree> <build tree>
repository=$1
build=$2
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

require_tools weston Xwayland xprop xdotool unshare
platforms=$(find /usr/lib -path '*/qt6/plugins/platforms' -type d 2>/dev/null | head -n 1)
[ -n "$platforms" ] && ls "$platforms"/libqwayland-*.so >/dev/null 2>&1 ||
  fail "Qt's Wayland platform plugin is not installed (package qt6-wayland)"

make_home
unset QT_QPA_PLATFORM DISPLAY
start_sound_server

# A headless weston on a socket of its own in XDG_RUNTIME_DIR; with "xwayland", its X server's display is in `xdisplay`.
weston_pid=""
xdisplay=""
start_weston() {
  local socket=$1 with_x=$2
  local arguments=(--backend=headless-backend.so --socket="$1" --idle-time=0 --logger-scopes=log,xwm-wm-x11)
  [ "$with_x" = xwayland ] && arguments+=(--xwayland)
  # Xwayland puts its socket where every X server does; a fresh machine may not have the folder yet.
  [ -d /tmp/.X11-unix ] || { mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix; }
  weston "${arguments[@]}" >"$work/weston-$socket.log" 2>&1 &
  weston_pid=$!
  desktop_pids+=("$weston_pid")
  wait_while_running 120 "$weston_pid" test -S "$XDG_RUNTIME_DIR/$socket" ||
    fail "weston did not open its socket: $(cat "$work/weston-$socket.log")"
  if [ "$with_x" = xwayland ]; then
    wait_while_running 120 "$weston_pid" grep -q 'xserver listening on display' "$work/weston-$socket.log" ||
      fail "weston started no X server: $(cat "$work/weston-$socket.log")"
    xdisplay=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston-$socket.log" | head -n 1)
  fi
}

stop_weston() {
  kill -TERM "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
}

# 1. Both displays: the X11 window, kept on top (the default).
start_weston wayland-x xwayland
export WAYLAND_DISPLAY=wayland-x DISPLAY=$xdisplay
start_program
wait_until 240 subtitle_window ||
  fail "no X11 window 实时字幕 on Xwayland's display $DISPLAY (a native Wayland window is invisible to X)"
window=$(subtitle_window)
above=$(python3 -c '
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XInternAtom.restype = ctypes.c_ulong
display = x11.XOpenDisplay(None)
sys.exit(2) if not display else print(x11.XInternAtom(display, b"_NET_WM_STATE_ABOVE", 0))
') || fail "no X connection to $DISPLAY"
# Held by a window manager that acts on it, or asked for: set on the window, or sent to the window manager.
asked_above() {
  xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
    grep -Eq "window $window, _NET_WM_STATE: .*_NET_WM_STATE_ABOVE|_NET_WM_STATE 1 ([0-9]+ )?$above .*win $window\)" \
      "$work/weston-wayland-x.log"
}
wait_until 60 asked_above || fail "the subtitle window $window never asked to be kept on top: $(grep "$window" \
  "$work/weston-wayland-x.log" | tail -n 20)"
runtime_log_lines | grep -q '"event":"app\.bootstrap"' || fail "the runtime log has no app.bootstrap"
terminate_program 120
[ "$app_status" -eq 0 ] || fail "SIGTERM ended the X11 program with status $app_status"
stop_weston
echo "ok: with Xwayland and the Wayland plugin, the subtitle window is X11 window $window, asked to be kept above"

# 2. Wayland alone and no plugin: the plugins are hidden in a mount namespace of this command only.
start_weston wayland-only plain
export WAYLAND_DISPLAY=wayland-only
unset DISPLAY
without_plugin="$work/platforms-without-wayland"
mkdir -p "$without_plugin"
cp -a "$platforms"/. "$without_plugin"/
rm -f "$without_plugin"/libqwayland-*.so
status=0
ASAN_OPTIONS=${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}strict_string_checks=0 \
  unshare --mount --propagation private sh -c 'mount --bind "$1" "$2" && exec "$3"' sh \
  "$without_plugin" "$platforms" "$build/bin/lumenvale" >"$work/no-plugin.out" 2>"$work/no-plugin.err" || status=$?
[ "$status" -eq 1 ] || fail "without X and the Wayland plugin the program ended with status $status, not 1:
$(cat "$work/no-plugin.err")"
grep -q 'qt6-wayland' "$work/no-plugin.err" && grep -q '窗口程序未启动' "$work/no-plugin.err" ||
  fail "without X and the Wayland plugin the program did not say why in Chinese: $(cat "$work/no-plugin.err")"
if grep -q 'could not load the Qt platform plugin\|This application failed to start' "$work/no-plugin.err"; then
  fail "Qt's own abort text was shown: $(cat "$work/no-plugin.err")"
fi
echo "ok: without X and the plugin: $(head -n 1 "$work/no-plugin.err")"

# 3. Wayland alone with the plugin: a native client that says what it cannot do.
bootstraps() { runtime_log_lines | grep -c '"event":"app\.bootstrap"'; }
before=$(bootstraps)
start_program
notice_said() { grep -q '原生 Wayland' "$app_log"; }
started_again() { [ "$(bootstraps)" -gt "$before" ]; }
wait_until 240 notice_said || fail "the native Wayland start did not say what its window cannot do"
wait_until 240 started_again || fail "the native Wayland start did not reach app.bootstrap"
app_alive || fail "the native Wayland program ended by itself"
terminate_program 120
[ "$app_status" -eq 0 ] || fail "SIGTERM ended the native Wayland program with status $app_status"
stop_weston
echo "ok: without Xwayland, with the plugin: a native Wayland start that said: $(grep -m 1 '原生 Wayland' "$app_log")"
