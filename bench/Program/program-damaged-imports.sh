#!/usr/bin/env bash
# What the program tells a person who imports a damaged file, read from the built program on the private desktop of
# Tests/Product/desktop.bash, as a screen reader reads it (a session bus carrying at-spi2-core's accessibility bus,
# Tests/Product/accessibility-reader.py). After one session (so the history lists a recording and shows its import
# button), four files go through the history window's import button and file panel:
#   wav-odd   a 31:49 WAV (the librivox clips of pocketsphinx-testdata, looped) cut short at an odd byte at 12:49
#   wav-even  the same cut at the even byte before: 19 minutes missing, the header still states 31:49
#   mp3-hole  a 30:00 MP3 with 75 s of random bytes written over its middle at 16:00
#   full-disk the 30:00 MP3 whole, imported while the disk holding the program's data has about 1 MB left: the data
#             folder is a small tmpfs mounted for the run (root only; skipped with a message where mount is refused)
# For each it prints the box the program shows (its title, then its text), or that none showed, and the rows the
# history lists once the box is closed; each box and the history window are grabbed into the output folder
# (<name>-box.png, <name>-history.png).
# Not run by CI:
#   bench/Program/program-damaged-imports.sh <build tree> [output folder, default ./damaged-imports]
repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd) || exit 2
out=$(mkdir -p "${2:-damaged-imports}" && cd "${2:-damaged-imports}" && pwd) || exit 2
source "$repository/bench/Program/program-desktop.bash"
reader="$repository/Tests/Product/accessibility-reader.py"
# The Debian python, whose modules python3-pyatspi extends.
python=/usr/bin/python3
require_tools ffmpeg dbus-daemon fallocate
require_clips
[ -x /usr/libexec/at-spi-bus-launcher ] || fail "at-spi2-core is not installed"
"$python" -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed"

# --- The files -----------------------------------------------------------------------------------------------------
joined="$work/joined.wav"
inputs=()
for clip in "${clips[@]}"; do inputs+=(-i "$clip"); done
ffmpeg -v error "${inputs[@]}" -filter_complex "concat=n=${#clips[@]}:v=0:a=1" "$joined" ||
  fail "ffmpeg could not join the clips"
long_wav="$work/long.wav"
ffmpeg -v error -stream_loop -1 -i "$joined" -t 1909 -ar 16000 -ac 1 -c:a pcm_s16le -bitexact -map_metadata -1 \
  "$long_wav" || fail "ffmpeg could not make the long WAV"
