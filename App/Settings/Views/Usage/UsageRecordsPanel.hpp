#pragma once
#include <functional>
#include <string>
#include <vector>

#include "App/Settings/Usage/UsageRange.hpp"
#include "App/Settings/Usage/UsageStatsRecord.hpp"
#include "App/Settings/Views/Usage/UsagePanel.hpp"

class QLabel;

namespace lumenvale {

class UsageCountPill;
class UsagePanelTitle;
class UsageRecordRow;

// The period's recordings, newest first, under "录音记录" and a pill with their number. Rows are built a page at a
// time: a 1-point marker after the last shown row asks for the next page when it comes into view.
class UsageRecordsPanel final : public UsagePanel {
public:
    // Month and day of a start time, as the rows show it.
    using DateText = std::function<QString(double startedAt)>;

    UsageRecordsPanel(int pageSize, DateText dateText, QWidget* parent = nullptr);

    // A new range, period title or number of records goes back to the first page; the first content does not.
    void setContent(UsageRange range, const std::string& rangeTitle, std::vector<UsageStatsRecord> records);
    // The marker came into view: one more page, never beyond the records.
    void revealNextPage();

    int visibleLimit() const { return visibleLimit_; }
    int shownRowCount() const { return static_cast<int>(rows_.size()); }
    const std::vector<UsageRecordRow*>& rows() const { return rows_; }
    // Null when every record is shown.
    QWidget* pagingMarker() const { return marker_; }
    QLabel* emptyText() const { return empty_; }
    UsageCountPill* pill() const { return pill_; }
    UsagePanelTitle* title() const { return title_; }
    // Whether a divider follows the row at `index`.
    bool hasDividerAfter(int index) const;

private:
    void rebuild();

    int pageSize_;
    DateText dateText_;
    int visibleLimit_;
    bool hasContent_ = false;
    UsageRange range_ = UsageRange::week;
    std::string rangeTitle_;
    std::vector<UsageStatsRecord> records_;
    UsagePanelTitle* title_;
    UsageCountPill* pill_;
    QLabel* empty_;
    QWidget* list_;
    std::vector<UsageRecordRow*> rows_;
    std::vector<QWidget*> dividers_;
    QWidget* marker_ = nullptr;
};

}  // namespace lumenvale
