#pragma once
#include <string_view>

namespace lumenvale {

// What is known about one permission. Also the answer of the system-audio permission probe.
enum class PermissionStatus { granted, denied, unknown };

constexpr std::string_view toString(PermissionStatus status) {
    switch (status) {
        case PermissionStatus::granted:
            return "granted";
        case PermissionStatus::denied:
            return "denied";
        case PermissionStatus::unknown:
            return "unknown";
    }
    return "unknown";
}

}  // namespace lumenvale
