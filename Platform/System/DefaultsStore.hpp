#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "Platform/System/DefaultsValue.hpp"

namespace lumenvale {

// The user-defaults domain: typed values under text keys, persisted across launches. Main thread only.
class DefaultsStore {
public:
    virtual ~DefaultsStore() = default;

    // The stored value, or nothing when the key has never been written.
    virtual std::optional<DefaultsValue> value(std::string_view key) const = 0;
    // Stores the value and persists it before returning.
    virtual void set(std::string_view key, DefaultsValue value) = 0;
    // Whether the stored settings could not be read at the start, so the store began empty: what it lacks was not
    // the person's choice of a default.
    virtual bool startedOverUnreadable() const { return false; }
};

}  // namespace lumenvale
