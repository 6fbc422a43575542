#!/usr/bin/env bash
# Shows that layering.pl judges what the compiler really reads and what the build really links: plants, in a scratch
# copy of the tree, each way an include or a link can break a floor (however it is written), configures that copy as
# the build tree is configured, and expects each refused with its file, line and rule, and nothing else.
# Usage: layering-refuses.sh <source root> <build tree> <clang-scan-deps> <Qt file pattern> <test double pattern>
set -euo pipefail
root=$1 build=$2 scanner=$3 qtFiles=$4 testDoubles=$5
scratch=$(mktemp -d)
trap '[ -n "${LAYERING_KEEP:-}" ] || rm -rf "$scratch"' EXIT
tree=$scratch/tree
source "$(dirname "${BASH_SOURCE[0]}")/layering-plants.sh"
copy_tree

expected=()
# plant FILE TEXT REACHED RULE [LINE]: appends TEXT to FILE and expects "FILE:N: includes REACHED: RULE", N being the
# LINEth line of TEXT (its first by default).
plant() {
  local file=$1 text=$2 reached=$3 rule=$4 line=${5:-1}
  mkdir -p "$(dirname "$tree/$file")"
  touch "$tree/$file"
  local before
  before=$(wc -l <"$tree/$file")
  printf '%s\n' "$text" >>"$tree/$file"
  expected+=("$file:$((before + line)): includes $reached: $rule")
}
# plant_file FILE TEXT RULE: creates FILE with TEXT and expects "FILE: RULE" for the file's place.
plant_file() {
  local file=$1 text=$2 rule=$3
  mkdir -p "$(dirname "$tree/$file")"
  printf '%s\n' "$text" >"$tree/$file"
  expected+=("$file: $rule")
}
first() { (cd "$tree" && find "$1" -name "$2" | LC_ALL=C sort | head -n 1); }
core='Core includes nothing of Platform, App or Tests'
desktopToLaunch='App/Desktop (floor 1) includes only lower floors, not App/Launch (floor 13)'
wiring=App/Launch/Menus/LumenvaleMenuItem.hpp
store=App/Session/LiveTranscriptStore.hpp

# Includes as the rules always knew them.
fake=$(first Platform 'Fake[A-Z]*.hpp')
plant "$(first Core/Audio '*.cpp')" "#include \"$store\"" $store "$core"
plant "$(first Platform/Audio '*.cpp')" '#include "App/Preferences/AppSettings.hpp"' App/Preferences/AppSettings.hpp \
  'Platform includes nothing of App or Tests'
plant App/Recordings/RecordingCatalog.cpp "#include \"$store\"" $store \
  'App/Recordings (floor 3) includes only lower floors, not App/Session (floor 8)'
plant App/History/HistoryWindowModel.cpp '#include "App/Settings/About/AboutProductInfo.hpp"' App/Settings/About/AboutProductInfo.hpp \
  'App/History (floor 12) and App/Settings share a floor and never include each other'
plant App/Desktop/DesktopOpener.hpp "#include \"$wiring\"" $wiring "$desktopToLaunch"
plant App/Desktop/Clipboard.hpp "#include <$wiring>" $wiring "$desktopToLaunch"
plant App/Desktop/FilePanel.hpp '#include "../Launch/Menus/LumenvaleMenuItem.hpp"' $wiring "$desktopToLaunch"
plant "$(first Core/Runtime '*.cpp')" '#include <Platform/Audio/AudioOutput.hpp>' Platform/Audio/AudioOutput.hpp "$core"
plant Core/Log/LumenvaleLog.cpp '#include "../Caption/CaptionSegment.hpp"' Core/Caption/CaptionSegment.hpp \
  'Core/Log (floor 4) includes only lower floors, not Core/Caption (floor 6)'
plant Core/Replay/CaptionReplay.cpp '#include <Core/Translation/TranslationSupport.hpp>' \
  Core/Translation/TranslationSupport.hpp \
  'Core/Replay (floor 7) and Core/Translation share a floor and never include each other'
plant_file App/Unlisted/Thing.cpp '#include "Core/Runtime/Json/Json.hpp"' \
  "App/Unlisted is not in the table of App's floors (docs/CONTRIBUTING.md)"
plant_file Core/Unlisted/Thing.hpp '#include <Core/Runtime/Json/Json.hpp>' \
  "Core/Unlisted is not in the table of Core's floors (docs/CONTRIBUTING.md)"
