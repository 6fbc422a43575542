#!/usr/bin/env bash
# Shows that layering.pl judges what the build did, not CMake's account of the targets: plants, in a scratch copy of
# the tree, ways a layer can be broken that the targets' description does not show (a library brought in by another,
# sources handed on by an INTERFACE library, a library named by a link option, a header copied into the build tree, a
# source written at configure time, a macro reaching the next file of a unity unit), configures the copy as the build
# tree is configured, builds what holds them, and expects each refused naming its file, and nothing else.
# Usage: layering-build-refuses.sh <source root> <build tree> <clang-scan-deps> <Qt file pattern> <test double pattern>
set -euo pipefail
root=$1 build=$2 scanner=$3 qtFiles=$4 testDoubles=$5
# Always the same folder inside the build tree: ccache keys on the paths and the working folder, so a second run
# compiles from the cache.
scratch=$(realpath "$build")/layering-build-refuses
rm -rf "$scratch"
trap '[ -n "${LAYERING_KEEP:-}" ] || rm -rf "$scratch"' EXIT
tree=$scratch/tree
source "$(dirname "${BASH_SOURCE[0]}")/layering-plants.sh"
copy_tree

core='Core includes nothing of Platform, App or Tests'
store=App/Session/LiveTranscriptStore.hpp
wiring=App/Launch/Menus/LumenvaleMenuItem.hpp
expected=()
plants=()
add() { printf '%s\n' "$@" >>"$tree/CMakeLists.txt"; }

# A static library of no layer, holding an App file, linked into Core: the programs linking Core link it too.
printf 'int lumenvalePlantedStatic() { return 1; }\n' >"$tree/App/Look/PlantedStatic.cpp"
add 'add_library(PlantedStatic STATIC ${CMAKE_SOURCE_DIR}/App/Look/PlantedStatic.cpp)' \
  'target_link_libraries(LumenvaleCore PRIVATE PlantedStatic)'
expected+=("CMakeLists.txt: LumenvaleCore links the object of App/Look/PlantedStatic.cpp (in PlantedStatic), which is not a file of Core")
for tests in LumenvaleCoreTests LumenvalePlatformTests; do
  expected+=("CMakeLists.txt: $tests links the object of App/Look/PlantedStatic.cpp (in PlantedStatic): the tests of a layer link only what the layer may use")
done
plants+=(libPlantedStatic.a)

# An INTERFACE library whose sources every target linking it compiles.
printf 'int lumenvalePlantedInterface() { return 2; }\n' >"$tree/App/Look/PlantedInterface.cpp"
add 'add_library(PlantedInterface INTERFACE)' \
  'target_sources(PlantedInterface INTERFACE ${CMAKE_SOURCE_DIR}/App/Look/PlantedInterface.cpp)' \
  'target_link_libraries(LumenvaleCore PRIVATE PlantedInterface)'
expected+=("CMakeLists.txt: LumenvaleCore compiles App/Look/PlantedInterface.cpp, which is not a file of Core")

# A library's file handed to the linker as an option, by Core to each program linking it.
add 'target_link_options(LumenvaleCore INTERFACE $<TARGET_FILE:LumenvaleApp>)'
expected+=("CMakeLists.txt: LumenvaleCore links LumenvaleApp: LumenvaleCore links no library of the project")
for tests in LumenvaleCoreTests LumenvalePlatformTests; do
  expected+=("CMakeLists.txt: $tests links LumenvaleApp: the tests of a layer link only what the layer may use")
done

# An App header copied into the build tree, on Core's include path, and a copy filled in from a template.
add "configure_file(\${CMAKE_SOURCE_DIR}/$wiring \${CMAKE_BINARY_DIR}/planted/PlantedCopy.hpp COPYONLY)" \
  'target_include_directories(LumenvaleCore PRIVATE ${CMAKE_BINARY_DIR}/planted)'
printf '#include "PlantedCopy.hpp"\n' >"$tree/Core/Text/PlantedCopyUser.cpp"
expected+=("Core/Text/PlantedCopyUser.cpp:1: includes $wiring: $core")
printf '#pragma once\ninline constexpr int lumenvalePlantedBuild = @LUMENVALE_BUILD_NUMBER@;\n' \
  >"$tree/App/Look/PlantedTemplate.hpp.in"
add 'configure_file(${CMAKE_SOURCE_DIR}/App/Look/PlantedTemplate.hpp.in ${CMAKE_BINARY_DIR}/planted/PlantedTemplate.hpp @ONLY)'
printf '#include "PlantedTemplate.hpp"\n' >"$tree/Core/Runtime/PlantedTemplateUser.cpp"
expected+=("Core/Runtime/PlantedTemplateUser.cpp:1: includes App/Look/PlantedTemplate.hpp.in: $core")

# A Core source written while configuring: a file of Core, wherever it lies.
made=$scratch/build/generated/PlantedMade.cpp
add "file(WRITE \${CMAKE_BINARY_DIR}/generated/PlantedMade.cpp \"#include \\\"$store\\\"\\n\")" \
  'target_sources(LumenvaleCore PRIVATE ${CMAKE_BINARY_DIR}/generated/PlantedMade.cpp)'
expected+=("$made:1: includes $store: $core")

# A macro one file of a unity unit defines, switching on an include of the next: each read alone reaches nothing.
printf '#define LUMENVALE_PLANTED_LEAK\n' >"$tree/Core/Text/PlantedLeak.cpp"
printf '#ifdef LUMENVALE_PLANTED_LEAK\n#include "%s"\n#endif\n' $store >"$tree/Core/Text/PlantedLeakUser.cpp"
expected+=("Core/Text/PlantedLeakUser.cpp:2: includes $store: $core (where LumenvaleCore compiles it in one unit after Core/Text/PlantedLeak.cpp)")

# The leak needs both files in one unit, whatever the build tree says.
configure_copy "CMAKE_BUILD_TYPE LUMENVALE_SANITIZE LUMENVALE_BUILD_BENCH LUMENVALE_BUILD_TESTS CMAKE_CXX_COMPILER_LAUNCHER" \
  -DLUMENVALE_UNITY_BUILD=ON
# Built only where the plants lie: the units compiling them and the planted library. The build's record of what each
# unit read must agree with the check's reading of it.
while IFS= read -r unit; do
  plants+=("${unit#"$scratch/build/"}.o")
done < <(grep -l 'Planted' "$scratch"/build/CMakeFiles/*/Unity/*.cxx)
if ! ninja -C "$scratch/build" -j2 "${plants[@]}" >"$scratch/build.log" 2>&1; then
  echo "the planted tree does not build:"
  tail -n 40 "$scratch/build.log"
  exit 1
fi

judge
