#pragma once
#include <string>
#include <string_view>

namespace lumenvale {

// The caption module's own texts, keyed by their Simplified-Chinese form (the fallback as well).
std::string coreLocalized(std::string_view key);

}  // namespace lumenvale