plant_file Platform/Unlisted/Thing.hpp '#include <Core/Runtime/Json/Json.hpp>' \
  "Platform/Unlisted is not in the table of Platform's floors (docs/CONTRIBUTING.md)"
plant App/Speech/SpeechAnalyzerTranscriber.cpp "#include \"$fake\"" "$fake" 'product code includes no test double'
plant App/Session/LiveTranscriptStore.cpp '#include "Tests/Support/TemporaryFolder.hpp"' Tests/Support/TemporaryFolder.hpp \
  'product code includes nothing of Tests'
plant App/Session/CaptionDisplayRefresh.cpp '#include "App/Desktop/QtMainExecutor.hpp"' \
  App/Desktop/QtMainExecutor.hpp 'the Qt-free App library includes nothing of the Qt library'
# Inside a one-way folder: a room that reaches one which reaches it, blamed at the file that reaches across itself (the
# .cpp beside the planted header reaches the clock through it and is not blamed).
plant App/Session/Shared/LiveCaptionUserMessages.hpp '#include "App/Session/Control/SessionDurationClock.hpp"' \
  App/Session/Control/SessionDurationClock.hpp "App/Session/Control includes App/Session/Shared \
(App/Session/Control/LiveSessionControl.cpp), so App/Session/Shared includes nothing of App/Session/Control"
# Any folder with sub-folders, not only a listed one.
plant App/Views/Window/PendingWindowMove.hpp '#include "App/Views/Controls/OverlayScrollBar.hpp"' \
  App/Views/Controls/OverlayScrollBar.hpp "App/Views/Controls includes App/Views/Window \
(App/Views/Controls/OverlayScrollBar.cpp), so App/Views/Window includes nothing of App/Views/Controls"
plant App/Session/LiveTranscriptStore.hpp '#include <QWidget>' 'Qt (QtWidgets/QWidget)' \
  "Qt belongs in the Qt library's files (named Qt*, or in a Views folder)"

# Ways of writing an include that reading the text of include lines misses: the compiler reaches the file all the same.
# Each in a file of its own, so no plant hides another.
# A bare name, found through an include folder the build adds.
printf '%s\n' 'target_include_directories(LumenvaleCore PRIVATE ${CMAKE_SOURCE_DIR}/App/Session)' >>"$tree/CMakeLists.txt"
plant Core/Text/PlantedBareName.cpp '#include "LiveTranscriptStore.hpp"' $store "$core"
plant App/Look/PlantedMacro.hpp "$(printf '#define LUMENVALE_PLANTED_HEADER "%s"\n#include LUMENVALE_PLANTED_HEADER' $wiring)" \
  $wiring 'App/Look (floor 1) includes only lower floors, not App/Launch (floor 13)'
plant App/Desktop/PlantedContinued.hpp "$(printf '#include \\\n"%s"' $wiring)" $wiring "$desktopToLaunch" 2
plant App/Preferences/PlantedDigraph.hpp "%:include \"$store\"" $store \
  'App/Preferences (floor 2) includes only lower floors, not App/Session (floor 8)'
plant Core/Speech/PlantedIncludeNext.cpp "#include_next <$store>" $store "$core"
plant App/Recordings/PlantedAbsolute.hpp "#include \"$tree/$wiring\"" $wiring \
  'App/Recordings (floor 3) includes only lower floors, not App/Launch (floor 13)'
printf '\xef\xbb\xbf#include "%s"\n' $store >"$tree/Core/Audio/PlantedBom.hpp"
expected+=("Core/Audio/PlantedBom.hpp:1: includes $store: $core")
printf '#pragma once\n#include "Core/Caption/PlantedDetail.ipp"\n' >"$tree/Core/Caption/PlantedWithDetail.hpp"
plant Core/Caption/PlantedDetail.ipp "#include \"$store\"" $store "$core"
printf '#pragma once\n#include "Platform/Speech/PlantedDetail.inl"\n' >"$tree/Platform/Speech/PlantedWithDetail.hpp"
plant Platform/Speech/PlantedDetail.inl "#include \"$wiring\"" $wiring 'Platform includes nothing of App or Tests'
ln -s ../../$wiring "$tree/Core/Runtime/PlantedLink.hpp"
plant Core/Runtime/PlantedLinkUser.hpp '#include "Core/Runtime/PlantedLink.hpp"' $wiring "$core"
ln -s ../../App/Session "$tree/Core/Text/PlantedFolder"
plant Core/Text/PlantedFolderUser.hpp '#include "Core/Text/PlantedFolder/LiveTranscriptStore.hpp"' $store "$core"
plant App/Window/PlantedComment.hpp "$(printf '// Logs/*.jsonl\n#include "%s"' $wiring)" $wiring \
  'App/Window (floor 9) includes only lower floors, not App/Launch (floor 13)' 2

