#pragma once
#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/Clipboard.hpp"

namespace lumenvale::testing {

// Keeps what was written, in order; `current` is what a paste would give.
class FakeClipboard final : public Clipboard {
public:
    std::vector<std::string> writes;
    std::optional<std::string> current;

    void writeString(const std::string& text) override {
        writes.push_back(text);
        current = text;
    }
};

}  // namespace lumenvale::testing
