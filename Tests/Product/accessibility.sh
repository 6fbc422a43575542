#!/usr/bin/env bash
# The program as a screen reader and a keyboard user meet it: `scripts/run`'s program on a private desktop, sound
# server and D-Bus session bus carrying at-spi2-core's accessibility bus, read through AT-SPI
# (Tests/Product/accessibility-reader.py).
# - Every control a person can reach in the subtitle window, in each pane of the settings window and in the history
#   window (with one recording listed) has a name.
# - Tab walks the settings window in reading order (the sidebar top to bottom, then the pane); each control it
#   reaches is named and shows the focus ring in a grab of the screen (product-a11y-focus-*.png), Shift+Tab walks
#   back, and Space flips a focused switch.
# - In 设置 › 词汇 the painted add button is a named push button that a screen reader presses.
# - Ctrl+H shows the history window; Tab walks it: every stop is named, and the transcript's timestamp chips are among
#   them. A recording is played by the keyboard alone, and Orca hears 播放 turn into 暂停. The export popover opens
#   by the keyboard inside the window with the focus in it (formats as radio buttons), Escape closes it; the delete
#   dialog opens with its default button spoken, and Escape closes it.
# - Debian's Orca, speaking into a null sink, hears the subtitle window by the keyboard alone: Tab reaches the pill
#   ("开始录音"), Space on it starts a session and stops it ("停止录音…"), each committed sentence of a played clip is
#   spoken once and then its translation, never word by word, and the captions' text 字幕记录 reads line by line.
# Usage: accessibility.sh <source tree> <build tree>
repository=$1
build=$2
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"
source "$(dirname "${BASH_SOURCE[0]}")/screen-reader.bash"

clip=/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0870.wav
[ -f "$clip" ] || fail "$clip is missing (package pocketsphinx-testdata)"
require_tools dbus-daemon convert

start_listening_desktop

trap 'keep_orca_log product-a11y-orca.log; stop_bus; stop_desktop' EXIT
start_accessibility_bus
start_screen_reader

start_program
wait_until 240 subtitle_window || fail "the subtitle window 实时字幕 was not mapped"
window=$(subtitle_window)

# (desktop.bash sets pipefail: a reader cut off by `grep -q` would count as failing, so answers are read whole.)
on_bus() { [ -n "$(reader controls 实时字幕)" ]; }
# A sanitizer build on a loaded machine answers its first questions over the bus slowly.
wait_until 300 on_bus || fail "the program's subtitle window did not appear on the accessibility bus"
shoot() { import -window root "$PWD/product-a11y-$1.png" || fail "import could not save the screen"; }

# no_unnamed <window title> <where>: fails with the list of every unnamed control of the window.
no_unnamed() {
  local lines
  lines=$(reader controls "$1") || fail "the controls of $2 could not be read"
  [ -n "$lines" ] || fail "$2 shows no control on the accessibility bus"
  echo "$2: $(grep -c '^named' <<<"$lines") named, $(grep -c '^unnamed' <<<"$lines") unnamed"
  if grep -q '^unnamed' <<<"$lines"; then
    fail "$2 has unnamed controls:
$(grep '^unnamed' <<<"$lines")"
  fi
}

no_unnamed 实时字幕 "the subtitle window"

# --- A session by keyboard, heard through the screen reader --------------------------------------------------------
logged_count() { runtime_log_lines | grep -c "\"event\":\"$1\""; }
started() { [ "$(logged_count listen.start.transcriber.ready)" -gt 0 ]; }
stopped() { [ "$(logged_count listen.stop.finalize.done)" -gt 0 ]; }

timeout 20 xdotool windowactivate --sync "$window" || fail "the subtitle window could not be activated"
mark=$(orca_mark)
tab_until $'push button\t开始录音\t*' "the pill 开始录音"
wait_until 60 heard "$mark" 开始录音 || fail "Orca did not say 开始录音 when the pill took the focus; it said: $(said_since "$mark")"
quote "Tab to the pill" "$mark"
shoot pill-focused

mark=$(orca_mark)
timeout 20 xdotool key --clearmodifiers space || fail "Space could not be sent"
wait_until 120 started || fail "Space on the focused pill did not start a session"
wait_until 60 heard "$mark" 停止录音 ||
  fail "Orca did not say that the pill now stops the session (停止录音); it said: $(said_since "$mark")"
quote "Space on the pill" "$mark"

