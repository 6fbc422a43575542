# The measuring scripts' start, sourced by bench/program-*.sh after they set `repository` and `build`: the built
# program on the product tests' private desktop and sound server (Tests/Product/desktop.bash), Spanish as the
# translation target, its subtitle window mapped.
source "$repository/Tests/Product/desktop.bash"

start_built_program_in_spanish() {
  make_home
  mkdir -p "$XDG_CONFIG_HOME/Lumenvale"
  echo '{"translationTargetLanguage": "es"}' >"$XDG_CONFIG_HOME/Lumenvale/defaults.json"
  start_screen
  start_sound_server
  # The built program itself, not scripts/run: that would build the tree again while it may be building.
  "$build/bin/lumenvale" >"$app_log" 2>&1 &
  app_pid=$!
  wait_until 240 subtitle_window || fail "the subtitle window 实时字幕 was not mapped"
  window=$(subtitle_window)
}

# CPU ticks the program has used, all its threads together.
process_ticks() { sed -E 's/^.*\) //' "/proc/$app_pid/stat" | awk '{ print $12 + $13 }'; }
