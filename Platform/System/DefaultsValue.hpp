#pragma once
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace lumenvale {

// One value as the user-defaults store keeps it. The stored kind matters: settings load a value only when it
// converts exactly to the option's type, so a text never becomes a number and 2.5 never an integer.
class DefaultsValue {
public:
    // A stored value of a kind settings never write (a list, a map, null); it converts to nothing.
    struct Other {
        friend bool operator==(const Other&, const Other&) = default;
    };
    using Storage = std::variant<Other, bool, std::int64_t, double, std::string>;

    DefaultsValue(bool value) : storage_(value) {}
    DefaultsValue(std::int64_t value) : storage_(value) {}
    DefaultsValue(int value) : storage_(std::int64_t{value}) {}
    DefaultsValue(double value) : storage_(value) {}
    DefaultsValue(std::string value) : storage_(std::move(value)) {}
    DefaultsValue(const char* value) : storage_(std::string(value)) {}
    DefaultsValue(Other value) : storage_(value) {}

    const Storage& storage() const { return storage_; }

    // Exact conversions, as number bridging does them: a Boolean only from 0 or 1, an integer only from a whole
    // number in range, a double from an integer only when it is represented exactly; texts only from texts.
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asDouble() const;
    std::optional<std::string> asText() const;

    friend bool operator==(const DefaultsValue&, const DefaultsValue&) = default;
    friend void PrintTo(const DefaultsValue& value, std::ostream* out);

private:
    Storage storage_;
};

}  // namespace lumenvale
