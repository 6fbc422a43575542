#!/usr/bin/env bash
# The transcriptions a run owes are carried out by the next one. `scripts/run`'s program on a private desktop and
# sound server:
# 1. listens to a spoken clip and gets SIGTERM: the stop schedules the session's refinement and the program ends at
#    once; the index keeps it owed, and the next start refines the recording (its transcript from the whole file).
# 2. starts with an imported recording whose transcription is owed (as an import leaves its entry), is killed with
#    SIGKILL while transcribing it, and the start after that completes its transcript.
# Usage: transcripts-kept.sh <source tree> <build tree>
repository=$1
build=$2
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

clip=/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0870.wav
[ -f "$clip" ] || fail "$clip is missing (package pocketsphinx-testdata)"

make_home
mkdir -p "$XDG_CONFIG_HOME/Lumenvale"
echo '{"diagnosticsLevel": "verbose", "translationTargetLanguage": "es"}' >"$XDG_CONFIG_HOME/Lumenvale/defaults.json"
start_screen
start_sound_server

base="$XDG_DATA_HOME/Lumenvale"
index="$base/recordings.json"
# How many lines of the runtime log name event $1 and recording $2.
logged_count() { runtime_log_lines | grep "\"event\":\"$1\"" | grep -c "$2"; }
shoot() { import -window root "$PWD/product-transcripts-kept-$1.png" || fail "import could not save the screen"; }
# The status menu: 实时字幕, 显示历史, ... The keys are sent again when the menu was not open yet.
open_history() {
  timeout 20 xdotool key --clearmodifiers Escape &&
    timeout 20 xdotool mousemove --sync --window "$icon" 8 8 click 3 &&
    timeout 20 xdotool key --delay 150 Down Down Return &&
    wait_until 20 window_named "历史记录"
}
# The "transcription" member of recording $1's entry, as JSON ("none" without one).
owed() {
  perl -MJSON::PP -e '
    local $/; open my $f, "<", $ARGV[0] or die; my $entries = decode_json(<$f>);
    $entries = $entries->{recordings} if ref $entries eq "HASH";
    for my $e (@$entries) {
      next unless lc $e->{id} eq lc $ARGV[1];
      print defined $e->{transcription} ? JSON::PP->new->canonical->utf8->encode($e->{transcription}) : "none";
      exit 0;
    }
    print "missing";
  ' "$index" "$1"
}

# --- 1. A quit right after a stop ---
start_program
wait_until 240 subtitle_window || fail "the subtitle window 实时字幕 was not mapped"
window=$(subtitle_window)
listen_to_clip "$clip"

terminate_program 120
[ "$app_status" -eq 0 ] || fail "SIGTERM ended the program with status $app_status"
logged history.refine.schedule || fail "the stop scheduled no refinement"
session=$(perl -MJSON::PP -e 'local $/; open my $f, "<", $ARGV[0] or die; my $e = decode_json(<$f>);
  $e = $e->{recordings} if ref $e eq "HASH"; print $e->[0]{id}' "$index") || fail "no recording in the index"
[ "$(logged_count history.refine.source.done "$session")" -eq 0 ] || fail "the quit waited for the refinement"
# The quit did not wait for the refinement; the entry says it is owed.
case "$(owed "$session")" in
  *'"state":"pending"'*) ;;
  *) fail "the quit left the refinement unowed: $(owed "$session") in $(cat "$index")" ;;
esac
live_text=$(cat "$base/Transcripts/$session.txt")

start_program_with_windows
wait_until 120 open_history || fail "显示历史 in the status menu did not open the history window"
wait_until 600 eval '[ "$(logged_count history.refine.source.done "$session")" -ge 1 ]' ||
  fail "the second start did not refine the session $session: $(owed "$session")"
wait_until 120 eval '[ "$(owed "$session")" = none ]' || fail "the refined session is still owed: $(owed "$session")"
[ -s "$base/Transcripts/$session.txt" ] || fail "the refined transcript of $session is empty"
echo "session $session: live text '$live_text', refined '$(head -c 200 "$base/Transcripts/$session.txt")'"
shoot refined

# --- 2. SIGKILL while an import is transcribed ---
terminate_program 120
# An import of the clip played three times over, entered as an import enters it: owed its transcription.
import_id=6D1F0B52-7C0E-4F4A-9B11-0123456789AB
audio="$base/Recordings/$import_id.wav"
sox "$clip" "$clip" "$clip" "$audio" 2>/dev/null ||
  ffmpeg -v error -i "$clip" -filter_complex "[0:a][0:a][0:a]concat=n=3:v=0:a=1" "$audio" ||
  fail "could not make the imported audio"
perl -MJSON::PP -e '
  local $/; open my $f, "<", $ARGV[0] or die; my $entries = decode_json(<$f>);
  my $seconds = (-s $ARGV[2]) / 32000;
  unshift @$entries, {id => $ARGV[1], startedAt => "2030-01-01T00:00:00Z", endedAt => "2030-01-01T00:01:00Z",
    filePath => $ARGV[2], duration => $seconds, byteCount => -s $ARGV[2], audioFormat => "wav", note => "imported",
    transcription => {state => "pending", optionID => "apple-analyzer-en", translationBackend => "苹果",
                      translationTargetLanguage => "es"}};
  open my $out, ">", $ARGV[0] or die; print $out JSON::PP->new->pretty->encode($entries);
' "$index" "$import_id" "$audio" || fail "could not enter the import in the index"

start_program
wait_until 240 subtitle_window || fail "the subtitle window did not come back at the third start"
wait_until 240 eval '[ "$(logged_count history.refine.schedule "$import_id")" -ge 1 ]' ||
  fail "the third start did not resume the owed import"
# Scheduled or running, and not done: the kill cuts it short.
[ "$(logged_count history.refine.source.done "$import_id")" -eq 0 ] ||
  fail "the import was transcribed before the kill could cut it short"
kill -KILL "$app_pid"
wait_until 30 program_ended || fail "SIGKILL did not end the program"
wait "$app_pid" 2>/dev/null
app_pid=""
case "$(owed "$import_id")" in
  *'"state":"pending"'*) ;;
  *) fail "the killed import is not owed: $(owed "$import_id")" ;;
esac
[ ! -s "$base/Transcripts/$import_id.txt" ] || fail "the killed import has a transcript already"

start_program_with_windows
wait_until 120 open_history || fail "the history window did not open after the kill"
# The import is newest: its row is the first, and says it waits or how far it has got.
shoot resumed
wait_until 900 eval '[ "$(logged_count history.refine.source.done "$import_id")" -ge 1 ]' ||
  fail "the start after the kill did not transcribe the import: $(owed "$import_id")"
wait_until 120 eval '[ "$(owed "$import_id")" = none ]' || fail "the transcribed import is still owed: $(owed "$import_id")"
[ -s "$base/Transcripts/$import_id.txt" ] || fail "the import's transcript is empty"
shoot import-done
terminate_program 120
echo "ok: the refinement cut by a quit and the import cut by SIGKILL were completed by the next start"
