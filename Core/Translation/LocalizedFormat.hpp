#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace lumenvale {

// Fills the "%@" placeholders of a localised format in order; extra placeholders stay, extra values are ignored.
std::string localizedFormat(std::string format, std::initializer_list<std::string_view> values);

}  // namespace lumenvale
