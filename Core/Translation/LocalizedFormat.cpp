/*
 * Fills translated message templates from left to right, turning integers into digits when the
 * value is built.
 */
#include "Core/Translation/LocalizedFormat.hpp"

#include <algorithm>
#include <charconv>

namespace lumenvale {

// The longest value needs 20 characters, sign included. Zero still writes one digit, so text()
// picks the digits for every integer.
LocalizedFormatValue::LocalizedFormatValue(long long number) {
    const auto written = std::to_chars(digits_, digits_ + sizeof digits_, number);
    digitCount_ = static_cast<std::size_t>(written.ptr - digits_);
}

std::string localizedFormat(std::string format, std::initializer_list<LocalizedFormatValue> values) {
    std::size_t from = 0;
    for (const LocalizedFormatValue& value : values) {
        const std::size_t text = format.find("%@", from);
        const std::size_t number = format.find("%lld", from);
        // npos is the largest size, so the minimum is the nearer placeholder of either kind, or
        // npos when none is left. The kind of value is not checked against it.
        const std::size_t at = std::min(text, number);
        if (at == std::string::npos) break;
        format.replace(at, at == text ? 2 : 4, value.text());
        // Resuming after the inserted text leaves a "%@" inside a value untouched.
        from = at + value.text().size();
    }
    return format;
}

}  // namespace lumenvale
