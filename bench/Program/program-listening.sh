#!/usr/bin/env bash
# What listening costs the program itself, measured from outside: the built program on a private desktop and sound
# server (Tests/Product/desktop.bash), Spanish as the translation target, listening to system audio after a Space
# in its subtitle window. Reports the resident size while idle, then over a span of speech (the librivox clips of
# pocketsphinx-testdata played back to back into the default sink, then 3 s for the last final) and a span of
# silence: the process's CPU time over the span's wall time, per thread name too, and the peak resident size.
# Before the session, the idle program (its capture stream prepared and corked) is measured over a span as long as
# the silence span. Threads are listed by name with their CPU and wake-ups (voluntary context switches) a second.
# With a number of minutes as third argument, a span of that many minutes of the clips played over and over follows,
# reported minute by minute the same way, the resident size at each minute's end too: whether a minute of speech
# costs the GUI thread more, or leaves more memory behind, the longer the session runs.
# The inactivity auto-stop is set to the shortest of its choices that outlasts the silence span with a margin, so
# the span measures a listening session; a span no choice outlasts (20 minutes) is refused, and a session found
# stopped after a span fails the run.
# Each span's line ends with the whole machine's busy share of its cores and its load average over the span: on a
# shared machine read a span's figures against them, or as ratios of spans run back to back.
# BM_ProgramListeningPath in LiveAudioPipelineBench.cpp gives the same figures for the parts without the windows.
# With PERF_OUT naming a folder, each span is also recorded by `perf record -g` into <folder>/<span>.data.
# With SMAPS_OUT naming a folder, /proc/PID/smaps is saved there at each minute's end, to see what grows and where.
# With HEAPTRACK_OUT naming a folder and minutes of speech, heaptrack is attached after the first minute and the
# program killed after the last: what those minutes allocated and still hold, the growth, is then heaptrack's
# "leaked" (heaptrack_print -l <folder>/heaptrack.*). heaptrack slows the program: read the minutes' CPU apart then.
# Not run by CI; run it on a quiet machine against a Release build tree:
#   bench/Program/program-listening.sh <build tree> [silence seconds, default 30] [minutes of speech, default 0]
repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd) || exit 2
silence_seconds=${2:-30}
speech_minutes=${3:-0}
source "$repository/bench/Program/program-desktop.bash"
[[ "$silence_seconds" =~ ^[0-9]+$ && "$speech_minutes" =~ ^[0-9]+$ ]] ||
  fail "the silence span and the minutes of speech are whole numbers: $silence_seconds $speech_minutes"

# The last clip's final takes up to 3 s after the speech; the silence span starts then, and the auto-stop counts
# from the last sound, so it must outlast both with room for a loaded machine.
auto_stop_minutes=""
for minutes in 1 2 3 4 5 10 15 20; do
  if [ $((minutes * 60)) -ge $((silence_seconds + 15)) ]; then auto_stop_minutes=$minutes && break; fi
done
[ -n "$auto_stop_minutes" ] ||
  fail "a silence span of $silence_seconds s reaches the inactivity auto-stop (20 minutes at most, less 15 s)"

require_clips

start_built_program_in_spanish "\"audioInactivityAutoStopMinutes\": $auto_stop_minutes"

