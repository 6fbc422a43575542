/*
 * Converts a stored value to the type a caller asks for and gives nothing when the exact value
 * would be lost. Each number conversion dispatches on the kind held in the variant, and a
 * catch-all lambda takes the kinds that have no numeric reading. Booleans are read through the
 * integer conversion, so both treat doubles alike.
 */
#include "Platform/System/DefaultsValue.hpp"

#include <cmath>
#include <ostream>

namespace lumenvale {

namespace {

// 2^63: the first double above every int64_t.
constexpr double kTwoTo63 = 9223372036854775808.0;

std::optional<std::int64_t> exactInteger(double value) {
    if (!std::isfinite(value) || std::trunc(value) != value) return std::nullopt;
    // Checked before the cast, which is undefined for a double outside the int64_t range. -2^63 is
    // itself an int64_t, so only the upper bound is excluded.
    if (value < -kTwoTo63 || value >= kTwoTo63) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<double> exactDouble(std::int64_t value) {
    const double converted = static_cast<double>(value);
    // INT64_MAX rounds up to 2^63, which cannot be cast back, so the range test comes first. 2^53
    // + 1 rounds to 2^53 and fails the round trip.
    if (converted >= kTwoTo63 || static_cast<std::int64_t>(converted) != value) return std::nullopt;
    return converted;
}

// Joins the lambdas into one visitor. An exact parameter type wins over the generic const auto&.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::optional<bool> DefaultsValue::asBool() const {
    const auto integer = asInteger();
    // A stored 1.0 gives true; 2 and 0.5 give nothing.
    if (!integer || (*integer != 0 && *integer != 1)) return std::nullopt;
    return *integer == 1;
}

std::optional<std::int64_t> DefaultsValue::asInteger() const {
    return std::visit(Overloaded{
                          [](bool value) -> std::optional<std::int64_t> { return value ? 1 : 0; },
                          [](std::int64_t value) -> std::optional<std::int64_t> { return value; },
                          [](double value) { return exactInteger(value); },
                          [](const auto&) -> std::optional<std::int64_t> { return std::nullopt; },
                      },
                      storage_);
}

std::optional<double> DefaultsValue::asDouble() const {
    return std::visit(Overloaded{
                          [](bool value) -> std::optional<double> { return value ? 1.0 : 0.0; },
                          [](std::int64_t value) { return exactDouble(value); },
                          [](double value) -> std::optional<double> { return value; },
                          [](const auto&) -> std::optional<double> { return std::nullopt; },
                      },
                      storage_);
}

std::optional<std::string> DefaultsValue::asText() const {
    if (const auto* text = std::get_if<std::string>(&storage_)) return *text;
    return std::nullopt;
}

void PrintTo(const DefaultsValue& value, std::ostream* out) {
    std::visit(Overloaded{
                   [out](DefaultsValue::Other) { *out << "<other>"; },
                   [out](bool v) { *out << (v ? "true" : "false"); },
                   [out](std::int64_t v) { *out << v; },
                   [out](double v) { *out << v << " (double)"; },
                   [out](const std::string& v) { *out << '"' << v << '"'; },
               },
               value.storage());
}

}  // namespace lumenvale