# Where the samples start: the byte after the "data" chunk's header.
data_offset=$("$python" -c '
import struct, sys
blob = open(sys.argv[1], "rb").read(4096)
at = 12
while blob[at:at + 4] != b"data":
    at += 8 + struct.unpack("<I", blob[at + 4:at + 8])[0]
print(at + 8)' "$long_wav") || fail "the long WAV has no data chunk"
even_cut=$((data_offset + 769 * 16000 * 2))
mkdir -p "$work/files"
head -c "$even_cut" "$long_wav" >"$work/files/cut-even.wav"
head -c "$((even_cut + 1))" "$long_wav" >"$work/files/cut-odd.wav"
rm -f "$long_wav"

whole_mp3="$work/files/whole.mp3"
ffmpeg -v error -stream_loop -1 -i "$joined" -t 1800 -ar 44100 -ac 1 -c:a libmp3lame -b:a 64k "$whole_mp3" ||
  fail "ffmpeg could not make the MP3"
holed_mp3="$work/files/hole.mp3"
cp "$whole_mp3" "$holed_mp3"
# 64 kbit/s is 8000 bytes a second: 75 s of random bytes from 16:00 on (the tag before the audio is a few bytes).
dd if=/dev/urandom of="$holed_mp3" bs=8000 seek=960 count=75 conv=notrunc status=none || fail "dd could not damage the MP3"

# --- The desktop, the bus, the data folder on a small disk ---------------------------------------------------------
prepare_desktop_in_spanish '"audioInactivityAutoStopMinutes": 0'
mounted=""
finish() {
  stop_bus
  if [ -n "$app_pid" ]; then
    kill_tree "$app_pid"
    wait_until 30 program_ended
    wait "$app_pid" 2>/dev/null
    app_pid=""
  fi
  if [ -n "$mounted" ]; then
    # The killed program's files close a moment after it ends: a lazy unmount leaves nothing mounted either way.
    wait_until 10 umount "$mounted" || umount --lazy "$mounted" || echo "could not unmount $mounted" >&2
  fi
  stop_desktop
}
trap finish EXIT
if mount_error=$(mount -t tmpfs -o size=256m lumenvale-damaged-imports "$XDG_DATA_HOME" 2>&1); then
  mounted=$XDG_DATA_HOME
else
  echo "the full-disk import is skipped: a small filesystem could not be mounted over the data folder ($mount_error)"
fi

start_accessibility_bus
start_built_program
read_tree() { "$python" "$reader" "$app_pid" "$@"; }
wait_until 120 read_tree controls "实时字幕" || fail "the program did not show on the accessibility bus"

# One session, a clip played into it: the history lists it and shows its import button.
wait_until 120 start_session || fail "Space in the subtitle window did not start a session"
paplay --device="$pulse_sink" "${clips[0]}" || fail "paplay could not play the clip"
wait_until 120 stop_session || fail "the listening pill of the subtitle window did not stop the session"
open_history

# --- The imports ---------------------------------------------------------------------------------------------------
data="$XDG_DATA_HOME/Lumenvale"
# The program's mapped windows before an import; the box is a titled one that was not among them.
windows_before=""
mapped_windows() { xdotool search --onlyvisible --pid "$app_pid" . 2>/dev/null | sort; }
# Prints the box's window id and title.
box_window() {
  local id name
  for id in $(comm -13 <(echo "$windows_before") <(mapped_windows)); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    [ -n "$name" ] && [ "$name" != "导入音频" ] || continue
    printf '%s\t%s\n' "$id" "$name"
    return 0
  done
  return 1
}
history_rows() { read_tree controls "历史记录" | awk -F '\t' '$2 == "list item" { print "  " $3 }'; }
# The rows the history lists: an import is listed once its entry is made.
imports_created() { history_rows | wc -l; }
# A box shows, or the import ends without one (its entry made).
box_or_created() { box_window || [ "$(imports_created)" -gt "$1" ]; }
xwininfo_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
box_has_text() { read_tree labels "$1" | grep -q .; }
recording_files() { find "$data/Recordings" -type f 2>/dev/null | wc -l; }

trial() {
  local name=$1 file=$2 created box id title
  created=$(imports_created)
  windows_before=$(mapped_windows)
  echo "== $name: $(basename "$file"), $(stat -c %s "$file") bytes"
  import_file_through_panel "$file"
  wait_until 300 box_or_created "$created" || fail "$name: neither a box nor an imported entry within 300 s"
  if box=$(box_window); then
    id=${box%%$'\t'*}
    title=${box#*$'\t'}
    echo "box title: $title"
    wait_until 10 xwininfo_viewable "$id"
    import -window "$id" "$out/$name-box.png" 2>/dev/null || echo "(the box could not be grabbed)"
    # The box's text is on the bus once it has laid itself out.
    wait_until 30 box_has_text "$title" ||
      fail "$name: the box $title shows no text to a screen reader (grabbed: $out/$name-box.png)"
    echo "box text:"
    read_tree labels "$title" | sed 's/^/  /'
    timeout 20 xdotool windowactivate --sync "$id" && timeout 20 xdotool key --clearmodifiers Return ||
      fail "$name: the box could not be closed with Return"
    wait_until 30 eval '! box_window' || fail "$name: the box stayed open"
    # An incomplete file is listed once its box is closed; a refused one never is.
    wait_until 20 eval '[ "$(imports_created)" -gt "$created" ]' || true
  else
    echo "box: none"
  fi
  if [ "$(imports_created)" -gt "$created" ]; then
    echo "imported: yes"
  else
    echo "imported: no"
  fi
  # The list shows what the index holds a moment after the entry is made: wait for its rows to settle.
  local rows previous=""
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    rows=$(history_rows)
    [ -n "$rows" ] && [ "$rows" = "$previous" ] && break
    previous=$rows
    sleep 0.5
  done
  echo "history lists:"
  echo "$rows"
  import -window "$history" "$out/$name-history.png" 2>/dev/null || echo "(the history window could not be grabbed)"
}

trial wav-odd "$work/files/cut-odd.wav"
trial wav-even "$work/files/cut-even.wav"
trial mp3-hole "$holed_mp3"
if [ -n "$mounted" ]; then
  # About 1 MB left on the program's disk, taken by a file beside its data folder.
  free_bytes=$(df --output=avail -B1 "$mounted" | tail -n 1)
  fallocate -l "$((free_bytes - 1024 * 1024))" "$mounted/filler" || fail "the small disk could not be filled"
  echo "(the data folder's disk: $(df -h --output=avail "$mounted" | tail -n 1 | tr -d ' ') left)"
  files_before=$(recording_files)
  trial full-disk "$whole_mp3"
  rm -f "$mounted/filler"
  echo "files the import left in the recordings folder: $(($(recording_files) - files_before))"
fi
echo "grabs: $out"