# The program is the process scripts/run execs; its threads' times come from /proc.
# One line per thread: "<name> <ticks> <wake-ups>" (CPU ticks, voluntary context switches), the name with its
# spaces made underscores; the main thread is "GUI" (the recogniser's worker has no name of its own and shows under
# the program's).
thread_ticks() {
  local task
  for task in /proc/"$app_pid"/task/*; do
    { sed -E 's/^([0-9]+) \((.*)\) (.*)$/\1\t\2\t\3/' "$task/stat"; grep '^voluntary_ctxt_switches' "$task/status"; } \
      2>/dev/null | awk -F'\t' -v main="$app_pid" '
        NR == 1 { name = $1 == main ? "GUI" : $2; gsub(/ /, "_", name); split($3, f, " "); ticks = f[12] + f[13] }
        NR == 2 { split($0, w, ":"); print name, ticks, w[2] + 0 }'
  done
}
hz=$(getconf CLK_TCK)
now() { date +%s.%N; }
# The whole machine's busy and total jiffies ("<busy> <total>"), for the load beside each span's figures: other
# builds on a shared machine move a program's CPU per minute, so a span is read against what the machine did.
machine_jiffies() { awk '/^cpu / { total = 0; for (i = 2; i <= NF; i++) total += $i; print total - $5 - $6, total }' /proc/stat; }

# measure <label> <command…>: runs the command while sampling the resident size, then prints the span's figures.
measure() {
  local label=$1
  shift
  local before_threads before_ticks start peak sampler
  before_threads=$(thread_ticks)
  before_ticks=$(process_ticks)
  local before_machine
  before_machine=$(machine_jiffies)
  start=$(now)
  (
    peak=0
    while :; do
      value=$(rss_mb)
      awk -v a="$value" -v b="$peak" 'BEGIN { exit !(a > b) }' && peak=$value && echo "$peak" >"$work/peak"
      sleep 0.25
    done
  ) &
  sampler=$!
  local perf=""
  if [ -n "${PERF_OUT:-}" ]; then
    mkdir -p "$PERF_OUT"
    perf record -q -g -F 499 -p "$app_pid" -o "$PERF_OUT/$label.data" >/dev/null 2>&1 &
    perf=$!
  fi
  "$@"
  [ -n "$perf" ] && kill -INT "$perf" && wait "$perf"
  local after_ticks end
  after_ticks=$(process_ticks)
  end=$(now)
  kill "$sampler" 2>/dev/null
  wait "$sampler" 2>/dev/null
  local wall
  wall=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  local machine_busy
  machine_busy=$(echo "$before_machine $(machine_jiffies)" | awk '{ print ($4 > $2 ? 100 * ($3 - $1) / ($4 - $2) : 0) }')
  printf '%-8s %5.1f s  process %5.1f %% of a core  rss peak %s MB  machine busy %4.1f %% of %d cores, load %s\n' \
    "$label" "$wall" \
    "$(awk -v t=$((after_ticks - before_ticks)) -v hz="$hz" -v w="$wall" 'BEGIN { print 100 * t / hz / w }')" \
    "$(cat "$work/peak" 2>/dev/null)" "$machine_busy" "$(nproc)" "$(cut -d' ' -f1 /proc/loadavg)"
  # Per thread name, summed over threads of one name; threads that ended in the span count in the process only.
  awk -v hz="$hz" -v w="$wall" '
    NR == FNR { before[$1] += $2; woken[$1] += $3; next }
    { after[$1] += $2; wakes[$1] += $3 }
    END {
      for (n in after) {
        p = 100 * (after[n] - before[n]) / hz / w
        r = (wakes[n] - woken[n]) / w
        if (p >= 0.1 || r >= 0.05) printf "           %-22s %5.1f %%  %6.1f wake-ups/s\n", n, p, r
      }
    }
  ' <(echo "$before_threads") <(thread_ticks) | sort -k2 -rn
  rm -f "$work/peak"
}

play_clips() {
  local clip
  for clip in "${clips[@]}"; do paplay --device="$pulse_sink" "$clip" || fail "paplay could not play $clip"; done
  sleep 3
}

# The pointer rests in the screen's far corner, off the subtitle window, as while a person reads elsewhere: over the
# window the toolbar shows, and its session clock changes every second.
pointer_away() { timeout 20 xdotool mousemove --sync 1599 999 || fail "the pointer could not be moved away"; }
pointer_away
sleep 5
# The allocator decides a good part of the resident size: the program links jemalloc unless built with sanitizers.
echo "allocator $(grep -q libjemalloc "/proc/$app_pid/maps" && echo jemalloc || echo glibc)"
echo "idle     rss $(rss_mb) MB"
# Before the first session the capture stream is made and corked, ready for the next start.
measure idle sleep "$silence_seconds"
wait_until 120 start_session || fail "Space in the subtitle window did not start a session"
pointer_away
sleep 2
echo "listening rss $(rss_mb) MB"
# pactl may answer late on a loaded machine: a stream looked for a while before the session counts as stopped.
still_listening() { wait_until 20 capture_stream_open || fail "the session stopped during the $1 span"; }
measure speech play_clips
still_listening speech
measure silence sleep "$silence_seconds"
still_listening silence

if [ "$speech_minutes" -gt 0 ]; then
  # The clips over and over until told to stop; the clip playing then ends by itself.
  (
    while [ ! -f "$work/stop-playing" ]; do
      for clip in "${clips[@]}"; do
        [ -f "$work/stop-playing" ] || paplay --device="$pulse_sink" "$clip" || exit 1
      done
    done
  ) &
  player=$!
  heaptrack_pid=""
  for ((minute = 1; minute <= speech_minutes; minute++)); do
    measure "minute-$minute" sleep 60
    echo "           rss at the minute's end $(rss_mb) MB"
    [ -z "${SMAPS_OUT:-}" ] || { mkdir -p "$SMAPS_OUT" && cp "/proc/$app_pid/smaps" "$SMAPS_OUT/minute-$minute.smaps"; }
    if [ "$minute" = 1 ] && [ -n "${HEAPTRACK_OUT:-}" ]; then
      require_tools heaptrack
      mkdir -p "$HEAPTRACK_OUT"
      (cd "$HEAPTRACK_OUT" && exec heaptrack -p "$app_pid" >heaptrack.log 2>&1) &
      heaptrack_pid=$!
      wait_until 120 grep -q "injection finished" "$HEAPTRACK_OUT/heaptrack.log" || fail "heaptrack did not attach"
    fi
  done
  touch "$work/stop-playing"
  wait "$player" || fail "paplay could not play the clips"
  still_listening "minutes of speech"
  if [ -n "$heaptrack_pid" ]; then
    kill -KILL "$app_pid"
    wait "$heaptrack_pid"
    app_pid=""
    exit 0
  fi
fi
