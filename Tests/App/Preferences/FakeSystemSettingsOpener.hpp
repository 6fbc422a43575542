#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Platform/System/SystemSettingsOpener.hpp"

namespace lumenvale {

// Records every address it is asked to open.
class FakeSystemSettingsOpener final : public SystemSettingsOpener {
public:
    bool open(std::string_view address) override {
        opened.emplace_back(address);
        return opens;
    }

    std::vector<std::string> opened;
    bool opens = true;
};

}  // namespace lumenvale
