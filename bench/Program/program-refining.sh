#!/usr/bin/env bash
# What a session started at once after a stop costs in memory while the stopped one's recording is transcribed
# again: the built program on a private desktop and sound server (bench/Program/program-desktop.bash), Spanish as the
# translation target. A first session hears the librivox clips of pocketsphinx-testdata played back to back (twice,
# so the refinement outlasts the next start), is stopped as a person does, and the next is started at once with
# Space; the clips play again, the second session is stopped and both refinements are awaited (their closing
# records in the sessions' diagnostics), the resident size sampled every 0.1 s from the first stop on. Reports the resident
# size idle, while listening, before the stop, the peak from the stop until both refinements are done, and the
# figure after them.
# Not run by CI; run it on a quiet machine against a Release build tree:
#   bench/Program/program-refining.sh <build tree>
repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd) || exit 2
source "$repository/bench/Program/program-desktop.bash"

require_clips
start_built_program_in_spanish '"audioInactivityAutoStopMinutes": 5'

play_clips() {
  local clip
  for clip in "${clips[@]}" "${clips[@]}"; do
    paplay --device="$pulse_sink" "$clip" || fail "paplay could not play $clip"
  done
  sleep 3
}
# Each refinement's closing record, in the diagnostics of the session that made its recording.
refine_records() { cat "$XDG_DATA_HOME"/Lumenvale/Diagnostics/*/events/refine_lifecycle.ndjson 2>/dev/null; }
refinements_done() { refine_records | grep -c '"status":"finished"'; }

sleep 5
echo "idle              rss $(rss_mb) MB"
wait_until 120 start_session || fail "Space in the subtitle window did not start a session"
sleep 2
echo "listening         rss $(rss_mb) MB"
play_clips
echo "before the stop   rss $(rss_mb) MB"

# The resident size from the stop on, into $work/samples, until told to stop.
(
  while [ ! -f "$work/stop-sampling" ] && kill -0 "$app_pid" 2>/dev/null; do
    echo "$(rss_mb)" >>"$work/samples"
    sleep 0.1
  done
) &
sampler=$!
stop_session
capture_stream_open && fail "the listening pill did not stop the session"
wait_until 60 start_session || fail "Space did not start the next session"
echo "next session started $(awk 'END { print NR }' "$work/samples") samples after the stop"
play_clips
echo "second session heard the clips: $(refinements_done) refinement(s) done, rss $(rss_mb) MB"
stop_session
wait_until 300 eval '[ "$(refinements_done)" -ge 2 ]' ||
  fail "both recordings were not transcribed again: $(refine_records | tail -n 5)"
touch "$work/stop-sampling"
wait "$sampler"
sleep 2
echo "peak from the stop until both refinements were done: $(sort -n "$work/samples" | tail -n 1) MB"
echo "refinements that made way for a live session: $(refine_records | grep -c '"event":"history.refine.yielded"')"
echo "after both        rss $(rss_mb) MB"
