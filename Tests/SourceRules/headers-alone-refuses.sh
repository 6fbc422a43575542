#!/usr/bin/env bash
# Shows that headers-alone.pl refuses each kind of header that does not stand alone: it runs the check on a scratch
# tree of a few planted headers, with the build's flags, and expects each bad one named with its first error, and no
# good one. Next to each bad header a good one includes what the bad one lacks, so the library include it misses is
# in a precompiled prefix of the same flags: the check must not be fooled by it.
# Usage: headers-alone-refuses.sh <source root> <compile_commands.json> <clang++> <Qt file pattern> <test double pattern>
set -euo pipefail
root=$1 database=$2 compiler=$3 qtFiles=$4 testDoubles=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree

plant() {
  mkdir -p "$(dirname "$tree/$1")"
  cat >"$tree/$1"
}

plant Core/Plant/Widget.hpp <<'EOF'
#pragma once
#include <string>
#include <vector>

namespace plant {
struct Widget {
    std::vector<std::string> names;
};
}  // namespace plant
EOF
# Uses std::vector, which only the prefix brings.
plant Core/Plant/MissingStandardInclude.hpp <<'EOF'
#pragma once
#include <string>

namespace plant {
struct Names {
    std::vector<std::string> names;
};
}  // namespace plant
EOF
# Uses a project class it does not include.
plant Core/Plant/MissingProjectInclude.hpp <<'EOF'
#pragma once
#include <string>

namespace plant {
struct Holder {
    Widget widget;
};
}  // namespace plant
EOF
plant App/Plant/Views/Popover.hpp <<'EOF'
#pragma once
#include <QWidget>

namespace plant {
class Popover : public QWidget {
public:
    using QWidget::QWidget;
};
}  // namespace plant
EOF
# Reads a QPointer of a class it only declares, in an inline function: builds only where the includer includes the
# class first.
plant App/Plant/Views/WellBound.hpp <<'EOF'
#pragma once
#include <QAbstractButton>
#include <QPointer>

namespace plant {
class Popover;

class WellBound : public QAbstractButton {
public:
    Popover* popover() const { return popover_; }

private:
    QPointer<Popover> popover_;
};
}  // namespace plant
EOF
plant App/Plant/Views/PopoverAndWell.hpp <<'EOF'
#pragma once
#include "App/Plant/Views/Popover.hpp"
#include "App/Plant/Views/WellBound.hpp"
EOF
plant App/Plant/Views/TimedView.hpp <<'EOF'
#pragma once
#include <QTimer>
#include <QWidget>

namespace plant {
class TimedView : public QWidget {
    QTimer timer_;
};
}  // namespace plant
EOF
# Holds a QTimer whole, which <QWidget> only declares.
plant App/Plant/Views/MissingQtInclude.hpp <<'EOF'
#pragma once
#include <QWidget>

namespace plant {
class UntimedView : public QWidget {
    QTimer timer_;
};
}  // namespace plant
EOF

# Names of the C library, the JSON and Unicode libraries, the sound server and Qt, used without an include that
# brings them; beside each a header that does include it.
plant Core/Plant/Sized.hpp <<'EOF'
#pragma once
#include <cstddef>
#include <cstdint>

namespace plant {
struct Sized {
    std::size_t size;
    std::uint8_t byte;
};
}  // namespace plant
EOF
plant Core/Plant/SizedWithoutInclude.hpp <<'EOF'
#pragma once

namespace plant {
struct UnsizedSize {
    size_t size;
    uint8_t byte;
};
}  // namespace plant
EOF
plant Core/Plant/Copies.hpp <<'EOF'
#pragma once
#include <cstring>

namespace plant {
inline void copy(void* to, const void* from, unsigned long count) { std::memcpy(to, from, count); }
}  // namespace plant
EOF
plant Core/Plant/CopiesWithoutInclude.hpp <<'EOF'
#pragma once

namespace plant {
inline void copyBare(void* to, const void* from, unsigned long count) { memcpy(to, from, count); }
}  // namespace plant
EOF
plant Core/Plant/Json.hpp <<'EOF'
#pragma once
#include <string>
#include <nlohmann/json.hpp>

