// The apertium mode file parser: whatever it accepts can be started without a shell.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "Platform/Translation/ApertiumModeFile.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = ApertiumModeFile::parse(text, "-g");
    const auto* stages = std::get_if<std::vector<ApertiumModeFile::Stage>>(&parsed);
    if (!stages) {
        FuzzSupport::require(!std::get<ApertiumModeFile::ParseError>(parsed).message.empty(),
                             "a refused mode file gives no reason");
        return 0;
    }
    for (const auto& stage : *stages) {
        FuzzSupport::require(!stage.empty() && !stage.front().empty(), "a stage names no program");
        FuzzSupport::require(std::find(stage.begin(), stage.end(), "-z") != stage.end(),
                             "a stage runs without null flush");
        for (const auto& argument : stage) {
            // Every argument reaches execv whole: a NUL would cut it short.
            FuzzSupport::require(argument.find('\0') == std::string::npos, "an argument holds a NUL byte");
        }
    }
    return 0;
}
