#pragma once
#include <functional>
#include <optional>
#include <string>

namespace lumenvale {

// The bytes of a resource shipped with the application, by its path inside the resource folder
// ("Vocabulary/core-5000.txt"); nothing when there is no such resource. Keeps the vocabulary store free of the
// toolkit that compiles the resources in.
using VocabularyStoreResourceSource = std::function<std::optional<std::string>(const std::string& path)>;

}  // namespace lumenvale
