/*
 * Reads loosely typed JSON without throwing on an unexpected type: a value that does not fit
 * becomes the fallback, an empty optional or a null pointer. member() accepts and returns null, so
 * lookups can be chained and their result passed straight to stringValue() or intValue().
 */
#include "App/Diagnostics/DiagnosticsJsonValue.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace lumenvale {

namespace {

std::string diagnosticsJsonShortestDouble(double number) {
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    if (error != std::errc()) return {};
    std::string text(buffer, end);
    // "1" → "1.0"; "2.5", "1e+300", "inf" stay as they are.
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string DiagnosticsJsonValue::stringValue(const nlohmann::json* value, std::string_view fallback) {
    if (value == nullptr) return std::string(fallback);
    if (value->is_string()) return value->get<std::string>();
    if (value->is_boolean()) return value->get<bool>() ? "true" : "false";
    // Integers take this path too, so 3 is written as "3.0".
    if (value->is_number()) return diagnosticsJsonShortestDouble(value->get<double>());
    return std::string(fallback);
}

std::optional<std::int64_t> DiagnosticsJsonValue::intValue(const nlohmann::json* value) {
    if (value == nullptr) return std::nullopt;
    // Tested first because is_number_integer() is also true for unsigned numbers, and one above
    // INT64_MAX would not survive the conversion there.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        // Cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
        const double number = std::trunc(value->get<double>());
        // 2^63 itself does not fit; -2^63 does. NaN fails both comparisons.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        std::string_view digits = text;
        bool negative = false;
        // from_chars does not accept a plus sign, so one sign is taken off here: "+12" gives 12.
        // "--5", " 5" and "5.0" fail the digit test below.
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        // Parsed with its sign so that the most negative value fits.
        const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
        std::int64_t number = 0;
        const char* first = signedDigits.data();
        const char* last = first + signedDigits.size();
        const auto [end, error] = std::from_chars(first, last, number);
        // Digits alone can still be too large: "9223372036854775808" is out of range and gives
        // nothing.
        if (error != std::errc() || end != last) return std::nullopt;
        return number;
    }
    return std::nullopt;
}

// The result points into `object`, so it is valid only while that JSON lives and the member is not
// removed.
const nlohmann::json* DiagnosticsJsonValue::member(const nlohmann::json* object, std::string_view key) {
    if (object == nullptr || !object->is_object()) return nullptr;
    const auto found = object->find(std::string(key));
    return found == object->end() ? nullptr : &*found;
}

}  // namespace lumenvale
