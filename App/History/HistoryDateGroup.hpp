#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "App/History/Shared/HistoryItem.hpp"

namespace lumenvale {

class HistoryDateFormatter;

// One calendar day of the history list: its rows as positions in the list they were cut from.
struct HistoryDateGroup {
    double day = 0;  // the start of the day, seconds since 1970
    std::string title;
    std::vector<std::size_t> items;

    friend bool operator==(const HistoryDateGroup&, const HistoryDateGroup&) = default;
};

// Runs of rows on the same local calendar day, in list order. Only the last group is compared, so a row that
// breaks the date order starts a new group even when an earlier group has its day.
std::vector<HistoryDateGroup> makeDateGroups(const std::vector<HistoryItem>& items);

// "3月7日": the localized pattern "M月d日" in the history locale, no relative titles.
std::string historyGroupTitle(double day);
std::string historyGroupTitle(double day, const HistoryDateFormatter& formatter);

}  // namespace lumenvale