namespace plant {
struct Json {
    nlohmann::json value;
};
}  // namespace plant
EOF
# Includes <string> as Json.hpp does, and shares a precompiled prefix of it with MissingStandardInclude.hpp.
plant Core/Plant/JsonWithoutInclude.hpp <<'EOF'
#pragma once
#include <string>

namespace plant {
struct JsonBare {
    nlohmann::json value;
};
}  // namespace plant
EOF
plant Core/Plant/Unicode.hpp <<'EOF'
#pragma once
#include <unicode/unistr.h>

namespace plant {
struct Unicode {
    icu::UnicodeString text;
};
}  // namespace plant
EOF
plant Core/Plant/UnicodeWithoutInclude.hpp <<'EOF'
#pragma once

namespace plant {
struct UnicodeBare {
    icu::UnicodeString text;
};
}  // namespace plant
EOF
plant Platform/Plant/Pulse.hpp <<'EOF'
#pragma once
#include <pulse/sample.h>

namespace plant {
struct Pulse {
    pa_sample_spec format;
};
}  // namespace plant
EOF
plant Platform/Plant/PulseWithoutInclude.hpp <<'EOF'
#pragma once

namespace plant {
struct PulseBare {
    pa_sample_spec format;
};
}  // namespace plant
EOF
plant App/Plant/Views/QtNumbers.hpp <<'EOF'
#pragma once
#include <QtGlobal>

namespace plant {
struct QtNumbers {
    qint64 count;
    qreal scale;
};
}  // namespace plant
EOF
plant App/Plant/Views/QtNumbersWithoutInclude.hpp <<'EOF'
#pragma once

namespace plant {
struct QtNumbersBare {
    qint64 count;
    qreal scale;
};
}  // namespace plant
EOF
# Use std::map before their own include of it, itself or through a project header included after the use. The three
# headers read only <map>, so a precompiled prefix of it serves them all; it must not bring <map> before the use.
plant Core/Plant/Table.hpp <<'EOF'
#pragma once
#include <map>

namespace plant {
using Table = std::map<int, int>;
}  // namespace plant
EOF
plant Core/Plant/UsesBeforeItsInclude.hpp <<'EOF'
#pragma once

namespace plant {
inline int size(const std::map<int, int>& table) { return static_cast<int>(table.size()); }
}  // namespace plant
#include <map>
EOF
plant Core/Plant/UsesBeforeProjectInclude.hpp <<'EOF'
#pragma once

namespace plant {
inline bool empty(const std::map<int, int>& table) { return table.empty(); }
}  // namespace plant
#include "Core/Plant/Table.hpp"
EOF
# Stands alone: <tuple> declares the std::get it uses.
plant Core/Plant/TupleFirst.hpp <<'EOF'
#pragma once
#include <tuple>

namespace plant {
inline int first(const std::tuple<int, int>& pair) { return std::get<0>(pair); }
}  // namespace plant
EOF

# A run killed on a time-out left its scratch folder in the cache: the next run removes it.
cache=$scratch/cache
true & dead=$!
wait "$dead"
mkdir -p "$cache/scratch.$dead.left/objects"
check() {
  perl "$(dirname "$0")/headers-alone.pl" --compiler="$compiler" --built-from="$root" --jobs=2 --cache="$cache" "$tree" \
    "$database" "$qtFiles" "$testDoubles"
}
status=0
check >"$scratch/out" 2>&1 || status=$?

failures=0
if [ "$status" -ne 1 ]; then
  echo "the check ended with status $status, not 1"
  failures=1
