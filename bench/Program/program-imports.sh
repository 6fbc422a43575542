#!/usr/bin/env bash
# What imports leave behind in the program itself, measured from outside: the built program on a private desktop and
# sound server (Tests/Product/desktop.bash), Spanish as the translation target. A WAV (two librivox clips of
# pocketsphinx-testdata joined, ~13 s) is first played into one session (so the history lists a recording and the
# decoder pool holds the idle decoder a session leaves), then the history window is opened (Ctrl+H) and the WAV is
# imported four times through its import button and file panel. The session is started with Space and stopped with
# the toolbar's listening pill, as a person does; silence never stops it here ("audioInactivityAutoStopMinutes" 0).
# Idle and after each import, once its transcription and translation are saved and the program has gone quiet, the
# script prints the resident size (VmRSS, and its anonymous part), the heap in use and the part of the resident size
# the allocator holds (jemalloc's "stats.allocated" and "stats.resident", read through gdb after an "epoch" refresh)
# and the MB in Qt's pixmap cache; last, the same once every arena has been purged ("arena.<all>.purge"), to show
# what the allocator kept of freed memory. Where gdb cannot call into the process (no ptrace, as in many containers),
# or the program does not allocate through jemalloc (a sanitizer build), those figures show "-" and the purged line is
# left out.
# With SMAPS_OUT naming a folder, /proc/PID/smaps is also saved there at each point. With HEAPTRACK_OUT naming one,
# heaptrack is attached after the idle figures (after import HEAPTRACK_AFTER when set) and the program killed after
# the last import: what the imports allocated and still hold is then heaptrack's "leaked" (heaptrack_print -l
# <folder>/heaptrack.*). heaptrack's own thread keeps the program busy, so a settle of 5 s stands in for the quiet then.
# With WAKEUPS set (with IMPORT_ROUNDS, below, for a longer import), each import also reports how often each thread
# woke while the import was transcribed (from the closing of the file panel until its transcript is saved):
# voluntary context switches per second from /proc/PID/task/*/status, the busiest threads first, with the main (GUI)
# thread's always shown, and the load average beside them. The GUI thread's rate is also given steady: the median of
# its rates over the whole 5-second spans of the import (its start and its end, with their one-off work, fall in
# spans of their own). The same is reported over IDLE_SECONDS (default 10) of
# the quiet program after the first session (the history window never opened) and, after the last import, with the
# history window closed again.
# bench/SessionMemoryBench gives the import path without the windows.
# Not run by CI; run it on a quiet machine against a Release build tree:
#   bench/Program/program-imports.sh <build tree> [imports, default 4]
repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd) || exit 2
imports=${2:-4}
source "$repository/bench/Program/program-desktop.bash"
require_tools ffmpeg

librivox=/usr/share/pocketsphinx/test/data/librivox
clips=("$librivox"/sense_and_sensibility_01_austen_64kb-0{870,920}.wav)
for clip in "${clips[@]}"; do [ -f "$clip" ] || fail "$clip is missing (package pocketsphinx-testdata)"; done

import_file="$work/speech.wav"
# IMPORT_ROUNDS (default 1) joins the two clips that many times over: a longer import whose wake-ups are those of the
# transcription rather than of its start.
rounds=${IMPORT_ROUNDS:-1}
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || fail "IMPORT_ROUNDS is a whole number from 1: $rounds"
inputs=()
for ((round = 0; round < rounds; round++)); do inputs+=(-i "${clips[0]}" -i "${clips[1]}"); done
ffmpeg -v error "${inputs[@]}" -filter_complex "concat=n=$((2 * rounds)):v=0:a=1" "$import_file" ||
  fail "ffmpeg could not join the clips"

start_built_program_in_spanish '"audioInactivityAutoStopMinutes": 0'

data="$XDG_DATA_HOME/Lumenvale"
# Quiet: at most one CPU tick over each of three half-second spans in a row (the idle watchers wake now and then).
quiet() {
  if [ -n "${heaptrack_pid:-}" ]; then
    sleep 5
    return
  fi
  local spans=0 before after
  before=$(process_ticks)
  while [ "$spans" -lt 3 ]; do
    sleep 0.5
    after=$(process_ticks)
    if [ $((after - before)) -le 1 ]; then spans=$((spans + 1)); else spans=0; fi
    before=$after
  done
}