mark=$(orca_mark)
captions_from=$mark
paplay --device="$pulse_sink" "$clip" || fail "paplay could not play $clip"
# The focus stays on the pill: Space there stops the session. Stopping seals the live text; its sentences and their
# translations are committed and spoken by the time the session is idle.
timeout 20 xdotool key --clearmodifiers space || fail "Space could not be sent"
wait_until 180 stopped || fail "Space on the focused pill did not stop the session; last events: $(runtime_log_lines | tail -n 5)"
wait_until 60 heard "$mark" 开始录音 ||
  fail "Orca did not say that the pill starts a session again (开始录音); it said: $(said_since "$mark")"
transcript=$(reader text 字幕记录) || fail "the subtitle window has no readable caption text 字幕记录"
[ -n "$transcript" ] || fail "the clip left no committed sentence in 字幕记录"
printf '%s\n' "$transcript" >"$work/transcript.txt"
# Each sentence and each translation spoken once, whole, in the order the captions hold them: a sentence before its
# translation.
captions_spoken() {
  said_since "$captions_from" >"$work/spoken.txt"
  "$python" - "$work/transcript.txt" "$work/spoken.txt" <<'EOF'
import sys
lines = [line.rstrip("\n") for line in open(sys.argv[1], encoding="utf-8") if line.strip()]
spoken = [line.rstrip("\n") for line in open(sys.argv[2], encoding="utf-8")]
captions = [text for text in spoken if text in lines]
partial = [text for text in spoken if text not in lines and any(line.startswith(text) for line in lines)]
if partial:
    sys.exit(f"parts of captions were spoken: {partial}")
missing = [line for line in lines if line not in captions]
if missing:
    sys.exit(f"not spoken: {missing}")
repeated = {text for text in captions if captions.count(text) > lines.count(text)}
if repeated:
    sys.exit(f"spoken more than once: {sorted(repeated)}")
if captions != lines:
    sys.exit(f"spoken out of order: {captions}")
print(f"{len(captions)} caption lines spoken in order")
EOF
}
wait_until 120 captions_spoken || fail "Orca did not speak the captions as they stand ($(captions_spoken 2>&1));
captions: $transcript
Orca said: $(said_since "$captions_from")"
captions_spoken
quote "the clip and the stop" "$mark"
shoot caption

# The earlier rows read line by line: Tab to the captions' text, then Down.
mark=$(orca_mark)
tab_until $'text\t字幕记录\t*' "the captions' text 字幕记录"
first_line=$(sed -n 1p "$work/transcript.txt")
wait_until 60 heard "$mark" "$first_line" ||
  fail "Orca did not read the first caption line \"$first_line\" on reaching 字幕记录; it said: $(said_since "$mark")"
quote "Tab to the captions' text" "$mark"
if [ "$(wc -l <"$work/transcript.txt")" -gt 1 ]; then
  mark=$(orca_mark)
  second_line=$(sed -n 2p "$work/transcript.txt")
  timeout 20 xdotool key --clearmodifiers Down || fail "Down could not be sent"
  wait_until 60 heard "$mark" "$second_line" ||
    fail "Down in 字幕记录 did not have Orca read \"$second_line\"; it said: $(said_since "$mark")"
  quote "Down in the captions' text" "$mark"
fi
cp "$work/transcript.txt" "$PWD/product-a11y-transcript.txt"

# --- The settings window ---------------------------------------------------------------------------------------------
timeout 20 xdotool windowactivate --sync "$window" && timeout 20 xdotool key --clearmodifiers ctrl+comma ||
  fail "Ctrl+, could not be sent"
wait_until 60 window_named 设置 || fail "Ctrl+, did not show the settings window"
settings=$(window_named 设置)
settings_on_bus() { [ -n "$(reader controls 设置)" ]; }
wait_until 60 settings_on_bus ||
  fail "the settings window did not appear on the accessibility bus"
# A section's tab is selected while its pane is shown.
section_open() { [[ " $(reader states "$1") " == *" selected "* ]]; }
sections=$(reader controls 设置 | awk -F '\t' '$2 == "page tab" { print $3 }')
[ -n "$sections" ] || fail "the settings sidebar exposes no sections as page tabs: $(reader controls 设置)"
while IFS= read -r section; do
  reader act "$section" || fail "the sidebar section $section could not be opened through its action"
  wait_until 30 section_open "$section" || fail "the action of the sidebar section $section did not open it"
  no_unnamed 设置 "设置 › $section"
