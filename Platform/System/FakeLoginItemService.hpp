#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Platform/System/LoginItemService.hpp"

namespace lumenvale {

// A login item held in memory: tests script its status and failures and read back the calls.
class FakeLoginItemService final : public LoginItemService {
public:
    enum class Call { registerItem, unregisterItem };

    Status status() const override { return currentStatus; }
    std::optional<Error> registerItem() override {
        calls.push_back(Call::registerItem);
        if (failure) return failure;
        currentStatus = Status::enabled;
        return std::nullopt;
    }
    std::optional<Error> unregisterItem() override {
        calls.push_back(Call::unregisterItem);
        if (failure) return failure;
        currentStatus = Status::notRegistered;
        return std::nullopt;
    }

    Status currentStatus = Status::notRegistered;
    std::optional<Error> failure;
    std::vector<Call> calls;
};

}  // namespace lumenvale
