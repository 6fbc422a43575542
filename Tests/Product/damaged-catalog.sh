#!/usr/bin/env bash
# A data folder as crashes, sync tools and hand edits leave it, under `scripts/run`'s program on a private desktop.
# A recording index cut short is made again at the start from the two session recordings on disk: their texts stay
# with them through that start and the next, the damaged bytes are kept aside, and the history window says how many
# came back; a header without audio is no recording. An index that is a folder is left alone: a session still
# records, its stop says in Chinese why the list could not take it, and the history lists the recordings from the
# files. A linked Recordings folder refuses a session's recording, and the refusal names the link.
# Usage: damaged-catalog.sh <source tree> <build tree>
repository=$1
build=$2
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

make_home
start_screen
start_sound_server

base="$XDG_DATA_HOME/Lumenvale"
index="$base/recordings.json"
mkdir -p "$base/Recordings" "$base/Transcripts" "$XDG_CONFIG_HOME/Lumenvale"
echo '{"diagnosticsLevel": "verbose", "audioInactivityAutoStopMinutes": 0, "dockClickTogglesRecord": true}' \
  >"$XDG_CONFIG_HOME/Lumenvale/defaults.json"

shoot() { import -window root "$PWD/product-catalog-$1.png" || fail "import could not save the screen"; }
# <file>: the number of entries of a recording index that reads as JSON (nothing when it does not).
index_entries() { perl -MJSON::PP -e 'local $/; open my $f, "<", $ARGV[0] or exit 1; print scalar @{decode_json(<$f>)}' "$1"; }
# The status menu: 实时字幕, 显示历史, ... The keys are sent again when the menu was not open yet.
open_history() {
  timeout 20 xdotool key --clearmodifiers Escape &&
    timeout 20 xdotool mousemove --sync --window "$icon" 8 8 click 3 &&
    timeout 20 xdotool key --delay 150 Down Down Return &&
    wait_until 20 window_named "历史记录"
}
# --- An index cut short ----------------------------------------------------------------------------------------------
ids=(12345678-0000-4000-8000-000000000001 abcdef01-0000-4000-8000-000000000002)
names=(20260307-100000-12345678 20260308-093000-ABCDEF01)
for i in 0 1; do
  python3 - "$base/Recordings/${names[i]}.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(1); out.setsampwidth(2); out.setframerate(16000)
    out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i / 16000 * 2 * math.pi * 440))) for i in range(32000)))
PY
  upper=${ids[i]^^}
  echo "Session $i." >"$base/Transcripts/$upper.txt"
  echo "Session $i. / Sesión $i." >"$base/Transcripts/$upper.bilingual.txt"
  echo '{"words": [], "sentences": []}' >"$base/Transcripts/$upper.words.json"
done
# What a kill within a second of a start leaves: a header and no audio. It is no recording.
head -c 44 "$base/Recordings/${names[0]}.wav" >"$base/Recordings/20260309-080000-0000BEEF.wav"
printf '[{"id": "%s", "filePath": "%s' "${ids[0]^^}" "$base/Recordings" >"$index"

start_program_with_windows
wait_until 60 logged recording.index.rebuilt || fail "the start did not make the damaged index again"
[ "$(index_entries "$index")" = 2 ] || fail "the index made again does not hold the two recordings: $(cat "$index")"
ls "$base"/recordings.json.unreadable-* >/dev/null 2>&1 || fail "the damaged index was not kept aside: $(ls "$base")"
for id in "${ids[@]}"; do grep -qi "$id" "$index" || fail "$id lost its identifier: $(cat "$index")"; done

wait_until 120 open_history || fail "显示历史 in the status menu did not open the history window"
# The notice is a box titled "录音列表" (its message is the box's text); the count it says is logged with it.
noticed() { window_named "录音列表" && runtime_log_lines | grep '"event":"history\.catalog\.repairNotice"' | grep -q "$1"; }
wait_until 30 noticed '"recovered":2' || fail "the history window gave no notice of the two recordings found again"
shoot rebuilt
notice_box=$(window_named "录音列表")
timeout 20 xdotool windowactivate --sync "$notice_box" && timeout 20 xdotool key --clearmodifiers Return
terminate_program 120

