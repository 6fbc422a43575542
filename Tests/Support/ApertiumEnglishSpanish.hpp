#pragma once
#include <variant>
#include <vector>

#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Platform/Translation/ApertiumModeFile.hpp"
#include "Platform/Translation/ProcessPipeline.hpp"

namespace lumenvale::testing {

// The stages of Debian's installed English-to-Spanish mode, or none when the pair is missing or unreadable.
inline std::vector<ProcessPipeline::Stage> englishToSpanishStages() {
    const auto text = readWholeFile("/usr/share/apertium/modes/eng-spa.mode", 64 * 1024);
    if (!text) return {};
    auto parsed = ApertiumModeFile::parse(*text, "-n");
    if (!std::holds_alternative<std::vector<ProcessPipeline::Stage>>(parsed)) return {};
    return std::get<std::vector<ProcessPipeline::Stage>>(parsed);
}

}  // namespace lumenvale::testing