done <<<"$sections"
first_section=$(head -n 1 <<<"$sections")
reader act "$first_section" && wait_until 30 section_open "$first_section" ||
  fail "the first sidebar section could not be opened again"

# The focus ring: pixels of the ring's colour in the 4 px band around the focused control's extents.
ring_shown() {
  local shot=$1 x y w h
  read -r x y w h <<<"$2"
  "$python" - "$shot" "$x" "$y" "$w" "$h" <<'EOF'
import subprocess, sys
shot, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:])
band = 4
left, top = max(0, x - band), max(0, y - band)
dump = subprocess.run(["convert", shot, "-crop", f"{w + 2 * band}x{h + 2 * band}+{left}+{top}", "+repage", "txt:-"],
                      check=True, capture_output=True, text=True).stdout
ring = total = 0
for line in dump.splitlines()[1:]:
    place, _, rest = line.partition(":")
    px, py = (int(v) for v in place.split(","))
    gx, gy = px + left, py + top
    if x <= gx < x + w and y <= gy < y + h:
        continue
    total += 1
    colour = rest.split("(")[1].split(")")[0].split(",")[:3]
    r, g, b = (float(v) for v in colour)
    # The ring is the accent green: green well above red and blue.
    if g > 150 and g - r > 80 and g - b > 50:
        ring += 1
print(f"{ring} of {total} band pixels in the ring colour")
sys.exit(0 if total and ring * 3 >= total else 1)
EOF
}

# tab_stop <step> <where>: presses Tab, waits until the bus reports another focused control than $previous, and sets
# now, role, name and extents from it; fails when nothing or an unnamed control takes the focus.
tab_stop() {
  timeout 20 xdotool key --clearmodifiers Tab || fail "Tab could not be sent"
  moved() { now=$(reader focused) && [ "$now" != "$previous" ]; }
  wait_until 20 moved || fail "Tab $1$2 moved the focus to nothing the bus reports (still \"$previous\")"
  now=$(reader focused)
  IFS=$'\t' read -r role name extents <<<"$now"
  [ -n "$name" ] || fail "Tab $1 reached an unnamed $role at $extents$2"
}

timeout 20 xdotool windowactivate --sync "$settings" || fail "the settings window could not be activated"
focus_walk="$work/focus-walk.txt"
: >"$focus_walk"
previous=""
for step in $(seq 1 60); do
  tab_stop "$step" ""
  shot="$work/focus-$step.png"
  import -window root "$shot" || fail "import could not save the screen"
  ring_shown "$shot" "$extents" >"$work/ring.txt" ||
    { cp "$shot" "$PWD/product-a11y-focus-missing.png"; fail "Tab $step: $role $name shows no focus ring ($(cat "$work/ring.txt"))"; }
  # Reaching the first control again closes the cycle.
  grep -qxF -- "$now" "$focus_walk" && break
  echo "$now" >>"$focus_walk"
  if [ "$role" = "check box" ] || [ "$role" = "toggle button" ]; then
    [ -e "$PWD/product-a11y-focus-switch.png" ] || cp "$shot" "$PWD/product-a11y-focus-switch.png"
  fi
  previous=$now
done
echo "Tab reached $(wc -l <"$focus_walk") controls of the settings window:"
cat "$focus_walk"
"$python" - "$focus_walk" <<'EOF' || fail "Tab does not walk the settings window in reading order: $(cat "$focus_walk")"
import sys
places = []
for line in open(sys.argv[1], encoding="utf-8"):
    role, name, extents = line.rstrip("\n").split("\t")
    x, y, w, h = map(int, extents.split())
    places.append((role, name, x, y, w))
if len(places) < 8:
    sys.exit(f"only {len(places)} controls took the focus")
tabs = [p for p in places if p[0] == "page tab"]
if not tabs:
    sys.exit("no section of the sidebar took the focus")
# The walk is a round: it is read from the topmost section on.
start = places.index(min(tabs, key=lambda p: p[3]))
places = places[start:] + places[:start]
# The sidebar's column (its sections, then what lies under them) comes first, then the pane's; each top to bottom.
sidebar_right = max(p[2] + p[4] for p in tabs)
in_sidebar = [p[2] < sidebar_right for p in places]
if in_sidebar != sorted(in_sidebar, reverse=True):
    sys.exit("the sidebar's controls and the pane's are interleaved")
