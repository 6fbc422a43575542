/*
 * Looks values up in a map and logs each set, repeats included.
 */
#include "Platform/System/InMemoryDefaultsStore.hpp"

namespace lumenvale {

InMemoryDefaultsStore::InMemoryDefaultsStore(std::map<std::string, DefaultsValue, std::less<>> seeded)
    : values_(std::move(seeded)) {}

std::optional<DefaultsValue> InMemoryDefaultsStore::value(std::string_view key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void InMemoryDefaultsStore::set(std::string_view key, DefaultsValue value) {
    // Copies the value before the next line moves it away; in the other order the log would get a
    // moved-from value.
    writes_.emplace_back(std::string(key), value);
    values_.insert_or_assign(std::string(key), std::move(value));
}

}  // namespace lumenvale
