# The measuring scripts' start, sourced by bench/program-*.sh after they set `repository` and `build`: the built
# program on the product tests' private desktop and sound server (Tests/Product/desktop.bash), Spanish as the
# translation target, its subtitle window mapped.
source "$repository/Tests/Product/desktop.bash"

# start_built_program_in_spanish [<more "key": value pairs for defaults.json>]
start_built_program_in_spanish() {
  make_home
  mkdir -p "$XDG_CONFIG_HOME/Lumenvale"
  echo "{\"translationTargetLanguage\": \"es\"${1:+, $1}}" >"$XDG_CONFIG_HOME/Lumenvale/defaults.json"
  start_screen
  start_sound_server
  # The built program itself, not scripts/run: that would build the tree again while it may be building.
  "$build/bin/lumenvale" >"$app_log" 2>&1 &
  app_pid=$!
  wait_until 240 subtitle_window || fail "the subtitle window 实时字幕 was not mapped"
  window=$(subtitle_window)
}

# The librivox clips of pocketsphinx-testdata the measuring scripts play, checked to be there.
clips=(/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0{870,880,890,920,930}.wav)
require_clips() {
  local clip
  for clip in "${clips[@]}"; do [ -f "$clip" ] || fail "$clip is missing (package pocketsphinx-testdata)"; done
}

# The program's resident size in MB.
rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$app_pid/status"; }

# CPU ticks the program has used, all its threads together.
process_ticks() { sed -E 's/^.*\) //' "/proc/$app_pid/stat" | awk '{ print $12 + $13 }'; }

# A session's capture stream is open on the sound server and running: the idle program keeps one made and corked
# for the next start, which a listing of streams alone would take for a session.
capture_stream_open() { pactl list source-outputs | grep -q '^[[:space:]]*Corked: no'; }

# Starts a session as a person does: Space in the subtitle window (it starts one when none runs and never stops
# one, so a press the program was not ready for is simply repeated).
start_session() {
  press_space() { timeout 20 xdotool windowactivate --sync "$window" && timeout 20 xdotool key --clearmodifiers space; }
  capture_stream_open || { press_space && wait_until 15 capture_stream_open; }
}

# Stops the session as a person does: the pointer over the subtitle window shows its toolbar, whose listening pill
# (88 × 28 px, 86 px from the left, centred in the 46 px band) is clicked. A click the toolbar was not shown for
# yet does nothing, so it is repeated, but only once the capture stream stays open past the stop's own wait: a
# click after the stop would start another session.
stop_session() {
  click_pill() {
    timeout 20 xdotool windowactivate --sync "$window" &&
      timeout 20 xdotool mousemove --sync --window "$window" 120 23 && sleep 0.3 &&
      timeout 20 xdotool mousemove --sync --window "$window" 130 23 click 1
  }
  ! capture_stream_open || { click_pill && wait_until 20 eval '! capture_stream_open'; }
}
