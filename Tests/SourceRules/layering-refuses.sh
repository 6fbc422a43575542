#!/usr/bin/env bash
# Shows that every rule of layering.pl still bites: plants one offending include per rule in a scratch copy of the
# tree and expects each to be reported with its file, line and rule, and nothing else.
# Usage: layering-refuses.sh <source root> <Qt file pattern> <test double pattern>
set -euo pipefail
root=$1 qtFiles=$2 testDoubles=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tar -C "$root" --exclude=Tests/Fixtures -cf - Core Platform App Tests bench docs | tar -C "$scratch" -xf -

failures=0
expected=()
# plant FILE INCLUDE RULE: appends the include to FILE and expects "FILE:LINE: includes HEADER: …RULE…".
plant() {
  local file=$1 include=$2 rule=$3
  mkdir -p "$(dirname "$scratch/$file")"
  touch "$scratch/$file"
  printf '%s\n' "$include" >>"$scratch/$file"
  local line
  line=$(wc -l <"$scratch/$file")
  local header=${include#*[\"<]}
  header=${header%[\">]*}
  expected+=("$file:$line: includes $header: $rule")
}
# plant_file FILE INCLUDE RULE: creates FILE with the include and expects "FILE: …RULE…" for the file's place.
plant_file() {
  local file=$1 include=$2 rule=$3
  mkdir -p "$(dirname "$scratch/$file")"
  printf '%s\n' "$include" >"$scratch/$file"
  expected+=("$file: $rule")
}
first() { (cd "$scratch" && find "$1" -name "$2" | LC_ALL=C sort | head -n 1); }

fake=$(first Platform 'Fake[A-Z]*.hpp')
plant "$(first Core '*.hpp')" '#include "App/Session/LiveTranscriptStore.hpp"' \
  'Core includes nothing of Platform, App or Tests'
plant "$(first Platform/Audio '*.cpp')" '#include "App/Preferences/AppSettings.hpp"' \
  'Platform includes nothing of App or Tests'
plant App/Recordings/RecordingCatalog.cpp '#include "App/Session/LiveTranscriptStore.hpp"' \
  'App/Recordings (floor 3) includes only lower floors, not App/Session (floor 8)'
plant App/History/HistoryView.cpp '#include "App/Settings/AboutProductInfo.hpp"' \
  'App/History (floor 12) and App/Settings share a floor and never include each other'
plant App/Desktop/WorkspaceOpener.hpp '#include "App/Launch/QtStartupWiring.hpp"' \
  'App/Desktop (floor 1) includes only lower floors, not App/Launch (floor 13)'
plant App/Desktop/Pasteboard.hpp '#include <App/Launch/QtStartupWiring.hpp>' \
  'App/Desktop (floor 1) includes only lower floors, not App/Launch (floor 13)'
plant App/Desktop/FilePanel.hpp '#include "../Launch/QtStartupWiring.hpp"' \
  'App/Desktop (floor 1) includes only lower floors, not App/Launch (floor 13)'
plant "$(first Core/Runtime '*.cpp')" '#include <Platform/Audio/AudioOutput.hpp>' \
  'Core includes nothing of Platform, App or Tests'
plant Core/Log/LumenvaleLog.cpp '#include "../Caption/CaptionSegment.hpp"' \
  'Core/Log (floor 4) includes only lower floors, not Core/Caption (floor 6)'
plant Core/Replay/CaptionReplay.cpp '#include <Core/Translation/TranslationSupport.hpp>' \
  'Core/Replay (floor 7) and Core/Translation share a floor and never include each other'
plant_file App/Unlisted/Thing.cpp '#include "Core/Runtime/Json.hpp"' \
  "App/Unlisted is not in the table of App's floors (docs/CONTRIBUTING.md)"
plant_file Core/Unlisted/Thing.hpp '#include <Core/Runtime/Json.hpp>' \
  "Core/Unlisted is not in the table of Core's floors (docs/CONTRIBUTING.md)"
plant App/Speech/SpeechAnalyzerTranscriber.cpp "#include \"$fake\"" 'product code includes no test double'
plant App/Session/LiveTranscriptStore.cpp '#include "Tests/Support/TemporaryFolder.hpp"' \
  'product code includes nothing of Tests'
plant App/Session/LiveTranscriptStore.hpp '#include <QWidget>' \
  "Qt belongs in the Qt library's files (named Qt*, or in a Views folder)"
plant App/Session/LiveTranscriptStoreDisplay.cpp '#include "App/Desktop/QtMainExecutor.hpp"' \
  'the Qt-free App library includes nothing of the Qt library'

status=0
report=$(perl "$(dirname "${BASH_SOURCE[0]}")/layering.pl" "$scratch" "$qtFiles" "$testDoubles") || status=$?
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
reported=$(grep -c . <<<"$report" || true)
if [ "$reported" -ne "${#expected[@]}" ]; then
  echo "expected ${#expected[@]} refusals, layering.pl printed $reported:"
  printf '%s\n' "$report"
  failures=1
fi
exit "$failures"