if not any(in_sidebar) or all(in_sidebar):
    sys.exit("the walk does not reach both the sidebar and the pane")
for (a, a_side), (b, b_side) in zip(zip(places, in_sidebar), zip(places[1:], in_sidebar[1:])):
    if a_side == b_side and b[3] + 4 < a[3]:
        sys.exit(f"{b[1]} (y {b[3]}) comes after {a[1]} (y {a[3]}), which lies below it")
EOF

# tab_to <line>: Tab until the control of that line (as the reader reports it) has the focus.
at() { [ "$(reader focused)" = "$1" ]; }
tab_to() {
  local step current
  for step in $(seq 1 60); do
    current=$(reader focused)
    [ "$current" = "$1" ] && return 0
    timeout 20 xdotool key --clearmodifiers Tab || return 1
    wait_until 20 sh -c "[ \"\$(timeout 60 '$python' '$reader_script' $app_pid focused)\" != \"\$1\" ]" _ "$current" ||
      return 1
  done
  return 1
}

# Shift+Tab walks back: from the second control it returns to the first.
first_line=$(sed -n 1p "$focus_walk")
second_line=$(sed -n 2p "$focus_walk")
tab_to "$second_line" || fail "Tab never came back to $second_line"
timeout 20 xdotool key --clearmodifiers shift+Tab || fail "Shift+Tab could not be sent"
wait_until 20 at "$first_line" || fail "Shift+Tab from \"$second_line\" went to \"$(reader focused)\", not \"$first_line\""

# Space flips the first switch Tab reaches.
switch_line=$(grep -m 1 -P '^(check box|toggle button)\t' "$focus_walk") ||
  fail "Tab reached no switch in the first pane: $(cat "$focus_walk")"
tab_to "$switch_line" || fail "Tab never came back to $switch_line"
switch_name=$(cut -f 2 <<<"$switch_line")
checked() { [[ " $(reader states "$switch_name") " == *" checked "* ]]; }
before=no
checked && before=yes
timeout 20 xdotool key --clearmodifiers space || fail "Space could not be sent"
flipped() { if checked; then [ "$before" = no ]; else [ "$before" = yes ]; fi; }
wait_until 20 flipped || fail "Space left the focused switch $switch_name as it was (checked: $before)"

# --- The vocabulary pane's painted buttons ----------------------------------------------------------------------------
reader act 词汇 && wait_until 30 section_open 词汇 || fail "the sidebar section 词汇 could not be opened"
# click_on <name>: a click in the middle of the showing object so called.
click_on() {
  local x y w h
  read -r x y w h <<<"$(reader extents "$1")" || return 1
  [ -n "$h" ] && timeout 20 xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click 1
}
# The text fields are named by their prompts.
timeout 20 xdotool windowactivate --sync "$settings" && click_on 添加一个已掌握的词 &&
  timeout 20 xdotool type --delay 60 lumenword || fail "the add field could not be typed into"
add_enabled() { [[ " $(reader states 添加) " == *" enabled "* ]]; }
wait_until 20 add_enabled || fail "the add button 添加 is not an enabled control once a word is typed: $(reader states 添加)"
reader act 添加 || fail "the add button 添加 could not be pressed through its action"
# The word went into the list: the field is empty again.
field_emptied() { [ -z "$(reader text 添加一个已掌握的词)" ]; }
wait_until 20 field_emptied || fail "pressing 添加 left \"$(reader text 添加一个已掌握的词)\" in the add field"

# --- The history window, with the session's recording listed -------------------------------------------------------
# Opened by its key (Ctrl+H) from the settings window.
timeout 20 xdotool windowactivate --sync "$settings" && timeout 20 xdotool key --clearmodifiers ctrl+h ||
  fail "Ctrl+H could not be sent"
wait_until 60 window_named 历史记录 || fail "Ctrl+H did not show the history window"
has_row() { [[ "$(reader controls 历史记录)" == *$'\tlist item\t'* ]]; }
wait_until 60 has_row || fail "the history window exposes no recording as a list item: $(reader controls 历史记录)"
no_unnamed 历史记录 "the history window"
shoot history

