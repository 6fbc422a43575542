#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Json/JsonDecodeError.hpp"

namespace lumenvale {

// A JsonCodec for a value stored as a JSON string in a form of its own: an identifier, a date, an enumeration's raw
// text. `toText(value)` gives the text; `fromText(text)` gives a std::optional of the value, empty when the text
// is not one, which fails the record with "expected <expected>".
template <class ToText, class FromText>
struct JsonTextCodec {
    ToText toText;
    FromText fromText;
    std::string_view expected;

    template <class J, class T>
    J encode(const T& value) const {
        return J(std::string(toText(value)));
    }
    auto decode(const nlohmann::json& value) const {
        auto parsed = fromText(Json::asString(value, {}));
        if (!parsed) throw JsonDecodeError("expected " + std::string(expected));
        return *std::move(parsed);
    }
};

template <class ToText, class FromText>
JsonTextCodec(ToText, FromText, std::string_view) -> JsonTextCodec<ToText, FromText>;

}  // namespace lumenvale
