# Debian's Orca listening to the program, sourced by the Tests/Product scripts after desktop.bash, once the sound
# server and the accessibility bus run: the reader's commands (Tests/Product/accessibility-reader.py) and what Orca
# said, read from its debug log.
#
# start_screen_reader [timed]: Orca's speech goes through speech-dispatcher into a null sink of its own, never into
# the sink the program captures. Without `timed` its dummy module takes each utterance at once; with it each is
# really spoken by espeak-ng at its usual rate, one after the other as a listener hears them, and the moment each
# starts is written to $heard_log ("seconds since 1970<TAB>text"), so a test can tell how far behind the speech runs.

reader_script="$(dirname "${BASH_SOURCE[0]}")/accessibility-reader.py"
# The Debian python, whose modules python3-pyatspi extends (a python of the user's own may come first on PATH).
python=/usr/bin/python3
heard_log="$work/heard.log"

# The program's home, screen and sound server for a session heard through the reader. Spanish is a translation the
# machine has, so committed sentences get a translation; silence never stops a session.
start_listening_desktop() {
  make_home
  mkdir -p "$XDG_CONFIG_HOME/Lumenvale"
  echo '{"diagnosticsLevel": "verbose", "translationTargetLanguage": "es", "audioInactivityAutoStopMinutes": 0}' \
    >"$XDG_CONFIG_HOME/Lumenvale/defaults.json"
  start_screen
  start_sound_server
}

start_screen_reader() {
  [ -x /usr/libexec/at-spi-bus-launcher ] || fail "at-spi2-core is not installed (scripts/test installs it)"
  "$python" -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed (scripts/test installs it)"
  require_tools orca speech-dispatcher
  pactl load-module module-null-sink sink_name=lumenvale_reader_speech >/dev/null ||
    fail "the screen reader's null sink could not be made"
  mkdir -p "$work/speechd/modules" "$XDG_RUNTIME_DIR/speech-dispatcher"
  if [ "${1:-}" = timed ]; then
    require_tools espeak-ng
    : >"$heard_log"
    # Chinese in Mandarin, the rest in the voice of its language; paplay plays as long as the speech lasts.
    cat >"$work/speechd/speak" <<EOF
#!/bin/bash
text=\$(cat)
printf '%s\t%s\n' "\$(date +%s.%N)" "\${text//\$'\n'/ }" >>"$heard_log"
voice=\$1
printf '%s' "\$text" | grep -qP '\p{Han}' && voice=cmn
espeak-ng -v "\$voice" -w "$work/speechd/utterance.wav" -- "\$text" &&
  paplay --device=lumenvale_reader_speech "$work/speechd/utterance.wav"
EOF
    chmod +x "$work/speechd/speak"
    cat >"$work/speechd/modules/timed.conf" <<EOF
GenericExecuteSynth "printf %s \'\$DATA\' | $work/speechd/speak \$LANGUAGE"
GenericLanguage "en" "en-us" "utf-8"
GenericLanguage "es" "es" "utf-8"
GenericLanguage "zh" "cmn" "utf-8"
AddVoice "en" "MALE1" "en-us"
AddVoice "es" "MALE1" "es"
AddVoice "zh" "MALE1" "cmn"
EOF
    cat >"$work/speechd/speechd.conf" <<EOF
AddModule "timed" "sd_generic" "timed.conf"
DefaultModule timed
AudioOutputMethod "pulse"
EOF
  else
    cat >"$work/speechd/speechd.conf" <<EOF
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
AudioOutputMethod "pulse"
EOF
  fi
  PULSE_SINK=lumenvale_reader_speech speech-dispatcher --run-single --timeout 0 --config-dir "$work/speechd" \
    --log-dir "$work" --communication-method unix_socket \
    --socket-path "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" >"$work/speechd.out" 2>&1 &
  desktop_pids+=($!)
  wait_until 60 test -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ||
    fail "speech-dispatcher did not start: $(cat "$work/speechd.out")"
  orca_log="$work/orca-debug.log"
  "$python" "$reader_script" 0 orca "$orca_log" "$work/orca-preferences" >"$work/orca.out" 2>&1 &
  desktop_pids+=($!)
  orca_ready() { grep -q "ORCA: Starting ATSPI registry" "$orca_log"; }
  wait_until 120 orca_ready || fail "Orca did not start: $(tail -n 20 "$work/orca.out")"
  grep -q "SPEECH: Using speech server factory" "$orca_log" ||
    fail "Orca found no speech server: $(grep -m 5 'SPEECH' "$orca_log")"
}

# keep_orca_log <file>: what Orca said stays beside the test's other records, also when it fails.
keep_orca_log() { [ -n "${orca_log:-}" ] && [ -f "$orca_log" ] && cp "$orca_log" "$PWD/$1"; }

reader() { timeout 120 "$python" "$reader_script" "$app_pid" "$@"; }
# said_since <line>: what Orca said after that line of its log, one utterance a line.
said_since() { "$python" "$reader_script" 0 said "$orca_log" "$1"; }
orca_mark() { wc -l <"$orca_log"; }
# heard <line> <text>: Orca said something holding <text> since that line of its log.
heard() { said_since "$1" | grep -qF -- "$2"; }
# quote <step> <line>: what Orca said for a step, for the record.
quote() { echo "Orca, $1: $(said_since "$2" | sed 's/.*/"&"/' | paste -sd ' ' -)"; }

# tab_until <focused line pattern> <what> [key]: Tab (or the key given, shift+Tab) until the control the bus reports
# focused matches.
tab_until() {
  local step current key=${3:-Tab}
  for step in $(seq 1 40); do
    current=$(reader focused || true)
    [[ "$current" == $1 ]] && return 0
    timeout 20 xdotool key --clearmodifiers "$key" || fail "$key could not be sent"
    wait_until 20 sh -c "[ \"\$(timeout 60 '$python' '$reader_script' $app_pid focused)\" != \"\$1\" ]" _ "$current" ||
      fail "Tab moved the focus nowhere the bus reports while looking for $2 (still \"$current\")"
  done
  fail "40 presses of $key never brought the focus to $2; the last was \"$(reader focused)\""
}
