#!/usr/bin/env bash
# Quitting during a session: `scripts/run`'s program on a private desktop and sound server listens to the system
# audio after a Space key in its subtitle window, hears a spoken clip played into the default sink, and gets SIGTERM.
# The session is stopped and saved before the process ends with status 0: the recording has its end and its audio,
# the transcript, bilingual and word-timeline sidecars are written, and "app.shouldTerminate.done" says completed.
# Usage: quit-while-listening.sh <source tree> <build tree>
repository=$1
build=$2
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

clip=/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0870.wav
[ -f "$clip" ] || fail "$clip is missing (package pocketsphinx-testdata)"

make_home
# Routine runtime events (the quit's drain among them) and the session's recogniser event log are written from the
# verbose level on; Spanish is a translation the machine has, so the session has a bilingual transcript to save.
mkdir -p "$XDG_CONFIG_HOME/Lumenvale"
echo '{"diagnosticsLevel": "verbose", "translationTargetLanguage": "es"}' >"$XDG_CONFIG_HOME/Lumenvale/defaults.json"
start_screen
start_sound_server
start_program

wait_until 240 subtitle_window || fail "the subtitle window 实时字幕 was not mapped"
window=$(subtitle_window)

listen_to_clip "$clip"

terminate_program 120
[ "$app_status" -eq 0 ] || fail "SIGTERM ended the program with status $app_status"

runtime_log_lines | grep '"event":"app\.shouldTerminate\.done"' | grep -q '"completed":true' ||
  fail "no app.shouldTerminate.done with completed true: $(runtime_log_lines | grep -o '"event":"[^"]*"' | tr '\n' ' ')"

base="$XDG_DATA_HOME/Lumenvale"
index="$base/recordings.json"
[ -f "$index" ] || fail "no recording index"
# One recording, ended, whose audio file exists; its three sidecars beside the index.
read -r id ended audio < <(perl -MJSON::PP -e '
  local $/; open my $f, "<", $ARGV[0] or die; my $entries = decode_json(<$f>);
  $entries = $entries->{recordings} if ref $entries eq "HASH";
  die "expected one recording\n" unless ref $entries eq "ARRAY" && @$entries == 1;
  my $e = $entries->[0];
  print join(" ", $e->{id}, (defined $e->{endedAt} ? "yes" : "no"), $e->{filePath}), "\n";
' "$index") || fail "the index does not hold one recording: $(cat "$index")"
[ "$ended" = yes ] || fail "the recording has no end: $(cat "$index")"
[ -s "$audio" ] || fail "the recording's audio $audio is missing or empty"
for sidecar in "$id.txt" "$id.bilingual.txt" "$id.words.json"; do
  [ -f "$base/Transcripts/$sidecar" ] || fail "the sidecar $sidecar was not written: $(ls -l "$base/Transcripts" 2>&1)"
done
[ -s "$base/Transcripts/$id.txt" ] || fail "the transcript of the spoken clip is empty"
echo "ok: recording $id saved with its sidecars before the program ended"