# One session first, the clip played into it: the history then lists its recording (the window shows its import
# button only with something listed), and the decoder pool holds the idle decoder a session leaves behind.
session_refined() {
  grep -qs '"history.refine".*"finish"' "$data"/Diagnostics/*/events/refine_lifecycle.ndjson
}
wait_until 120 start_session || fail "Space in the subtitle window did not start a session"
paplay --device="$pulse_sink" "${clips[0]}" || fail "paplay could not play the clip"
wait_until 120 stop_session || fail "the listening pill of the subtitle window did not stop the session"
wait_until 600 session_refined || fail "the session's recording was not transcribed again after the stop"
quiet

# "<tid> <name> <voluntary switches>" of each thread, its name without blanks.
thread_switches() {
  local task
  for task in /proc/"$app_pid"/task/*; do
    awk -v tid="${task##*/}" '/^Name:/ { sub(/^Name:[ \t]*/, ""); gsub(/ /, "_"); name = $0 }
      /^voluntary_ctxt_switches:/ { print tid, name, $2 }' "$task/status" 2>/dev/null || true  # a thread that ended meanwhile
  done
}
wakeups_report() {
  awk -v seconds="$3" -v main="$app_pid" '
    FNR == NR { before[$1] = $3; next }
    { rate = ($3 - before[$1]) / seconds; if ($1 == main || rate >= 5) printf "%8.1f /s  %s%s\n", rate, $2, ($1 == main ? " (GUI)" : "") }
  ' "$1" "$2" | sort -rn | head -12
}
# The GUI thread's voluntary switches every 5 s while an import runs, one line each, into $work/gui-spans.
gui_spans() {
  : >"$work/gui-spans"
  while sleep 5; do
    awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$app_pid/task/$app_pid/status" >>"$work/gui-spans" || return
  done
}
steady_report() {
  awk 'NR > 1 { print ($1 - last) / 5 } { last = $1 }' "$work/gui-spans" | sort -n | awk '
    { rate[NR] = $1 }
    END { if (NR == 0) exit; printf "%8.1f /s  lumenvale (GUI), steady: the median of %d spans of 5 s\n", rate[int((NR + 1) / 2)], NR }'
}
# idle_wakeups <label>: how often each thread woke over IDLE_SECONDS (default 10) of the quiet program.
idle_wakeups() {
  local seconds=${IDLE_SECONDS:-10}
  thread_switches >"$work/switches-before"
  sleep "$seconds"
  thread_switches >"$work/switches-after"
  printf '%s: wake-ups per second by thread over %s s idle (load %s):\n' "$1" "$seconds" "$(cut -d' ' -f1-3 /proc/loadavg)"
  wakeups_report "$work/switches-before" "$work/switches-after" "$seconds"
}
[ -n "${WAKEUPS:-}" ] && idle_wakeups "idle after the session, history never opened"

open_history

status_mb() { awk -v key="$1:" '$1 == key { printf "%.1f", $2 / 1024 }' "/proc/$app_pid/status"; }
# gdb can call into the program only where it may trace it, and the allocator's figures are jemalloc's.
gdb_calls() {
  command -v gdb >/dev/null && timeout 60 gdb -p "$app_pid" -batch -nx -ex 'print 6*7' 2>/dev/null | grep -q '= 42'
}
if ! grep -q libjemalloc "/proc/$app_pid/maps"; then
  gdb_usable=0
  echo "the program does not allocate through jemalloc: no heap or pixmap cache figures, no purge"
elif gdb_calls; then gdb_usable=1; else
  gdb_usable=0
  echo "gdb cannot call into the program here: no heap or pixmap cache figures, no purge"
