#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale {

std::string localizedFormat(std::string format, std::initializer_list<std::string_view> values) {
    size_t from = 0;
    for (auto value : values) {
        const auto at = format.find("%@", from);
        if (at == std::string::npos) break;
        format.replace(at, 2, value);
        from = at + value.size();
    }
    return format;
}

}  // namespace lumenvale
