#!/usr/bin/env bash
# `cmake --install` of the build tree into a scratch prefix, and again with DESTDIR: exactly the program, its desktop
# entry, its AppStream metadata and its icons (scalable and every PNG size) land under the prefix; the entry and the
# metadata pass desktop-file-validate and appstreamcli without a message. Then the program is started as the entry's
# Exec line says, from a folder of its own with the source and build trees out of its reach, on a private desktop
# where earlier builds left login entries pointing at a folder that is gone: its subtitle window "实时字幕" is mapped
# with the window class the entry names, the login entry is rewritten to start the installed program under the same
# application id and icon, and the screen is saved as product-desktop-install.png in the working folder.
# Usage: desktop-install.sh <source tree> <build tree>
repository=$1
build=$2
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

require_tools cmake desktop-file-validate appstreamcli python3
app_id=$(sed -n 's/^LUMENVALE_BUNDLE_IDENTIFIER:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$app_id" ] || fail "the build tree names no application id"
sizes=(16 22 24 32 48 64 128 256 512)

# The files an install into prefix P must hold, relative to P, sorted.
expected_files() {
  {
    echo bin/lumenvale
    echo "share/applications/$app_id.desktop"
    echo "share/metainfo/$app_id.metainfo.xml"
    echo "share/icons/hicolor/scalable/apps/$app_id.svg"
    for size in "${sizes[@]}"; do echo "share/icons/hicolor/${size}x${size}/apps/$app_id.png"; done
  } | sort
}

# A key of the [Desktop Entry] group of a desktop entry file.
entry_key() {
  awk -v key="$2" '/^\[/ { main = ($0 == "[Desktop Entry]") } main && index($0, key "=") == 1 {
    print substr($0, length(key) + 2); exit }' "$1"
}

# The width and height a PNG file's header states.
png_size() {
  python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read(24)
assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", "not a PNG file"
print("%dx%d" % struct.unpack(">II", data[16:24]))' "$1"
}

# Checks an install rooted at $1 whose prefix, as the installed files name it, is $2.
check_install() {
  local root=$1 prefix=$2
  local installed
  installed=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
  [ "$installed" = "$(expected_files)" ] ||
    fail "the install under $root holds other files than expected: $(diff <(expected_files) <(echo "$installed"))"
  [ -x "$root/bin/lumenvale" ] || fail "bin/lumenvale is not executable"

  local entry="$root/share/applications/$app_id.desktop"
  local said
  said=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate refused the entry: $said"
  [ -z "$said" ] || fail "desktop-file-validate had something to say about the entry: $said"
  [ "$(entry_key "$entry" Exec)" = "$prefix/bin/lumenvale" ] ||
    fail "the entry's Exec is '$(entry_key "$entry" Exec)', not the installed program $prefix/bin/lumenvale"
  [ "$(entry_key "$entry" Icon)" = "$app_id" ] || fail "the entry's icon is '$(entry_key "$entry" Icon)'"
  entry_key "$entry" 'Name[zh_CN]' | grep -q . || fail "the entry has no Chinese name"
  entry_key "$entry" 'Comment[zh_CN]' | grep -q . || fail "the entry has no Chinese comment"

  local metainfo="$root/share/metainfo/$app_id.metainfo.xml"
  said=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli refused the metadata: $said"
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch the entry $app_id.desktop"

  local size
  for size in "${sizes[@]}"; do
    [ "$(png_size "$root/share/icons/hicolor/${size}x${size}/apps/$app_id.png")" = "${size}x${size}" ] ||
      fail "the ${size}x${size} icon is not ${size} pixels square"
  done
}

# scripts/run builds the program alone: building it must also draw the icons the install copies.
ninja -C "$build" -t inputs lumenvale 2>/dev/null | grep -qx LumenvaleIcons ||
  fail "building the program alone leaves out the icons that cmake --install needs"

# DESTDIR: the files land under it, and name the prefix they will have once in place.
DESTDIR="$work/staging" cmake --install "$build" --prefix /usr/local/lumenvale-test >"$work/install.log" 2>&1 ||
  fail "cmake --install with DESTDIR failed: $(cat "$work/install.log")"
check_install "$work/staging/usr/local/lumenvale-test" /usr/local/lumenvale-test

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"
check_install "$prefix" "$prefix"
entry="$prefix/share/applications/$app_id.desktop"
program=$(entry_key "$entry" Exec)

make_home
# Login entries an earlier build wrote, under the former name and under this one, starting a clone that has moved.
gone="$work/moved-clone/build/bin/lumenvale"
mkdir -p "$XDG_CONFIG_HOME/autostart"
printf '[Desktop Entry]\nType=Application\nName=Lumen Vale\nExec="%s"\nTerminal=false\n' "$gone" \
  >"$XDG_CONFIG_HOME/autostart/lumenvale.desktop"
printf '[Desktop Entry]\nType=Application\nName=Lumenvale\nExec="%s"\nTerminal=false\n' "$gone" \
  >"$XDG_CONFIG_HOME/autostart/$app_id.desktop"
start_screen
start_sound_server

# Out of reach: a mount namespace lays empty folders over both trees (root may; otherwise they stay visible and only
# the working folder is elsewhere).
mkdir -p "$work/elsewhere"
hide=()
if unshare --mount true 2>/dev/null; then
  hide=(unshare --mount -- sh -c 'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec "$@"' hide
    "$build" "$repository")
else
  echo "note: no mount namespace here; the source and build trees stay visible to the program" >&2
fi
(cd "$work/elsewhere" &&
  ASAN_OPTIONS=${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}strict_string_checks=0 exec "${hide[@]}" "$program") \
  >"$app_log" 2>&1 &
app_pid=$!

wait_until 240 subtitle_window || fail "the installed program's subtitle window 实时字幕 was not mapped"
window=$(subtitle_window)
wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= "[^"]*", "\([^"]*\)"$/\1/p')
[ "$wm_class" = "$(entry_key "$entry" StartupWMClass)" ] ||
  fail "the window's class is '$wm_class', the entry's StartupWMClass '$(entry_key "$entry" StartupWMClass)'"

login_entry="$XDG_CONFIG_HOME/autostart/$app_id.desktop"
starts_installed() { [ "$(entry_key "$login_entry" Exec)" = "\"$program\"" ]; }
wait_until 60 starts_installed ||
  fail "the login entry was not rewritten to start $program: $(cat "$login_entry")"
said=$(desktop-file-validate "$login_entry" 2>&1) || fail "desktop-file-validate refused the login entry: $said"
[ -z "$said" ] || fail "desktop-file-validate had something to say about the login entry: $said"
[ "$(entry_key "$login_entry" Icon)" = "$app_id" ] || fail "the login entry's icon is not $app_id"
# Once the program is removed, a login skips the entry instead of starting what is gone.
[ "$(entry_key "$login_entry" TryExec)" = "$program" ] ||
  fail "the login entry's TryExec is '$(entry_key "$login_entry" TryExec)', not $program"
[ ! -e "$XDG_CONFIG_HOME/autostart/lumenvale.desktop" ] || fail "the former login entry still starts the moved clone"

wait_until 60 sh -c "[ \"\$(import -window $window -format '%k' info:)\" -gt 8 ]" ||
  fail "the subtitle window shows no content"
screenshot="$PWD/product-desktop-install.png"
import -window root "$screenshot" || fail "import could not save the screen"
terminate_program 120
[ "$app_status" -eq 0 ] || fail "SIGTERM ended the installed program with status $app_status"
echo "ok: installed into $prefix, entry and metadata valid, window $window of class $wm_class mapped, login entry" \
  "starts $program, screen saved to $screenshot"
