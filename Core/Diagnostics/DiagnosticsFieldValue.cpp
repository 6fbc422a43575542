/*
 * Renders typed diagnostics values as text and builds typed fields from JSON. The rendering is
 * chosen by the alternative held, and maps and lists recurse through elementText, which quotes
 * strings inside a container while a top-level string stays bare. Fields read from JSON form a
 * flat map, since nested objects and arrays are kept as text.
 */
#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"

#include <charconv>
#include <cmath>
#include <ctime>

#include <nlohmann/json.hpp>

namespace lumenvale {
namespace {

// A template so that a float is formatted with float precision: 0.1f gives "0.1", while widened to
// double it would give "0.10000000149011612".
template <class Floating>
std::string floatingText(Floating value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Large enough for either form, since the shortest text of a double has at most 17 significant
    // digits and the plain form is limited to a narrow range.
    char buffer[64];
    const Floating magnitude = std::fabs(value);
    // Plain digits in the everyday range, exponent form for very small and very large magnitudes.
    const bool plain = magnitude == 0 || (magnitude >= Floating(1e-4) && magnitude < Floating(1e16));
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    // A whole value prints without a point, so 3 becomes "3.0" and stays distinct from an integer.
    // Exponent forms are left as they are.
    if (plain && text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string dateText(double secondsSince1970) {
    // Converting a NaN or an infinity to time_t would be undefined, so these leave here as "nan",
    // "inf" or "-inf".
    if (!std::isfinite(secondsSince1970)) return floatingText(secondsSince1970);
    // Rounds down rather than towards zero: -0.5 becomes -1, which is 23:59:59 on the last day of
    // 1969, not midnight of 1970.
    const std::time_t whole = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char buffer[64];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &utc);
    return std::string(buffer, length);
}

// Escapes only the quote and the backslash; other characters, line breaks included, pass through
// unchanged.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Declared ahead because maps and their elements render each other recursively.
std::string elementText(const DiagnosticsFieldValue& value);

std::string mapText(const DiagnosticsFieldMap& map) {
    // Keeps an empty map distinct from an empty list, which renders as "[]".
    if (map.empty()) return "[:]";
    std::string out = "[";
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first) out += ", ";
        first = false;
        out += quoted(key) + ": " + elementText(value);
    }
    return out + "]";
}

template <class Elements, class Text>
std::string listText(const Elements& elements, Text&& text) {
    std::string out = "[";
    bool first = true;
    for (const auto& element : elements) {
        if (!first) out += ", ";
        first = false;
        out += text(element);
    }
    return out + "]";
}

std::string elementText(const DiagnosticsFieldValue& value) {
    // Only the plain string kind is quoted; paths, UUIDs and Description texts stay bare inside a
    // container too.
    if (const auto* text = std::get_if<std::string>(&value.storage())) return quoted(*text);
    return value.description();
}

}  // namespace

std::string DiagnosticsFieldValue::description() const {
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return value;
            } else if constexpr (std::is_same_v<T, bool>) {
                return value ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>) {
                return std::to_string(value);
            } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
                return floatingText(value);
            } else if constexpr (std::is_same_v<T, Uuid>) {
                return value.uuidString();
            } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
                return value.string();
            } else if constexpr (std::is_same_v<T, Date>) {
                return dateText(value.secondsSince1970);
            } else if constexpr (std::is_same_v<T, Map>) {
                return mapText(value);
            } else if constexpr (std::is_same_v<T, MapList>) {
                return listText(value, [](const Map& map) { return mapText(map); });
            } else if constexpr (std::is_same_v<T, List>) {
                return listText(value, [](const DiagnosticsFieldValue& element) { return elementText(element); });
            } else {
                // Description is the one alternative left here. A new kind without a `text` member
                // fails to compile until it gets its own branch.
                return value.text;
            }
        },
        storage_);
}

DiagnosticsFieldMap diagnosticsFieldMap(const nlohmann::json& fields) {
    DiagnosticsFieldMap map;
    for (const auto& [key, value] : fields.items()) {
        if (value.is_boolean()) {
            map[key] = value.get<bool>();
        } else if (value.is_number_unsigned()) {
            map[key] = value.get<std::uint64_t>();
        } else if (value.is_number_integer()) {
            map[key] = value.get<std::int64_t>();
        } else if (value.is_number_float()) {
            map[key] = value.get<double>();
        } else if (value.is_string()) {
            map[key] = value.get<std::string>();
        } else {
            // Null, arrays and objects end up here, for example as "null" or "[1,2]".
            map[key] = DiagnosticsFieldValue::Description{value.dump()};
        }
    }
    return map;
}

}  // namespace lumenvale