# Platform's floors: System is below Audio, and Audio and Speech share a floor.
plant "$(first Platform/System '*.cpp')" '#include "Platform/Audio/AudioOutput.hpp"' Platform/Audio/AudioOutput.hpp \
  'Platform/System (floor 1) includes only lower floors, not Platform/Audio (floor 2)'
plant "$(first Platform/Audio '*.hpp')" "#include \"$(first Platform/Speech '*.hpp')\"" "$(first Platform/Speech '*.hpp')" \
  'Platform/Audio (floor 2) and Platform/Speech share a floor and never include each other'

# The tests, fuzz harnesses and tools of a layer obey that layer.
plant "$(first Tests/Core/Runtime '*Tests.cpp')" "#include \"$store\"" $store \
  'a file of LumenvaleCoreTests, which links Core and what it uses, includes nothing of the Qt-free App library'
plant fuzz/ReplayFuzz.cpp "#include \"$store\"" $store \
  'a file of ReplayFuzzReplay, which links Core and what it uses, includes nothing of the Qt-free App library'
plant tools/MakeCoreWordList.cpp "#include \"$store\"" $store \
  'a file of MakeCoreWordList, which links Platform and what it uses, includes nothing of the Qt-free App library'

# Files in folders whose names other trees use for build output or test data: CMake's globs compile them all.
plant Core/Audio/build/PlantedInBuildFolder.cpp "#include \"$store\"" $store "$core"
plant App/Recordings/Fixtures/PlantedFixture.cpp "#include \"$wiring\"" $wiring \
  'App/Recordings (floor 3) includes only lower floors, not App/Launch (floor 13)'
# A branch taken only where the includer's target can find Qt.
plant Core/Text/PlantedHasInclude.hpp "$(printf '#if __has_include(<QWidget>)\n#include <QWidget>\n#endif')" \
  'Qt (QtWidgets/QWidget)' 'Core never includes Qt'
# A top-level folder of its own: compiled into a library, and included from one.
mkdir -p "$tree/Extras"
printf '#pragma once\n' >"$tree/Extras/Planted.hpp"
printf '#include "Extras/Planted.hpp"\n' >"$tree/Extras/Planted.cpp"
printf '%s\n' 'target_sources(LumenvaleCore PRIVATE ${CMAKE_SOURCE_DIR}/Extras/Planted.cpp)' >>"$tree/CMakeLists.txt"
expected+=("CMakeLists.txt: LumenvaleCore compiles Extras/Planted.cpp, which lies outside Core, Platform, App, Tests, bench, fuzz and tools")
plant Core/Text/PlantedOutside.cpp '#include "Extras/Planted.hpp"' Extras/Planted.hpp \
  'nothing includes a file outside Core, Platform, App, Tests, bench, fuzz and tools'
# A test double handed to the product library, and a header forced into each unit of Core.
printf '%s\n' 'target_sources(LumenvaleApp PRIVATE ${CMAKE_SOURCE_DIR}/Platform/Audio/FakeAudioOutput.cpp)' \
  >>"$tree/CMakeLists.txt"
expected+=("CMakeLists.txt: LumenvaleApp compiles Platform/Audio/FakeAudioOutput.cpp, which is not a file of the Qt-free App library")
printf '%s\n' "target_compile_options(LumenvaleCore PRIVATE -include \${CMAKE_SOURCE_DIR}/$store)" >>"$tree/CMakeLists.txt"
expected+=("CMakeLists.txt: LumenvaleCore forces $store into each file it compiles: $core")
# A program made after everything else, whose file reaches beyond what it links.
printf '%s\n' 'add_executable(PlantedLateTool ${CMAKE_SOURCE_DIR}/tools/PlantedLate.cpp)' \
  'target_link_libraries(PlantedLateTool PRIVATE LumenvaleCore)' >>"$tree/CMakeLists.txt"
plant tools/PlantedLate.cpp "#include \"$store\"" $store \
  'a file of PlantedLateTool, which links Core and what it uses, includes nothing of the Qt-free App library'

# A file at the root of Platform, as at the roots of Core and App.
plant_file Platform/PlantedRoot.hpp '#include <Core/Runtime/Json/Json.hpp>' \
  "Platform/PlantedRoot.hpp is not in the table of Platform's floors (docs/CONTRIBUTING.md)"

