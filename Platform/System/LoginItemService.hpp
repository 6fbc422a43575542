#pragma once
#include <optional>
#include <string>

namespace lumenvale {

// Whether the application opens when the user logs in.
class LoginItemService {
public:
    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };
    struct Error {
        std::string description;
    };

    virtual ~LoginItemService() = default;
    virtual Status status() const = 0;
    // Nothing on success; a failed call leaves the previous registration in place.
    virtual std::optional<Error> registerItem() = 0;
    virtual std::optional<Error> unregisterItem() = 0;
};

}  // namespace lumenvale
