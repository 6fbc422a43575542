/*
 * Gives each key back unchanged as its own text.
 */
#include "Core/Caption/CoreLocalizationBundle.hpp"

namespace lumenvale {

std::string coreLocalized(std::string_view key) { return std::string(key); }

}  // namespace lumenvale
