#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "App/Settings/Usage/UsageCalendar.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// What one usage computation reads besides its arguments: its own copy of the calendar, the time it counts as now
// (for today's labels and recordings still under way), the display locale and where a recording's bilingual
// transcript lies. One per thread.
struct UsageContext {
    UsageCalendar calendar;
    double now = 0;
    std::string locale = "zh-Hans";
    std::function<std::filesystem::path(const Uuid&)> bilingualTranscriptURL;
};

}  // namespace lumenvale
