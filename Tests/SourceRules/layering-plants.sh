# What the layering tests that plant faults share: copying the tree, configuring the copy as the build tree is
# configured, and judging it. Sourced; the caller sets root, build, scanner, qtFiles, testDoubles, tree and scratch,
# and fills the array expected.

# The tree without build output, history or test data, into $tree.
copy_tree() {
  mkdir -p "$tree"
  tar -C "$root" --exclude=./out --exclude=./build --exclude=./.git --exclude=./Tests/Fixtures \
    --exclude=./compile_commands.json -cf - . | tar -C "$tree" -xf -
}

# Configures the copy into $scratch/build with the build tree's options (CACHE NAMES), and any further options given.
configure_copy() {
  local names=$1 options=() name value
  shift
  for name in $names; do
    value=$(sed -n "s/^$name:[A-Z]*=//p" "$build/CMakeCache.txt")
    [ -n "$value" ] && options+=("-D$name=$value")
  done
  if ! cmake -S "$tree" -B "$scratch/build" -G Ninja "${options[@]}" "$@" >"$scratch/configure.log" 2>&1; then
    echo "the planted tree does not configure:"
    cat "$scratch/configure.log"
    exit 1
  fi
}

# Runs layering.pl over the copy; exits 0 when it refuses exactly the lines of expected.
judge() {
  local status=0 failures=0 report line unexpected
  report=$(perl "$(dirname "${BASH_SOURCE[0]}")/layering.pl" --scanner="$scanner" --jobs=2 "$tree" "$scratch/build" \
    "$qtFiles" "$testDoubles") || status=$?
  if [ "$status" -ne 1 ]; then
    echo "layering.pl exited $status over the planted tree, not 1"
    failures=1
  fi
  for line in "${expected[@]}"; do
    if ! grep -qxF -- "$line" <<<"$report"; then
      echo "not refused: $line"
      failures=1
    fi
  done
  unexpected=$(grep -vxF -f <(printf '%s\n' "${expected[@]}") <<<"$report" || true)
  if [ -n "$unexpected" ]; then
    echo "refused beyond the planted:"
    printf '%s\n' "$unexpected"
    failures=1
  fi
  exit "$failures"
}
