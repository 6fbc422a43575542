#!/usr/bin/env bash
# A recording index with a stray byte in its first entry, beside what people and other programs leave in Recordings:
# names that are not UTF-8 or hold a newline or a right-to-left mark, and a 4 GB sparse MP3 that only starts with
# audio. The subtitle window and the status icon come while the list is made again; the history then lists every
# recording its notice counts, the entries after the damage keep their notes, every listed file is on disk, and
# SIGTERM ends the program at once.
# Usage: damaged-index-rebuild.sh <source tree> <build tree>
repository=$1
build=$2
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

make_home
start_screen
start_sound_server
require_tools ffmpeg

base="$XDG_DATA_HOME/Lumenvale"
index="$base/recordings.json"
mkdir -p "$base/Recordings" "$XDG_CONFIG_HOME/Lumenvale"
echo '{"diagnosticsLevel": "verbose", "audioInactivityAutoStopMinutes": 0}' >"$XDG_CONFIG_HOME/Lumenvale/defaults.json"

shoot() { import -window root "$PWD/product-rebuild-$1.png" || fail "import could not save the screen"; }
open_history() {
  timeout 20 xdotool key --clearmodifiers Escape &&
    timeout 20 xdotool mousemove --sync --window "$icon" 8 8 click 3 &&
    timeout 20 xdotool key --delay 150 Down Down Return &&
    wait_until 20 window_named "历史记录"
}
# <file>: one second of a tone as the recorder writes it.
make_wav() {
  python3 - "$1" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(1); out.setsampwidth(2); out.setframerate(16000)
    out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i / 16000 * 2 * math.pi * 440))) for i in range(16000)))
PY
}

# Three sessions, newest first, each with a note and no transcript that could tell its identifier.
ids=(ABCDEF03-0000-4000-8000-000000000003 ABCDEF02-0000-4000-8000-000000000002 ABCDEF01-0000-4000-8000-000000000001)
names=(20260309-100000-ABCDEF03 20260308-100000-ABCDEF02 20260307-100000-ABCDEF01)
notes=("第三次 周会" "第二次 周会" "第一次 周会")
starts=(2026-03-09T02:00:07Z 2026-03-08T02:00:07Z 2026-03-07T02:00:07Z)
for i in 0 1 2; do make_wav "$base/Recordings/${names[i]}.wav" || fail "could not write a WAV"; done
python3 - "$index" "$base/Recordings" "${ids[@]}" "${names[@]}" "${notes[@]}" "${starts[@]}" <<'PY'
import json, sys
index, folder, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
ids, names, notes, starts = rest[0:3], rest[3:6], rest[6:9], rest[9:12]
entries = [{"id": ids[i], "filePath": f"{folder}/{names[i]}.wav", "startedAt": starts[i],
            "endedAt": starts[i][:-3] + "08Z", "duration": 1.0, "note": notes[i], "audioFormat": "wav/pcm_s16le",
            "sampleRate": 16000, "channelCount": 1, "byteCount": 32044} for i in range(3)]
text = json.dumps(entries, ensure_ascii=False, indent=2)
at = text.index("{") + 1
with open(index, "w", encoding="utf-8") as out:
    out.write(text[:at] + "x" + text[at:])  # one stray byte inside the first entry
PY
for name in $'caf\xe9.wav' $'\xff\xfebytes.wav' $'line\nbreak.wav' $'\xe2\x80\x8fmark.wav'; do make_wav "$base/Recordings/$name" || fail "could not write a WAV"; done
# An MP3 that starts with a second of audio and goes on as a 4 GB hole.
ffmpeg -v error -f lavfi -i "sine=f=440:d=1:r=22050" -c:a libmp3lame -q:a 2 "$base/Recordings/lecture.mp3" ||
  fail "ffmpeg could not write the MP3"
truncate -s 4G "$base/Recordings/lecture.mp3"
listed_files=8

started=$(date +%s)
start_program_with_windows
echo "the subtitle window and the status icon came after $(($(date +%s) - started)) s"
shoot start
wait_until 240 logged recording.index.rebuilt || fail "the start did not make the damaged index again"
wait_until 120 open_history || fail "显示历史 in the status menu did not open the history window"
# The notice is a box titled "录音列表" (its message is the box's text); the count it says is logged with it.
noticed() {
  window_named "录音列表" &&
    runtime_log_lines | grep '"event":"history\.catalog\.repairNotice"' | grep -q "\"recovered\":$listed_files[,}]"
}
wait_until 60 noticed ||
  fail "the history window did not say that $listed_files recordings came back: $(runtime_log_lines | grep repairNotice)"
shoot notice
notice_box=$(window_named "录音列表")
timeout 20 xdotool windowactivate --sync "$notice_box" && timeout 20 xdotool key --clearmodifiers Return
shoot history

count=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$index")
[ "$count" = "$listed_files" ] || fail "the notice counted $listed_files recordings, the list holds $count: $(cat "$index")"
python3 - "$index" "${ids[1]}" "${notes[1]}" "${ids[2]}" "${notes[2]}" <<'PY' || fail "an entry after the damage lost its identifier or note: $(cat "$index")"
import json, os, sys
entries = json.load(open(sys.argv[1], encoding="utf-8"))
for entry in entries:
    assert os.path.isfile(entry["filePath"]), entry["filePath"]
by_id = {entry["id"]: entry for entry in entries}
for id, note in ((sys.argv[2], sys.argv[3]), (sys.argv[4], sys.argv[5])):
    assert by_id[id].get("note") == note, (id, by_id.get(id))
PY
begun=$(date +%s)
terminate_program 30
echo "SIGTERM ended the program after $(($(date +%s) - begun)) s"
echo "ok: the damaged index came back with every counted recording listed and the notes after the damage kept"
