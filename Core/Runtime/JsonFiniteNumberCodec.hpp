#pragma once
#include <cmath>
#include <nlohmann/json.hpp>

#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Json/JsonDecodeError.hpp"

namespace lumenvale {

// A JsonCodec for a double that must be finite. Our writers never write another, so a value that is not finite
// was not written by them.
struct JsonFiniteNumberCodec {
    template <class J>
    J encode(double value) const {
        return J(value);
    }
    double decode(const nlohmann::json& value) const {
        const double number = Json::asDouble(value, {});
        if (!std::isfinite(number)) throw JsonDecodeError("expected a finite number");
        return number;
    }
};

}  // namespace lumenvale
