#pragma once
#include <QString>
#include <string_view>

namespace lumenvale {

// Our texts are UTF-8 std::strings; Qt wants QStrings.
inline QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace lumenvale
