#!/usr/bin/env bash
# Shows that headers-alone.pl refuses each kind of header that does not stand alone: it runs the check on a scratch
# tree of a few planted headers, with the build's flags, and expects each bad one named with its first error, and no
# good one. Next to each bad header a good one includes what the bad one lacks, so the library include it misses is
# in the precompiled prefix: the check must not be fooled by it.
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

status=0
perl "$(dirname "$0")/headers-alone.pl" --compiler="$compiler" --built-from="$root" --jobs=2 "$tree" "$database" \
  "$qtFiles" "$testDoubles" >"$scratch/out" 2>&1 || status=$?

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
expect "^Core/Plant/MissingStandardInclude\.hpp: does not name its own includes: uses std::vector but includes none of <vector>$"
expect "^Core/Plant/MissingProjectInclude\.hpp: does not compile on its own: .*/Core/Plant/MissingProjectInclude\.hpp:6:5: error: unknown type name 'Widget'"
expect "^App/Plant/Views/WellBound\.hpp: does not compile on its own: .*error: .*Popover"
expect "^App/Plant/Views/MissingQtInclude\.hpp: does not name its own includes: uses QTimer but does not include <QTimer> \(needed whole"
expect "^4 of 8 headers do not compile on their own$"
named=$(grep -oE '^[A-Za-z]+/[^: ]+\.hpp: does not' "$scratch/out" | cut -d: -f1 | sort -u | tr '\n' ' ')
if [ "$named" != "App/Plant/Views/MissingQtInclude.hpp App/Plant/Views/WellBound.hpp Core/Plant/MissingProjectInclude.hpp Core/Plant/MissingStandardInclude.hpp " ]; then
  echo "headers named: $named"
  failures=1
fi
if [ "$failures" -ne 0 ]; then
  echo "--- the check said:"
  cat "$scratch/out"
  exit 1
fi
echo "each planted header that does not stand alone was refused, and only those"