start_program_with_windows
wait_until 120 open_history || fail "the second start's history window did not open"
terminate_program 120
[ "$(index_entries "$index")" = 2 ] || fail "the second start changed the list: $(cat "$index")"
for id in "${ids[@]}"; do
  for kind in txt bilingual.txt words.json; do
    [ -f "$base/Transcripts/${id^^}.$kind" ] || fail "the second start took ${id^^}.$kind away"
  done
done
echo "ok: an index cut short came back whole from the files, and no recording lost its texts"

# --- An index that is a folder ---------------------------------------------------------------------------------------
rm -f "$index" "$base"/recordings.json.unreadable-*
mkdir "$index"
rm -f "$XDG_DATA_HOME"/Lumenvale/Logs/runtime-*.jsonl
start_program_with_windows
press_space_until_listening() {
  timeout 20 xdotool windowactivate --sync "$window" && timeout 20 xdotool key --clearmodifiers space &&
    wait_until 15 capture_stream_open
}
wait_until 120 press_space_until_listening || fail "Space in the subtitle window did not start a session"
recording_grew() { find "$base/Recordings" -newer "$XDG_CONFIG_HOME/Lumenvale/defaults.json" -type f -size +100k | grep -q .; }
wait_until 120 recording_grew || fail "the session recorded nothing: $(ls -l "$base/Recordings")"
# Ctrl+W hides the window and, with the toggle on, stops the session.
timeout 20 xdotool windowactivate --sync "$window" && timeout 20 xdotool key --clearmodifiers ctrl+w
wait_until 120 logged audioRecorder.stop.done || fail "the session did not stop"
wait_until 30 sh -c "cat '$XDG_DATA_HOME'/Lumenvale/Logs/runtime-*.jsonl | grep -q '是一个文件夹'" ||
  fail "the stop did not say why the list could not take the recording: $(runtime_log_lines | tail -n 20)"
[ -d "$index" ] || fail "the folder in the index's place was replaced"
wait_until 120 open_history || fail "the history window did not open with a folder as the index"
wait_until 30 window_named "录音列表" || fail "the history window did not say the list cannot be read"
shoot folder
terminate_program 120
[ "$(find "$base/Recordings" -name '*.wav' -o -name '*.m4a' | wc -l)" -ge 3 ] ||
  fail "a recording was lost: $(ls -l "$base/Recordings")"
echo "ok: with a folder as the index a session recorded, its stop and the history said why, and nothing was lost"

# --- A linked Recordings folder --------------------------------------------------------------------------------------
rmdir "$index"
mkdir -p "$work/elsewhere"
mv "$base/Recordings" "$work/kept-recordings"
ln -s "$work/elsewhere" "$base/Recordings"
rm -f "$XDG_DATA_HOME"/Lumenvale/Logs/runtime-*.jsonl
start_program
wait_until 240 subtitle_window || fail "the subtitle window was not mapped with a linked Recordings folder"
window=$(subtitle_window)
refused() { runtime_log_lines | grep -q '是一个链接，不是真正的文件夹'; }
press_space_until_refused() {
  timeout 20 xdotool windowactivate --sync "$window" && timeout 20 xdotool key --clearmodifiers space &&
    wait_until 15 refused
}
wait_until 120 press_space_until_refused ||
  fail "the start did not name the linked Recordings folder: $(runtime_log_lines | grep -i 'error\|fail' | tail -n 5)"
! runtime_log_lines | grep -q 'Not a directory: Not a directory' || fail "the refusal doubled the system's words"
shoot linked
[ -z "$(ls -A "$work/elsewhere")" ] || fail "a recording was written through the link: $(ls "$work/elsewhere")"
terminate_program 120
echo "ok: a linked Recordings folder refused the recording and said why in Chinese"
