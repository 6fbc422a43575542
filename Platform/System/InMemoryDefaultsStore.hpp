#pragma once
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform/System/DefaultsStore.hpp"

namespace lumenvale {

// A defaults store that lives in memory and records every write in order; tests seed it and read the writes back.
class InMemoryDefaultsStore final : public DefaultsStore {
public:
    using Write = std::pair<std::string, DefaultsValue>;

    InMemoryDefaultsStore() = default;
    // Seeds stored values without recording them as writes.
    explicit InMemoryDefaultsStore(std::map<std::string, DefaultsValue, std::less<>> seeded);

    std::optional<DefaultsValue> value(std::string_view key) const override;
    void set(std::string_view key, DefaultsValue value) override;

    const std::vector<Write>& writes() const { return writes_; }
    void clearWrites() { writes_.clear(); }

private:
    std::map<std::string, DefaultsValue, std::less<>> values_;
    std::vector<Write> writes_;
};

}  // namespace lumenvale
