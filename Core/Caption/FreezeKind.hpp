#pragma once
#include <string_view>

namespace lumenvale {

// How a segment's text became stable.
enum class FreezeKind { none, soft, ours, engine };

// The case name: "none", "soft", "ours" or "engine".
constexpr std::string_view toString(FreezeKind kind) {
    switch (kind) {
        case FreezeKind::none:
            return "none";
        case FreezeKind::soft:
            return "soft";
        case FreezeKind::ours:
            return "ours";
        case FreezeKind::engine:
            return "engine";
    }
    return "none";
}

// Appended to a segment's text in diagnostic listings.
constexpr std::string_view markerSuffix(FreezeKind kind) {
    switch (kind) {
        case FreezeKind::none:
            return "";
        case FreezeKind::soft:
            return " \u25CC";
        case FreezeKind::ours:
            return " \U0001F512";
        case FreezeKind::engine:
            return " \U0001F3C1";
    }
    return "";
}

}  // namespace lumenvale
