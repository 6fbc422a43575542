#!/usr/bin/env bash
# The program builds and runs with scripts/run's packages alone: every system file its build read (headers, the
# libraries it links, the compilers and generators) belongs to a package that installing scripts/debian-packages.txt
# and packaging/debian/runtime-depends.txt brings, directly or through their dependencies. A package that only
# scripts/test-packages.txt brings fails here, with the file that needs it.
# Usage: program-packages.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build=$2
fail() { echo "program-packages: $*" >&2; exit 1; }

lists=("$source_dir/scripts/debian-packages.txt" "$source_dir/packaging/debian/runtime-depends.txt")
wanted=()
for list in "${lists[@]}"; do
  while IFS= read -r line; do
    line=${line%%#*}; line=$(echo "$line" | tr -d '[:space:]')
    [ -n "$line" ] && wanted+=("${line%%|*}")
  done < "$list"
done

# What installing the lists brings: the lists and everything they depend on (recommends are not installed).
declare -A brought=()
while read -r name; do brought[$name]=1; done < <(
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces --no-enhances \
    "${wanted[@]}" 2>/dev/null | awk '/^[^ <]/ { print $1 } /^ +(Pre)?Depends: [^<]/ { print $2 }' | sed 's/:.*//' | sort -u)
[ ${#brought[@]} -gt ${#wanted[@]} ] || fail "apt-cache found no dependencies of the program's lists"

# Files the program's own targets read: ninja's record of each unit's headers, the linked libraries, the tools.
targets='LumenvaleCore|LumenvalePlatform|LumenvaleApp|LumenvaleQt|lumenvale|MakeCoreWordList|RenderAppIcon'
mapfile -t headers < <(ninja -C "$build" -t deps 2>/dev/null | awk -v t="^CMakeFiles/($targets)\\\\.dir/" '
  /^[^ ]/ { keep = ($1 ~ t) } keep && /^    \// { print $1 }' | grep -v -e "^$source_dir/" -e "^$build/" | sort -u)
[ ${#headers[@]} -gt 100 ] || fail "ninja recorded no system headers for the program's units in $build (build it first)"
mapfile -t libraries < <(ldd "$build/bin/lumenvale" | awk '/=> \// { print $3 }' | xargs -r readlink -f | sort -u)
tools=()
for tool in cmake ninja g++ gcc ld.lld pkg-config; do tools+=("$(readlink -f "$(command -v "$tool")")"); done
# Qt's generators, as the build runs them.
for tool in moc rcc; do
  path=$(grep -o -m1 "/[^ ;\"]*/libexec/$tool\b" "$build/build.ninja" "$build"/*_autogen/AutogenInfo.json \
    "$build"/CMakeFiles/*_autogen.dir/AutogenInfo.json 2>/dev/null | head -1 | sed 's/^[^:]*://' || true)
  [ -n "$path" ] || fail "found no $tool in the build's commands"
  tools+=("$(readlink -f "$path")")
done

missing=0
# Who owns each file, from dpkg's own file lists read once (dpkg -S reads them all again for every call). Debian 12
# records some libraries by their /lib name while the loader resolves them under /usr/lib: both names are asked.
owners() {
  local path
  for path in "$@"; do echo "$path"; case $path in /usr/lib/*|/usr/bin/*|/usr/sbin/*) echo "${path#/usr}" ;; esac; done |
    awk 'NR == FNR { wanted[$0] = 1; next }
         ($0 in wanted) { name = FILENAME; sub(/.*\//, "", name); sub(/\.list$/, "", name); sub(/:.*/, "", name)
                          print name " " $0; owned[$0] = 1 }' - /var/lib/dpkg/info/*.list
}
declare -A seen=()
while read -r owner path; do
  [ -n "${brought[$owner]:-}" ] && continue
  [ -n "${seen[$owner]:-}" ] && continue
  seen[$owner]=1
  echo "program-packages: $path belongs to $owner, which scripts/debian-packages.txt does not bring" >&2
  missing=1
done < <(owners "${headers[@]}" "${libraries[@]}" "${tools[@]}")
[ $missing -eq 0 ] || fail "add each package named above to scripts/debian-packages.txt"
echo "program-packages: ${#headers[@]} headers, ${#libraries[@]} libraries and ${#tools[@]} tools, all from the program's packages"
