#!/usr/bin/env bash
# What the idle program keeps after use, measured from outside: the built program on a private desktop and sound
# server (bench/Program/program-desktop.bash), Spanish as the translation target. Reports the resident size at start; a
# session hears the librivox clips of pocketsphinx-testdata and is stopped as a person does; once its recording is
# transcribed again (the refinement's closing record in the session's diagnostics) the history window is opened
# (Ctrl+H) and closed (its close button); then the program is left alone for the given minutes (default 6: the
# release falls due five minutes after the last session or refinement ended), the resident size sampled each 30 s. A last session then hears
# the first clip. Words after the minutes: "no-history" leaves the history window alone; "first-words" turns session
# diagnostics on (as for bench/Program/program-finals.sh, which costs memory of its own) and prints each session's first final
# from its recogniser log: the recogniser the last session loads again must still hear its first words, as the first
# session's did.
# With SMAPS_OUT naming a folder, /proc/PID/smaps is saved there after the history window closed and at the end of
# the idle minutes, to see what stays resident and where. With HEAPTRACK_OUT naming one, heaptrack is attached once
# the recording was transcribed again (before the history window opens) and the program killed at the end of the idle
# minutes: what the history window and the idle minutes allocated and still hold is then heaptrack's "leaked"
# (heaptrack_print -l <folder>/heaptrack.*). Its resident sizes then count heaptrack's own too. HEAPTRACK_FROM_START=1
# with it starts the program under heaptrack instead: its "leaked" is then all the program holds at the end, the
# session's and the history window's too (compare with a no-history run); C++ objects included, which heaptrack
# attached to the running program does not see (jemalloc's operator new never calls malloc).
# Not run by CI; run it on a quiet machine against a Release build tree:
#   bench/Program/program-idle-memory.sh <build tree> [idle minutes, default 6] [no-history] [first-words]
repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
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
source "$repository/bench/Program/program-desktop.bash"
[[ "$idle_minutes" =~ ^[0-9]+$ ]] || fail "the idle minutes are a whole number: $idle_minutes"

require_clips
settings="\"audioInactivityAutoStopMinutes\": 5${first_words:+, \"sessionDiagnosticsEnabled\": true}"
heaptrack_pid=""
if [ -n "${HEAPTRACK_OUT:-}" ] && [ -n "${HEAPTRACK_FROM_START:-}" ]; then
  require_tools heaptrack heaptrack_print
  mkdir -p "$HEAPTRACK_OUT"
  # What the heaptrack script does, but with the program as this shell's child, so app_pid is the program's. Its
  # preload library clears both variables at once: the program's children are not traced.
  heaptrack_lib=$(dirname "$(readlink -f "$(command -v heaptrack)")")/../lib/heaptrack
  # jemalloc brings its own operator new and delete, which never call malloc: heaptrack would see none of the C++
  # objects. These send them through malloc and free, which heaptrack's library wraps and jemalloc serves.
  cat >"$work/new-through-malloc.cpp" <<'CPP'
#include <cstdlib>
#include <new>
namespace { void* take(std::size_t n) { if (void* p = std::malloc(n ? n : 1)) return p; throw std::bad_alloc(); }
void* takeAligned(std::size_t n, std::align_val_t a) {
  const std::size_t al = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al ?: al)) return p; throw std::bad_alloc(); } }
void* operator new(std::size_t n) { return take(n); }
void* operator new[](std::size_t n) { return take(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new(std::size_t n, std::align_val_t a) { return takeAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return takeAligned(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { try { return takeAligned(n, a); } catch (...) { return nullptr; } }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { try { return takeAligned(n, a); } catch (...) { return nullptr; } }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
CPP
  c++ -std=c++20 -shared -fPIC -O2 -o "$work/new-through-malloc.so" "$work/new-through-malloc.cpp" ||
    fail "could not build the operator new shim"
  mkfifo "$work/heaptrack.fifo"
  "$heaptrack_lib/libexec/heaptrack_interpret" <"$work/heaptrack.fifo" | zstd -q -c >"$HEAPTRACK_OUT/heaptrack.lumenvale.zst" &
  heaptrack_pid=$!
  prepare_desktop_in_spanish "$settings"
  LD_PRELOAD="$heaptrack_lib/libheaptrack_preload.so:$work/new-through-malloc.so" DUMP_HEAPTRACK_OUTPUT="$work/heaptrack.fifo" \
    "$build/bin/lumenvale" >"$app_log" 2>&1 &
  app_pid=$!
  wait_until 240 subtitle_window || fail "the subtitle window 实时字幕 was not mapped"
  window=$(subtitle_window)
else
  start_built_program_in_spanish "$settings"
fi

refine_records() { cat "$XDG_DATA_HOME"/Lumenvale/Diagnostics/*/events/refine_lifecycle.ndjson 2>/dev/null; }
refinements_done() { refine_records | grep -c '"status":"finished"'; }
# The first final of each session, oldest session first, from the recognisers' logs.
first_finals() {
  PYTHONPATH="$repository/bench/Program" python3 - "$XDG_DATA_HOME/Lumenvale/Diagnostics" <<'PYTHON'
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
if [ -n "${HEAPTRACK_OUT:-}" ] && [ -z "$heaptrack_pid" ]; then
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
