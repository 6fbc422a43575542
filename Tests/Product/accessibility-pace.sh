#!/usr/bin/env bash
# A screen reader kept in time, heard through Debian's Orca speaking with espeak-ng at its usual rate, one utterance
# after the other as a listener hears them (Tests/Product/screen-reader.bash, `timed`):
# - A talk of about four minutes with the Spanish translation on, listened to live: the last caption is heard within
#   10 s of the talk's end, and the recogniser's skip-ahead notice at most once.
# - Its recording played in the history window with the keyboard on the seek bar: in 30 s of playback the program
#   tells the bus of a handful of name, description and value changes, not some every second, and a Tab pressed
#   while it plays is heard within a second.
# Usage: accessibility-pace.sh <source tree> <build tree>
repository=$1
build=$2
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"
source "$(dirname "${BASH_SOURCE[0]}")/screen-reader.bash"

require_tools dbus-daemon ffmpeg
clips=()
for name in 0870 0880 0890 0920 0930; do
  clip=/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-$name.wav
  [ -f "$clip" ] || fail "$clip is missing (package pocketsphinx-testdata)"
  clips+=("$clip")
done

start_listening_desktop
keep_records() {
  keep_orca_log product-a11y-pace-orca.log
  [ -f "$heard_log" ] && cp "$heard_log" "$PWD/product-a11y-pace-heard.log"
}
trap 'keep_records; stop_bus; stop_desktop' EXIT
start_accessibility_bus
start_screen_reader timed

# The talk: the five clips eight times over, each followed by a second and a half of silence.
for index in "${!clips[@]}"; do
  ffmpeg -v error -i "${clips[index]}" -af apad=pad_dur=1.5 -ar 16000 -ac 1 "$work/clip-$index.wav" ||
    fail "ffmpeg could not pad ${clips[index]}"
done
for round in $(seq 1 8); do
  for index in "${!clips[@]}"; do echo "file '$work/clip-$index.wav'"; done
done >"$work/talk.txt"
ffmpeg -v error -f concat -safe 0 -i "$work/talk.txt" "$work/talk.wav" || fail "ffmpeg could not join the talk"
talk_seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/talk.wav")
echo "the talk lasts $talk_seconds s"

start_program
wait_until 240 subtitle_window || fail "the subtitle window 实时字幕 was not mapped"
window=$(subtitle_window)
on_bus() { [ -n "$(reader controls 实时字幕)" ]; }
wait_until 300 on_bus || fail "the program's subtitle window did not appear on the accessibility bus"
logged_count() { runtime_log_lines | grep -c "\"event\":\"$1\""; }
started() { [ "$(logged_count listen.start.transcriber.ready)" -gt 0 ]; }
stopped() { [ "$(logged_count listen.stop.finalize.done)" -gt 0 ]; }
# The speech has run dry: nothing new heard for five seconds.
speech_done() {
  local last
  last=$(tail -n 1 "$heard_log" | cut -f 1)
  [ -n "$last" ] && "$python" -c "import sys, time; sys.exit(0 if time.time() - float(sys.argv[1]) > 5 else 1)" "$last"
}

# --- The talk, listened to live -------------------------------------------------------------------------------------
timeout 20 xdotool windowactivate --sync "$window" || fail "the subtitle window could not be activated"
tab_until $'push button\t开始录音\t*' "the pill 开始录音"
timeout 20 xdotool key --clearmodifiers space || fail "Space could not be sent"
wait_until 120 started || fail "Space on the focused pill did not start a session"
talk_start=$(date +%s.%N)
paplay --device="$pulse_sink" "$work/talk.wav" || fail "paplay could not play the talk"
talk_end=$(date +%s.%N)
timeout 20 xdotool key --clearmodifiers space || fail "Space could not be sent"
wait_until 180 stopped || fail "Space on the focused pill did not stop the session"
transcript=$(reader text 字幕记录) || fail "the subtitle window has no readable caption text 字幕记录"
printf '%s\n' "$transcript" >"$work/transcript.txt"
cp "$work/transcript.txt" "$PWD/product-a11y-pace-transcript.txt"
wait_until 300 speech_done || fail "the screen reader was still speaking five minutes after the talk"
"$python" - "$work/transcript.txt" "$heard_log" "$talk_start" "$talk_end" <<'EOF' || fail "the screen reader fell behind the talk"
import sys
lines = [line.strip() for line in open(sys.argv[1], encoding="utf-8") if line.strip()]
heard = []
for line in open(sys.argv[2], encoding="utf-8"):
    at, _, text = line.rstrip("\n").partition("\t")
    heard.append((float(at), text.strip()))
start, end = float(sys.argv[3]), float(sys.argv[4])
if len(lines) < 20:
    sys.exit(f"the talk left only {len(lines)} caption lines: {lines}")
