#!/usr/bin/env bash
# `scripts/run`'s program over entries a user's data folder may hold. The day's runtime log linked to an outside file
# and Diagnostics/ and Shots/ linked to outside folders get nothing written through them while a session listens with
# screenshots on; a FIFO in place of the runtime log holds neither the start nor the SIGTERM; a folder at the
# single-instance socket makes the start end with a non-zero status and a message (printed, and in a box the person
# dismisses) instead of running without the lock.
# Usage: hostile-folders.sh <source tree> <build tree>
repository=$1
build=$2
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

make_home
start_screen
start_sound_server

base="$XDG_DATA_HOME/Lumenvale"
outside="$work/outside"
day_log="$base/Logs/runtime-$(date +%Y-%m-%d).jsonl"
mkdir -p "$base/Logs" "$base/Recordings" "$outside/Diagnostics" "$outside/Shots"
echo "outside text" >"$outside/victim.txt"
ln -s "$outside/victim.txt" "$day_log"
ln -s "$outside/Diagnostics" "$base/Diagnostics"
ln -s "$outside/Shots" "$base/Shots"
mkdir -p "$XDG_CONFIG_HOME/Lumenvale"
echo '{"diagnosticsLevel": "verbose", "screenshotEnabled": true, "screenshotIntervalMs": 100}' \
  >"$XDG_CONFIG_HOME/Lumenvale/defaults.json"

start_program
wait_until 240 subtitle_window || fail "the subtitle window 实时字幕 was not mapped"
window=$(subtitle_window)

capture_stream_open() { [ -n "$(pactl list short source-outputs)" ]; }
press_space_until_listening() {
  timeout 20 xdotool windowactivate --sync "$window" && timeout 20 xdotool key --clearmodifiers space &&
    wait_until 15 capture_stream_open
}
wait_until 120 press_space_until_listening || fail "Space in the subtitle window did not start a session"
# The session has gone on for a while: its recording holds seconds of the sink's audio.
recording_grew() { find "$base/Recordings" -type f -size +300k | grep -q .; }
wait_until 120 recording_grew || fail "the session recorded nothing: $(ls -lR "$base/Recordings")"

terminate_program 120
[ "$app_status" -eq 0 ] || fail "SIGTERM ended the program with status $app_status"
[ "$(cat "$outside/victim.txt")" = "outside text" ] || fail "the runtime log wrote through its link"
[ -z "$(ls -A "$outside/Diagnostics")" ] || fail "a diagnostics run was written outside: $(ls -R "$outside")"
[ -z "$(ls -A "$outside/Shots")" ] || fail "screenshots were written outside: $(ls -R "$outside/Shots" | head)"
echo "ok: nothing written through the linked runtime log, Diagnostics and Shots"

rm "$day_log"
mkfifo "$day_log"
start_program
wait_until 240 subtitle_window || fail "with a FIFO as the runtime log the subtitle window was not mapped"
terminate_program 60
[ "$app_status" -eq 0 ] || fail "with a FIFO as the runtime log SIGTERM ended the program with status $app_status"
[ -p "$day_log" ] || fail "the FIFO was replaced"
echo "ok: a FIFO as the runtime log held neither the start nor SIGTERM"

# The earlier starts ended by SIGTERM and left their socket: a folder takes its place.
rm -f "$XDG_RUNTIME_DIR/lumenvale/lumenvale.socket"
mkdir -p "$XDG_RUNTIME_DIR/lumenvale/lumenvale.socket"
start_program
# The refusal is shown in a box a person dismisses; then the program ends.
wait_until 120 window_named Lumenvale || program_ended ||
  fail "the program showed no refusal without its single-instance lock"
if box=$(window_named Lumenvale); then
  timeout 20 xdotool windowactivate --sync "$box" && timeout 20 xdotool key --clearmodifiers Return
fi
wait_until 120 program_ended || fail "the program ran without its single-instance lock"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -ne 0 ] || fail "the program ended with status 0 without its single-instance lock"
grep -q '无法确认只有一个实例' "$app_log" || fail "the program did not say why it ended: $(tail -n 5 "$app_log")"
[ -d "$XDG_RUNTIME_DIR/lumenvale/lumenvale.socket" ] || fail "the folder at the socket path was removed"
echo "ok: a folder at the socket path ended the start with status $status and a message"