# Tab walks the history window round: each stop is named, and the chips of the transcript are reached.
history=$(window_named 历史记录)
timeout 20 xdotool windowactivate --sync "$history" || fail "the history window could not be activated"
history_walk="$work/history-walk.txt"
: >"$history_walk"
previous=""
for step in $(seq 1 80); do
  tab_stop "$step" " in the history window"
  grep -qxF -- "$now" "$history_walk" && break
  echo "$now" >>"$history_walk"
  previous=$now
done
echo "Tab reached $(wc -l <"$history_walk") controls of the history window:"
cat "$history_walk"
if [[ "$(reader controls 历史记录)" == *$'\tpush button\t播放这一句'* ]]; then
  grep -q $'^push button\t播放这一句' "$history_walk" || fail "Tab never reached a timestamp chip of the transcript"
fi
cp "$history_walk" "$PWD/product-a11y-history-walk.txt"

# A recording played by the keyboard alone: its row chosen in the list with the arrow keys when none is, then 播放
# reached by Tab and pressed with Space; Orca hears the button turn into 暂停.
play_shown() { [[ "$(reader controls 历史记录)" == *$'\tpush button\t播放\t'* ]]; }
if ! play_shown; then
  tab_until $'list*' "the list of recordings"
  timeout 20 xdotool key --clearmodifiers Down || fail "Down could not be sent"
  wait_until 60 play_shown || fail "choosing a recording with Down showed no 播放 button: $(reader controls 历史记录)"
fi
mark=$(orca_mark)
tab_until $'push button\t播放\t*' "the play button 播放"
wait_until 60 heard "$mark" 播放 || fail "Orca did not say 播放 when the play button took the focus; it said: $(said_since "$mark")"
quote "Tab to 播放 in the history window" "$mark"
mark=$(orca_mark)
timeout 20 xdotool key --clearmodifiers space || fail "Space could not be sent"
playing() { [[ "$(reader focused)" == $'push button\t暂停\t'* ]]; }
wait_until 60 playing || fail "Space on 播放 did not play the recording: the focus is on \"$(reader focused)\""
wait_until 60 heard "$mark" 暂停 || fail "Orca did not hear 播放 turn into 暂停; it said: $(said_since "$mark")"
quote "Space on 播放" "$mark"
shoot history-playing

# The export popover by the keyboard: Space on 导出 opens it inside the history window with the focus in it, its
# formats read as radio buttons and its action as a button; Escape closes it and gives the focus back to 导出.
mark=$(orca_mark)
tab_until $'push button\t导出\t*' "the export button 导出"
timeout 20 xdotool key --clearmodifiers space || fail "Space could not be sent"
popover_shown() { [[ "$(reader controls 历史记录)" == *$'\tradio button\tPDF\t'* ]]; }
wait_until 60 popover_shown ||
  fail "Space on 导出 showed no export formats as radio buttons in the history window: $(reader controls 历史记录)"
[[ "$(reader controls 历史记录)" == *$'\tpush button\t导出\t'*$'\tpush button\t导出\t'* ]] ||
  fail "the export popover's action 导出 is not a push button: $(reader controls 历史记录)"
wait_until 60 heard "$mark" 原文 ||
  fail "Orca did not speak the popover's chosen content (原文) as the focus moved into it; it said: $(said_since "$mark")"
quote "Space on 导出" "$mark"
shoot history-export-popover
mark=$(orca_mark)
timeout 20 xdotool key --clearmodifiers Escape || fail "Escape could not be sent"
popover_gone() { ! popover_shown && [[ "$(reader focused)" == $'push button\t导出\t'* ]]; }
wait_until 60 popover_gone || fail "Escape did not close the export popover and give the focus back to 导出: $(reader focused)"
quote "Escape in the popover" "$mark"

# The delete dialog: it opens with its default button 取消 spoken, and Escape closes it with the recording kept.
mark=$(orca_mark)
tab_until $'push button\t删除*' "the delete button"
timeout 20 xdotool key --clearmodifiers space || fail "Space could not be sent"
wait_until 60 heard "$mark" 取消 ||
  fail "Orca did not speak the delete dialog's default button 取消 as it opened; it said: $(said_since "$mark")"
quote "Space on the delete button" "$mark"
dialog_gone() { [[ "$(reader focused)" == $'push button\t删除'* ]]; }
timeout 20 xdotool key --clearmodifiers Escape || fail "Escape could not be sent"
wait_until 60 dialog_gone || fail "Escape did not close the delete dialog: the focus is on \"$(reader focused)\""
has_row || fail "Escape in the delete dialog deleted the recording"

terminate_program 120
