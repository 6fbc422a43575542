#include "Core/Runtime/ReadWholeFile.hpp"

#include <fstream>
#include <sstream>

namespace lumenvale {

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return std::nullopt;
    std::ostringstream contents;
    contents << stream.rdbuf();
    if (stream.bad()) return std::nullopt;
    return contents.str();
}

}  // namespace lumenvale
