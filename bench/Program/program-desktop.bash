# The measuring scripts' start, sourced by bench/Program/program-*.sh after they set `repository` and `build`: the built
# program on the product tests' private desktop and sound server (Tests/Product/desktop.bash), Spanish as the
# translation target, its subtitle window mapped.
source "$repository/Tests/Product/desktop.bash"

# start_built_program_in_spanish [<more "key": value pairs for defaults.json>]
start_built_program_in_spanish() {
  prepare_desktop_in_spanish "$@"
  start_built_program
}

# The folders, defaults.json, the screen and the sound server, for a script that adds something (a bus, a mount)
# before start_built_program.
prepare_desktop_in_spanish() {
  make_home
  mkdir -p "$XDG_CONFIG_HOME/Lumenvale"
  echo "{\"translationTargetLanguage\": \"es\"${1:+, $1}}" >"$XDG_CONFIG_HOME/Lumenvale/defaults.json"
  start_screen
  start_sound_server
}

start_built_program() {
  # The built program itself, not scripts/run: that would build the tree again while it may be building.
  # libxkbcommon-x11's unterminated strndup buffers misread as overflows when the tree is a sanitizer build.
  ASAN_OPTIONS=${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}strict_string_checks=0 "$build/bin/lumenvale" >"$app_log" 2>&1 &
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

# Ctrl+H in the subtitle window until the history window shows; `history` names it.
open_history() {
  show_history() {
    timeout 20 xdotool windowactivate --sync "$window" && timeout 20 xdotool key --clearmodifiers ctrl+h &&
      wait_until 15 window_named "历史记录"
  }
  wait_until 120 show_history || fail "Ctrl+H in the subtitle window did not show the history window 历史记录"
  history=$(window_named "历史记录")
}

# import_file_through_panel <file>: the history window's import button (it shows once a recording is listed), the
# file panel 导入音频, the file's whole path typed into its name field.
import_file_through_panel() {
  click_import() {
    timeout 20 xdotool windowactivate --sync "$history" &&
      # The import button: third in the title band's group at 92 px, 26 × 22 px buttons 6 px apart.
      timeout 20 xdotool mousemove --sync --window "$history" 137 30 click 1 &&
      wait_until 15 window_named "导入音频"
  }
  wait_until 120 click_import || fail "the import button did not open the file panel 导入音频"
  local panel
  panel=$(window_named "导入音频")
  timeout 20 xdotool windowactivate --sync "$panel" || fail "the file panel could not be activated"
  # The file name field has the focus; a whole path there opens the file.
  timeout 20 xdotool type --delay 20 "$1" && timeout 20 xdotool key --clearmodifiers Return ||
    fail "the path could not be typed into the file panel"
  wait_until 30 sh -c "! xwininfo -id $panel 2>/dev/null | grep -q IsViewable" || fail "the file panel stayed open"
}