# An include switched on by a macro its includer defines: the header read alone reaches nothing wrong.
printf '#pragma once\n#ifdef LUMENVALE_PLANTED_SWITCH\n#include "%s"\n#endif\n' $store >"$tree/Core/Text/PlantedSwitched.hpp"
printf '#define LUMENVALE_PLANTED_SWITCH\n#include "Core/Text/PlantedSwitched.hpp"\n' >"$tree/Core/Text/PlantedSwitchUser.cpp"
expected+=("Core/Text/PlantedSwitched.hpp:3: includes $store: $core (where Core/Text/PlantedSwitchUser.cpp includes it)")
# The same with a macro the includer's target defines (the Qt library's QT_NO_KEYWORDS), in a file allowed Qt.
printf '#pragma once\n#ifdef QT_NO_KEYWORDS\n#include <QSemaphore>\n#endif\n' >"$tree/Core/Text/PlantedQtSwitched.hpp"
printf '#include "Core/Text/PlantedQtSwitched.hpp"\n' >"$tree/App/Subtitle/Views/PlantedQtSwitchUser.cpp"
expected+=("Core/Text/PlantedQtSwitched.hpp:3: includes Qt (QtCore/QSemaphore): Core never includes Qt (where App/Subtitle/Views/PlantedQtSwitchUser.cpp includes it)")

# Headers forced into each unit however the option is spelled.
printf '%s\n' "target_compile_options(LumenvalePlatform PRIVATE \"SHELL:-imacros \${CMAKE_SOURCE_DIR}/$store\")" \
  >>"$tree/CMakeLists.txt"
expected+=("CMakeLists.txt: LumenvalePlatform forces $store into each file it compiles: Platform includes nothing of App or Tests")
printf '%s\n' "target_compile_options(LumenvaleTestSupport PRIVATE --include=\${CMAKE_SOURCE_DIR}/$wiring)" \
  >>"$tree/CMakeLists.txt"
expected+=("CMakeLists.txt: LumenvaleTestSupport forces $wiring into each file it compiles: Platform includes nothing of App or Tests")

# Links judged by what the build links, not by how CMakeLists.txt names them: the objects of an App file brought
# into Core by an OBJECT library, a library in another's link interface, a library's file named by a generator
# expression on a Core test program's link line.
printf 'int lumenvalePlantedObject() { return 1; }\n' >"$tree/App/Look/PlantedObject.cpp"
printf '%s\n' 'add_library(PlantedObjects OBJECT ${CMAKE_SOURCE_DIR}/App/Look/PlantedObject.cpp)' \
  'target_link_libraries(LumenvaleCore PRIVATE PlantedObjects)' >>"$tree/CMakeLists.txt"
expected+=("CMakeLists.txt: LumenvaleCore holds the object of App/Look/PlantedObject.cpp (compiled by PlantedObjects), which is not a file of Core")
printf '%s\n' 'target_link_libraries(LumenvalePlatform INTERFACE LumenvaleTestSupport)' >>"$tree/CMakeLists.txt"
expected+=("CMakeLists.txt: LumenvalePlatform links LumenvaleTestSupport: LumenvalePlatform links only LumenvaleCore")
printf '%s\n' 'target_link_libraries(LumenvaleCoreTests PRIVATE $<TARGET_FILE:LumenvaleTestSupport>)' >>"$tree/CMakeLists.txt"
expected+=("CMakeLists.txt: LumenvaleCoreTests links LumenvaleTestSupport: the tests of a layer link only what the layer may use")

# A library linking a layer above it; the programs that link it then link that layer too.
printf '%s\n' 'target_link_libraries(LumenvaleCore PUBLIC LumenvaleApp)' >>"$tree/CMakeLists.txt"
expected+=("CMakeLists.txt: LumenvaleCore links LumenvaleApp: LumenvaleCore links no library of the project")
expected+=("CMakeLists.txt: LumenvaleCoreTests links LumenvaleApp: the tests of a layer link only what the layer may use")
expected+=("CMakeLists.txt: LumenvaleCoreTests links LumenvalePlatform: the tests of a layer link only what the layer may use")
expected+=("CMakeLists.txt: LumenvalePlatformTests links LumenvaleApp: the tests of a layer link only what the layer may use")

# Configured as the build tree is, without building anything.
configure_copy "CMAKE_BUILD_TYPE LUMENVALE_SANITIZE LUMENVALE_BUILD_BENCH LUMENVALE_BUILD_TESTS LUMENVALE_UNITY_BUILD"
judge
