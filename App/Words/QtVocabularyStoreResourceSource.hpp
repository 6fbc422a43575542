#pragma once
#include <optional>
#include <string>

namespace lumenvale {

// The vocabulary store's resources from the files compiled into the program under ":/Resources/".
namespace QtVocabularyStoreResourceSource {
std::optional<std::string> read(const std::string& path);
}  // namespace QtVocabularyStoreResourceSource

}  // namespace lumenvale