captions = [(at, text) for at, text in heard if at >= start and text in lines]
notice = "识别跟不上，跳过的部分会在停止后补全"
notices = [at for at, text in heard if text == notice]
skips = [text for at, text in heard if text.startswith("跳过 ")]
print(f"{len(lines)} caption lines, {len(captions)} heard, {len(skips)} skips ({', '.join(skips)}), "
      f"the notice heard {len(notices)} times")
if not captions:
    sys.exit("no caption was heard")
# The newest caption: the last sentence of the talk and its translation (the last two lines), heard from the last
# clip's start on (its five seconds before the end; the talk says each sentence eight times, the earlier rounds are
# heard before). A key pressed (Space, to stop) has Orca drop what it was saying: the newest is heard when either
# line of it is.
def heard_at(text):
    times = [at - end for at, said in captions if said == text and at - end > -6]
    return min(times) if times else None
sentence, translation = heard_at(lines[-2]), heard_at(lines[-1])
newest = min(at for at in (sentence, translation, float("inf")) if at is not None)
print(f"the last caption was heard {newest:.1f} s after the talk's end (the sentence at {sentence}, its translation "
      f"at {translation}); the last speech began {heard[-1][0] - end:.1f} s after it")
if newest > 10:
    sys.exit(f"the last caption {lines[-2:]} was not heard within 10 s of the talk's end")
if len(notices) > 1:
    sys.exit(f"the notice was heard {len(notices)} times")
EOF

# --- The recording played, the keyboard on the seek bar -------------------------------------------------------------
# The refinement after the stop rewrites the transcript once, renaming its timestamp chips: played before it lands,
# that one rewrite would be counted as playback's.
refined() {
  [ $(($(logged_count history.refine.translation.done) + $(logged_count history.refine.translation.skipped) +
        $(logged_count history.refine.translation.failed) + $(logged_count history.refine.failed) +
        $(logged_count history.refine.source.skipped))) -gt 0 ]
}
wait_until 900 refined || fail "the refinement after the stop did not end"
timeout 20 xdotool windowactivate --sync "$window" && timeout 20 xdotool key --clearmodifiers ctrl+h ||
  fail "Ctrl+H could not be sent"
wait_until 60 window_named 历史记录 || fail "Ctrl+H did not show the history window"
history=$(window_named 历史记录)
timeout 20 xdotool windowactivate --sync "$history" || fail "the history window could not be activated"
play_shown() { [[ "$(reader controls 历史记录)" == *$'\tpush button\t播放\t'* ]]; }
if ! play_shown; then
  tab_until $'list*' "the list of recordings"
  timeout 20 xdotool key --clearmodifiers Down || fail "Down could not be sent"
  wait_until 60 play_shown || fail "choosing a recording with Down showed no 播放 button: $(reader controls 历史记录)"
fi
# The player is reached backwards from the list: it comes after the transcript's many timestamp chips.
tab_until $'push button\t播放\t*' "the play button 播放" shift+Tab
timeout 20 xdotool key --clearmodifiers space || fail "Space could not be sent"
playing() { [[ "$(reader focused)" == $'push button\t暂停\t'* ]]; }
wait_until 60 playing || fail "Space on 播放 did not play the recording: the focus is on \"$(reader focused)\""
tab_until $'slider\t播放进度\t*' "the seek bar 播放进度"
wait_until 60 speech_done || fail "the screen reader did not fall silent on the seek bar"

reader changes 30 >"$work/changes.txt" &
listener=$!
wait_until 60 grep -q '^listening' "$work/changes.txt" || fail "the listener of changes did not start"
tab_at=$(date +%s.%N)
timeout 20 xdotool key --clearmodifiers Tab || fail "Tab could not be sent"
wait "$listener" || fail "the listener of changes failed: $(cat "$work/changes.txt")"
cp "$work/changes.txt" "$PWD/product-a11y-pace-changes.txt"
"$python" - "$work/changes.txt" "$heard_log" "$tab_at" <<'EOF' || fail "playing a recording floods the screen reader"
import collections, sys
changes = [line.rstrip("\n") for line in open(sys.argv[1], encoding="utf-8")][1:]
print(f"{len(changes)} changes told in 30 s of playback: {dict(collections.Counter(changes))}")
tab = float(sys.argv[3])
heard = [line.rstrip("\n").split("\t", 1) for line in open(sys.argv[2], encoding="utf-8")]
after = [(float(at) - tab, text) for at, text in heard if float(at) >= tab]
print(f"heard after the Tab: {after[:6]}")
faults = []
if len(changes) > 10:
    faults.append(f"{len(changes)} changes in 30 s of playback")
if not after or after[0][0] > 1.0:
    faults.append(f"the Tab was not heard within a second: {after[:3]}")
if faults:
    sys.exit("; ".join(faults))
EOF
terminate_program 120
