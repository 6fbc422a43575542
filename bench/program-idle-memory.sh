#!/usr/bin/env bash
# What the idle program keeps after use, measured from outside: the built program on a private desktop and sound
# server (bench/program-desktop.bash), Spanish as the translation target. Reports the resident size at start; a
# session hears the librivox clips of pocketsphinx-testdata and is stopped as a person does; once its recording is
# transcribed again (the refinement's closing record in the session's diagnostics) the history window is opened
# (Ctrl+H) and closed (its close button); then the program is left alone for the given minutes (default 6: the
# release falls due five minutes after the last session or refinement ended), the resident size sampled each 30 s. A last session then hears
# the first clip. Words after the minutes: "no-history" leaves the history window alone; "first-words" turns session
# diagnostics on (as for bench/program-finals.sh, which costs memory of its own) and prints each session's first final
# from its recogniser log: the recogniser the last session loads again must still hear its first words, as the first
# session's did.
# With SMAPS_OUT naming a folder, /proc/PID/smaps is saved there after the history window closed and at the end of
# the idle minutes, to see what stays resident and where. With HEAPTRACK_OUT naming one, heaptrack is attached once
# the recording was transcribed again (before the history window opens) and the program killed at the end of the idle
# minutes: what the history window and the idle minutes allocated and still hold is then heaptrack's "leaked"
# (heaptrack_print -l <folder>/heaptrack.*). Its resident sizes then count heaptrack's own too.
# Not run by CI; run it on a quiet machine against a Release build tree:
#   bench/program-idle-memory.sh <build tree> [idle minutes, default 6] [no-history] [first-words]
repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd) || exit 2
idle_minutes=${2:-6}
first_words=""
history=yes
for word in "${@:3}"; do
  case "$word" in
    first-words) first_words=yes ;;
    no-history) history="" ;;
    *) echo "unknown word: $word (no-history, first-words)" >&2 && exit 2 ;;
  esac
done
source "$repository/bench/program-desktop.bash"
[[ "$idle_minutes" =~ ^[0-9]+$ ]] || fail "the idle minutes are a whole number: $idle_minutes"

require_clips
start_built_program_in_spanish "\"audioInactivityAutoStopMinutes\": 5${first_words:+, \"sessionDiagnosticsEnabled\": true}"

refine_records() { cat "$XDG_DATA_HOME"/Lumenvale/Diagnostics/*/events/refine_lifecycle.ndjson 2>/dev/null; }
refinements_done() { refine_records | grep -c '"status":"finished"'; }
# The first final of each session, oldest session first, from the recognisers' logs.
first_finals() {
  PYTHONPATH="$repository/bench" python3 - "$XDG_DATA_HOME/Lumenvale/Diagnostics" <<'PYTHON'
import glob, os, sys
from recogniser_finals import finals
for run in sorted(glob.glob(f"{sys.argv[1]}/*"), key=os.path.getmtime):
    heard = finals(run)
    if heard:
        print(f"  {os.path.basename(run)}: {heard[0][1]!r}")
PYTHON
}

sleep 5
echo "start                    rss $(rss_mb) MB"
wait_until 120 start_session || fail "Space in the subtitle window did not start a session"
sleep 2
for clip in "${clips[@]}"; do paplay --device="$pulse_sink" "$clip" || fail "paplay could not play $clip"; done
sleep 3
echo "end of the speech        rss $(rss_mb) MB"
wait_until 60 stop_session || fail "the session did not stop"
wait_until 300 eval '[ "$(refinements_done)" -ge 1 ]' || fail "the recording was not transcribed again"
sleep 2
echo "refined                  rss $(rss_mb) MB"
heaptrack_pid=""
if [ -n "${HEAPTRACK_OUT:-}" ]; then
  require_tools heaptrack
  mkdir -p "$HEAPTRACK_OUT"
  (cd "$HEAPTRACK_OUT" && exec heaptrack -p "$app_pid" >heaptrack.log 2>&1) &
  heaptrack_pid=$!
  wait_until 120 grep -q "injection finished" "$HEAPTRACK_OUT/heaptrack.log" || fail "heaptrack did not attach"
fi
if [ -n "$history" ]; then
  # Ctrl+H only shows the window: it is closed by its close button, the first of the buttons in its 60 px title band
  # (22 px in), and must be gone from the screen.
  open_history
  sleep 4
  close_history() {
    timeout 20 xdotool windowactivate --sync "$history" &&
      timeout 20 xdotool mousemove --sync --window "$history" 24 30 && sleep 0.3 &&
      timeout 20 xdotool mousemove --sync --window "$history" 28 30 click 1 &&
      wait_until 10 sh -c "! xwininfo -id $history 2>/dev/null | grep -q IsViewable"
  }
  # Off the screen and not minimised (an iconic window is off the screen too, and keeps all it holds).
  closed() { ! xprop -id "$history" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
  wait_until 60 close_history || fail "the history window's close button did not close it"
  closed || fail "the history window was minimised, not closed"
  echo "history opened, closed   rss $(rss_mb) MB"
fi
save_smaps() { [ -z "${SMAPS_OUT:-}" ] || { mkdir -p "$SMAPS_OUT" && cp "/proc/$app_pid/smaps" "$SMAPS_OUT/$1.smaps"; }; }
save_smaps before-idle
for ((half = 1; half <= idle_minutes * 2; half++)); do
  sleep 30
  printf 'idle %4d s               rss %s MB\n' $((half * 30)) "$(rss_mb)"
done
save_smaps idle
if [ -n "$heaptrack_pid" ]; then
  kill -KILL "$app_pid"
  wait "$heaptrack_pid"
  app_pid=""
  exit 0
fi

wait_until 120 start_session || fail "Space did not start the last session"
sleep 1
paplay --device="$pulse_sink" "${clips[0]}" || fail "paplay could not play ${clips[0]}"
sleep 3
echo "last session heard       rss $(rss_mb) MB"
wait_until 60 stop_session || fail "the last session did not stop"
sleep 3
if [ -n "$first_words" ]; then
  echo "each session's first final:"
  first_finals
fi
