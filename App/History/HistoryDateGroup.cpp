/*
 * Cuts the history rows into runs of the same local day, with one formatter for the whole pass
 * because constructing it asks for the computer's time zone.
 */
#include "App/History/HistoryDateGroup.hpp"

#include "App/Recordings/HistoryDateFormatter.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

std::vector<HistoryDateGroup> makeDateGroups(const std::vector<HistoryItem>& items) {
    std::vector<HistoryDateGroup> groups;
    if (items.empty()) return groups;
    const HistoryDateFormatter formatter(localized("M月d日"));
    for (std::size_t index = 0; index < items.size(); ++index) {
        const double day = formatter.startOfDay(items[index].startedAt);
        // Exact comparison works because both values are computed day starts. A NaN start equals
        // nothing, so such a row gets its own group with an empty title.
        if (!groups.empty() && groups.back().day == day) {
            groups.back().items.push_back(index);
            continue;
        }
        groups.push_back({day, historyGroupTitle(day, formatter), {index}});
    }
    return groups;
}

std::string historyGroupTitle(double day) { return historyGroupTitle(day, HistoryDateFormatter(localized("M月d日"))); }

std::string historyGroupTitle(double day, const HistoryDateFormatter& formatter) { return formatter.text(day); }

}  // namespace lumenvale
