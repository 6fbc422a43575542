/*
 * Converts a usage range to its raw text and back, and to a localised label.
 */
#include "App/Settings/Usage/UsageRange.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

std::string_view rawValue(UsageRange range) {
    switch (range) {
        case UsageRange::week:
            return "week";
        case UsageRange::month:
            return "month";
        case UsageRange::year:
            return "year";
        case UsageRange::all:
            return "all";
    }
    // Reached only by a value that is none of the enumerators, such as one made by a cast.
    return "week";
}

// Compares exactly against rawValue of each entry in allUsageRanges, so a new range must be added
// to that array to be recognised; "Week" gives nullopt.
std::optional<UsageRange> usageRangeFromRaw(std::string_view raw) {
    for (const UsageRange range : allUsageRanges) {
        if (rawValue(range) == raw) return range;
    }
    return std::nullopt;
}

std::string label(UsageRange range) {
    switch (range) {
        case UsageRange::week:
            return localized("周");
        case UsageRange::month:
            return localized("月");
        case UsageRange::year:
            return localized("年");
        case UsageRange::all:
            return localized("全部");
    }
    return {};
}

}  // namespace lumenvale
