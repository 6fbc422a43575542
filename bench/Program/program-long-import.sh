#!/usr/bin/env bash
# A person imports a long recording and watches it being transcribed: the built program on a private desktop and
# sound server (bench/Program/program-desktop.bash), after one short session so that the history lists a row, a WAV of the librivox clips of pocketsphinx-testdata said over and over
# with half-second pauses for the argument's minutes (50 by default), imported through the history window's import
# button and file panel. The history window is saved as a picture 20 s and 60 s after the import (the row's and the
# overlay's "已转录 N% · 剩余约 M 分钟"), and once the transcript is saved; the script prints when that was.
# Not run by CI; run it against a build tree, its pictures go to the given folder:
#   bench/Program/program-long-import.sh <build tree> <picture folder> [minutes]
repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd) || exit 2
pictures=$(mkdir -p "$2" && cd "$2" && pwd) || exit 2
minutes=${3:-50}
source "$repository/bench/Program/program-desktop.bash"
require_tools ffmpeg import
require_clips

cycle="$work/cycle.wav"
import_file="$work/lecture.wav"
inputs=()
filters=""
for i in "${!clips[@]}"; do
  inputs+=(-i "${clips[$i]}")
  filters+="[$i:a]apad=pad_dur=0.5[a$i];"
done
labels=$(for i in "${!clips[@]}"; do printf '[a%d]' "$i"; done)
ffmpeg -v error "${inputs[@]}" -filter_complex "${filters}${labels}concat=n=${#clips[@]}:v=0:a=1" -ar 16000 -ac 1 \
  "$cycle" || fail "ffmpeg could not join the clips"
ffmpeg -v error -stream_loop -1 -i "$cycle" -t $((minutes * 60)) "$import_file" || fail "ffmpeg could not repeat them"

start_built_program_in_spanish '"audioInactivityAutoStopMinutes": 0'
# An empty history offers only to start a recording: one short session first lists a row, as a person's history has.
wait_until 120 start_session || fail "Space in the subtitle window did not start a session"
paplay --device="$pulse_sink" "${clips[0]}" || fail "paplay could not play the clip"
wait_until 120 stop_session || fail "the listening pill of the subtitle window did not stop the session"
open_history
import_file_through_panel "$import_file"
imported=$(date +%s)

# The session's own transcript is there already: the import's is the second source transcript.
transcript_saved() { [ "$(find "$XDG_DATA_HOME/Lumenvale/Transcripts" -name '*.txt' ! -name '*.bilingual.txt' | wc -l)" -ge 2 ]; }
shoot() { import -window "$history" "$pictures/$1.png" || echo "no picture $1"; }
for at in 20 60; do
  sleep $((imported + at - $(date +%s)))
  shoot "long-import-after-${at}s"
  echo "picture after ${at}s: $pictures/long-import-after-${at}s.png"
done
wait_until $((minutes * 60)) transcript_saved || fail "no transcript after $((minutes)) minutes"
echo "transcript saved $(($(date +%s) - imported)) s after the import of ${minutes} minutes of speech"
sleep 2
shoot long-import-done
