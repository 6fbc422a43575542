#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "App/Settings/Usage/UsageCatalogItem.hpp"
#include "App/Settings/Usage/UsageContext.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// One recording row of a usage snapshot.
struct UsageStatsRecord {
    Uuid id;
    double startedAt = 0;
    std::string start;  // "09:05"
    std::string title;  // the trimmed note, or "无备注"
    std::int64_t minutes = 0;
    bool bilingual = false;  // a bilingual transcript with text was saved
    std::string source;      // "系统声音"

    friend bool operator==(const UsageStatsRecord&, const UsageStatsRecord&) = default;

    // Reads the start of the recording's bilingual transcript.
    static UsageStatsRecord make(const UsageCatalogItem& item, UsageContext& context);
    // The same with the start's components already looked up in the context's calendar.
    static UsageStatsRecord make(const UsageCatalogItem& item, UsageContext& context,
                                 const UsageCalendar::Components& start);

    // Whether the file holds a character other than white space: read only up to the first one. A missing or
    // unreadable file, or bytes that are not UTF-8 before that character, count as no text.
    static bool hasVisibleText(const std::filesystem::path& file);
};

}  // namespace lumenvale