fi
# jemalloc's figures and the MB held by Qt's pixmap cache, as "<heap> <allocator resident> <arenas> <cache>" (MB, MB,
# count, MB; Qt counts its entries in KB and rounds their sum up to whole MB there). mallctl writes into memory of
# the program's: a string gdb places there serves as six 8-byte slots (three figures, the length, the epoch).
allocator_figures() {
  [ "$gdb_usable" = 1 ] || return 1
  local answer
  answer=$(timeout 60 gdb -p "$app_pid" -batch -nx \
    -ex 'set $v = (unsigned long *) "0123456789abcdef0123456789abcdef0123456789abcde"' \
    -ex 'set $v[5] = 1' -ex 'set $v[4] = 8' \
    -ex 'set $e = (int) mallctl("epoch", 0, 0, &$v[5], 8)' \
    -ex 'set $e = $e | (int) mallctl("stats.allocated", &$v[0], &$v[4], 0, 0)' \
    -ex 'set $e = $e | (int) mallctl("stats.resident", &$v[1], &$v[4], 0, 0)' \
    -ex 'set $v[2] = 0' -ex 'set $v[4] = 4' \
    -ex 'set $e = $e | (int) mallctl("arenas.narenas", &$v[2], &$v[4], 0, 0)' \
    -ex 'printf "jemalloc %d %lu %lu %u\n", $e, $v[0], $v[1], *(unsigned *) &$v[2]' \
    -ex "print (int)'QPixmapCache::totalUsed()'()" 2>/dev/null) || return 1
  awk '
    /^jemalloc / { if ($2 == 0) jemalloc = sprintf("%.1f %.1f %d", $3 / 1048576, $4 / 1048576, $5) }
    /^\$1 = / { cache = $3 }
    END { if (jemalloc == "" || cache == "") exit 1; print jemalloc, cache }
  ' <<<"$answer"
}
report() {
  quiet
  local rss anon heap held arenas cache
  rss=$(status_mb VmRSS)
  anon=$(status_mb RssAnon)
  read -r heap held arenas cache < <(allocator_figures || echo "- - - -")
  if [ -n "${SMAPS_OUT:-}" ]; then mkdir -p "$SMAPS_OUT" && cp "/proc/$app_pid/smaps" "$SMAPS_OUT/${1// /-}.smaps"; fi
  printf '%-9s rss %6.1f MB  anon %6.1f MB  heap in use %6s MB  allocator holds %6s MB  pixmap cache %3s MB' "$1" \
    "$rss" "$anon" "$heap" "$held" "$cache"
  printf '  (%s arenas)\n' "$arenas"
}

transcribed() {
  [ "$(find "$data/Transcripts" -name '*.bilingual.txt' | wc -l)" -ge "$1" ]
}

report idle
heaptrack_pid=""
attach_heaptrack() {
  require_tools heaptrack
  mkdir -p "$HEAPTRACK_OUT"
  (cd "$HEAPTRACK_OUT" && exec heaptrack -p "$app_pid" >heaptrack.log 2>&1) &
  heaptrack_pid=$!
  wait_until 120 grep -q "injection finished" "$HEAPTRACK_OUT/heaptrack.log" || fail "heaptrack did not attach"
}
[ -n "${HEAPTRACK_OUT:-}" ] && [ "${HEAPTRACK_AFTER:-0}" = 0 ] && attach_heaptrack
for ((import = 1; import <= imports; import++)); do
  import_file_through_panel "$import_file"
  if [ -n "${WAKEUPS:-}" ]; then
    thread_switches >"$work/switches-before" && began=$(date +%s.%N)
    gui_spans &
    spans_pid=$!
  fi
  wait_until 600 transcribed "$((import + 1))" || fail "import $import was not transcribed and translated"
  if [ -n "${WAKEUPS:-}" ]; then
    thread_switches >"$work/switches-after"
    kill "$spans_pid" 2>/dev/null
    wait "$spans_pid" 2>/dev/null
    seconds=$(echo "$(date +%s.%N) - $began" | bc -l)
    printf 'import %d: %.1f s transcribing (load %s); wake-ups per second by thread:\n' "$import" "$seconds" \
      "$(cut -d' ' -f1-3 /proc/loadavg)"
    wakeups_report "$work/switches-before" "$work/switches-after" "$seconds"
    steady_report
  fi
  report "import $import"
  [ -n "${HEAPTRACK_OUT:-}" ] && [ "${HEAPTRACK_AFTER:-0}" = "$import" ] && attach_heaptrack
done
# The idle program once the history window is closed again (its red close button, 28 × 30 px into the window).
if [ -n "${WAKEUPS:-}" ]; then
  close_history() {
    timeout 20 xdotool windowactivate --sync "$history" &&
      timeout 20 xdotool mousemove --sync --window "$history" 28 30 click 1 &&
      wait_until 15 eval '! window_named "历史记录" >/dev/null'
  }
  wait_until 60 close_history || fail "the close button of the history window did not close it"
  quiet
  idle_wakeups "idle with the history window closed"
fi
# What the allocator still keeps of freed memory: the same figures once every arena has given its unused pages back
# (4096 is jemalloc's MALLCTL_ARENAS_ALL).
if [ "$gdb_usable" = 1 ]; then
  timeout 60 gdb -p "$app_pid" -batch -nx -ex 'printf "purge %d\n", (int) mallctl("arena.4096.purge", 0, 0, 0, 0)' \
    2>/dev/null | grep -qx 'purge 0' || fail "gdb could not have jemalloc purge its arenas"
  report purged
fi
if [ -n "$heaptrack_pid" ]; then
  kill -KILL "$app_pid"
  wait "$heaptrack_pid"
  app_pid=""
fi