fi
expect() {
  if ! grep -qE "$1" "$scratch/out"; then
    echo "not reported: $1"
    failures=1
  fi
}
expect "^Core/Plant/MissingStandardInclude\.hpp: does not compile on its own: .*/Core/Plant/MissingStandardInclude\.hpp:6:10: error: no (template|member) named 'vector' in namespace 'std'"
expect "^Core/Plant/MissingProjectInclude\.hpp: does not compile on its own: .*/Core/Plant/MissingProjectInclude\.hpp:6:5: error: unknown type name 'Widget'"
expect "^App/Plant/Views/WellBound\.hpp: does not compile on its own: .*error: .*Popover"
expect "^App/Plant/Views/MissingQtInclude\.hpp: does not compile on its own: .*MissingQtInclude\.hpp:6:.*error: .*QTimer"
expect "^Core/Plant/SizedWithoutInclude\.hpp: does not compile on its own: .*SizedWithoutInclude\.hpp:5:5: error: unknown type name 'size_t'"
expect "^Core/Plant/CopiesWithoutInclude\.hpp: does not compile on its own: .*CopiesWithoutInclude\.hpp:4:.*error: .*'memcpy'"
expect "^Core/Plant/JsonWithoutInclude\.hpp: does not compile on its own: .*JsonWithoutInclude\.hpp:6:5: error: .*'nlohmann'"
expect "^Core/Plant/UnicodeWithoutInclude\.hpp: does not compile on its own: .*UnicodeWithoutInclude\.hpp:5:5: error: .*'icu'"
expect "^Platform/Plant/PulseWithoutInclude\.hpp: does not compile on its own: .*PulseWithoutInclude\.hpp:5:5: error: unknown type name 'pa_sample_spec'"
expect "^App/Plant/Views/QtNumbersWithoutInclude\.hpp: does not compile on its own: .*QtNumbersWithoutInclude\.hpp:5:5: error: unknown type name 'qint64'"
expect "^Core/Plant/UsesBeforeItsInclude\.hpp: does not compile on its own: .*UsesBeforeItsInclude\.hpp:4:.*error: no (template|member) named 'map' in namespace 'std'"
expect "^Core/Plant/UsesBeforeProjectInclude\.hpp: does not compile on its own: .*UsesBeforeProjectInclude\.hpp:4:.*error: no (template|member) named 'map' in namespace 'std'"
expect "^12 of 24 headers do not compile on their own \(24 parsed, [1-9][0-9]* precompiled prefix(es)?\)$"
named=$(grep -oE '^[A-Za-z]+/[^: ]+\.hpp: does not' "$scratch/out" | cut -d: -f1 | sort -u | tr '\n' ' ')
wanted="App/Plant/Views/MissingQtInclude.hpp App/Plant/Views/QtNumbersWithoutInclude.hpp App/Plant/Views/WellBound.hpp \
Core/Plant/CopiesWithoutInclude.hpp Core/Plant/JsonWithoutInclude.hpp Core/Plant/MissingProjectInclude.hpp \
Core/Plant/MissingStandardInclude.hpp Core/Plant/SizedWithoutInclude.hpp Core/Plant/UnicodeWithoutInclude.hpp \
Core/Plant/UsesBeforeItsInclude.hpp Core/Plant/UsesBeforeProjectInclude.hpp Platform/Plant/PulseWithoutInclude.hpp "
if [ "$named" != "$wanted" ]; then
  echo "headers named: $named"
  failures=1
fi
leftovers() { find "$cache" -maxdepth 1 -name 'scratch.*' | tr '\n' ' '; }
if [ -n "$(leftovers)" ]; then
  echo "scratch folders left in the cache after a run: $(leftovers)"
  failures=1
fi
if [ "$failures" -ne 0 ]; then
  echo "--- the check said:"
  cat "$scratch/out"
  exit 1
fi

# A second run resumes from the stamps: only the headers that failed are parsed again.
check >"$scratch/again" 2>&1 || true
grep -q "^12 of 24 headers do not compile on their own (12 parsed" "$scratch/again" || {
  echo "the second run did not resume from the stamps:"; cat "$scratch/again"; exit 1; }
# Stopped while it parses, a run ends its compilers and leaves no scratch folder.
# (exec: the signal goes to the check itself, not to a subshell waiting for it)
(exec perl "$(dirname "$0")/headers-alone.pl" --compiler="$compiler" --built-from="$root" --jobs=2 --cache="$cache" \
  "$tree" "$database" "$qtFiles" "$testDoubles") >"$scratch/stopped" 2>&1 &
run=$!
for _ in $(seq 600); do [ -n "$(leftovers)" ] && break; kill -0 "$run" 2>/dev/null || break; sleep 0.1; done
[ -n "$(leftovers)" ] || { echo "the third run made no scratch folder"; cat "$scratch/stopped"; exit 1; }
kill -TERM "$run"
wait "$run" || true
if [ -n "$(leftovers)" ]; then
  echo "a run stopped by SIGTERM left $(leftovers)"
  exit 1
fi
echo "each planted header that does not stand alone was refused, and only those"
