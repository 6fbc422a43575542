/*
 * Shows a growing front part of the records it was given, or a line of text when there are none.
 * setContent stores new records and revealNextPage raises the limit; both use rebuild to bring the
 * header, rows, dividers and marker in line with that state. Rows that already show the right
 * record survive a rebuild, while dividers and the marker are made anew, so a marker pointer must
 * be fetched again afterwards.
 */
#include "App/Settings/Views/Usage/UsageRecordsPanel.hpp"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "App/Settings/Usage/UsageTexts.hpp"
#include "App/Settings/Views/Usage/UsageCountPill.hpp"
#include "App/Settings/Views/Usage/UsagePanelHeader.hpp"
#include "App/Settings/Views/Usage/UsagePanelTitle.hpp"
#include "App/Settings/Views/Usage/UsageRecordRow.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

// Returned without a parent; adding it to the list's layout hands it to list_. A plain widget
// fills itself with its Window colour only when automatic filling is on.
QWidget* usageRecordsDivider() {
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, Theme::line());
    divider->setPalette(palette);
    return divider;
}

}  // namespace

// A page size below 1 becomes 1, as otherwise revealNextPage could never move forward.
// visibleLimit_ can read pageSize_ because that member is declared before it.
UsageRecordsPanel::UsageRecordsPanel(int pageSize, DateText dateText, QWidget* parent)
    : UsagePanel(parent),
      pageSize_(std::max(1, pageSize)),
      dateText_(std::move(dateText)),
      visibleLimit_(pageSize_),
      title_(new UsagePanelTitle(qt(localized("录音记录")), 1)),
      pill_(new UsageCountPill),
      empty_(new QLabel(qt(localized("当前范围暂无录音记录")))),
      list_(new QWidget) {
    stack()->addWidget(new UsagePanelHeader(title_, pill_));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(86);
    empty_->setFont(Theme::font(13));
    QPalette palette = empty_->palette();
    palette.setColor(QPalette::WindowText, Theme::txTertiary());
    empty_->setPalette(palette);
    stack()->addWidget(empty_);
    auto* listStack = new QVBoxLayout(list_);
    listStack->setContentsMargins(0, 0, 0, 0);
    listStack->setSpacing(0);
    stack()->addWidget(list_);
    // Has to come last: rebuild uses the labels and casts list_'s layout to QVBoxLayout.
    rebuild();
}

void UsageRecordsPanel::setContent(UsageRange range, const std::string& rangeTitle,
                                   std::vector<UsageStatsRecord> records) {
    // Records replaced by the same number of others, under the same range and title, keep the
    // pages already revealed.
    if (hasContent_ && (range != range_ || rangeTitle != rangeTitle_ || records.size() != records_.size())) {
        visibleLimit_ = pageSize_;
    }
    hasContent_ = true;
    range_ = range;
    rangeTitle_ = rangeTitle;
    records_ = std::move(records);
    rebuild();
}

void UsageRecordsPanel::revealNextPage() {
    const int total = static_cast<int>(records_.size());
    if (visibleLimit_ >= total) return;
    // With pages of 20 and 45 records the limit goes 20, 40, 45, and then the check above ends it.
    visibleLimit_ = std::min(visibleLimit_ + pageSize_, total);
    rebuild();
}

bool UsageRecordsPanel::hasDividerAfter(int index) const {
    return index >= 0 && index < static_cast<int>(dividers_.size()) && dividers_[index] != nullptr;
}

void UsageRecordsPanel::rebuild() {
    const std::string period = range_ == UsageRange::all ? localized("全部时间") : rangeTitle_;
    title_->setSubtitle(qt(period + " · " + localized("来自本地历史录音")));
    pill_->setText(qt(formatRecordCount(static_cast<std::int64_t>(records_.size()))));
    empty_->setVisible(records_.empty());
    list_->setVisible(!records_.empty());

    auto* listStack = static_cast<QVBoxLayout*>(list_->layout());
    const int shown = std::min(visibleLimit_, static_cast<int>(records_.size()));
    // Rows are kept while they show the same records; a changed list builds its rows anew.
    int keep = 0;
    while (keep < shown && keep < static_cast<int>(rows_.size()) && rows_[keep]->record() == records_[keep]) ++keep;
    // Going from 20 to 40 rows keeps the first 20. Removing from the back leaves rows_ matching
    // records_ index by index.
    while (static_cast<int>(rows_.size()) > keep) {
        delete rows_.back();
        rows_.pop_back();
    }
    for (auto* divider : dividers_) delete divider;
    dividers_.clear();
    // Deleting a null marker does nothing. Emptying the layout below deletes only its items; the
    // kept row widgets still belong to list_ and are added again.
    delete marker_;
    marker_ = nullptr;
    while (listStack->count() > 0) delete listStack->takeAt(0);
    for (int index = keep; index < shown; ++index) rows_.push_back(new UsageRecordRow(records_[index], dateText_(records_[index].startedAt), list_));
    for (int index = 0; index < shown; ++index) {
        listStack->addWidget(rows_[index]);
        rows_[index]->show();
        QWidget* divider = nullptr;
        if (index + 1 < shown) {
            divider = usageRecordsDivider();
            listStack->addWidget(divider);
            divider->show();
        }
        // One entry for each shown row, null for the last one, which is what hasDividerAfter
        // relies on.
        dividers_.push_back(divider);
    }
    if (shown < static_cast<int>(records_.size())) {
        marker_ = new QWidget(list_);
        marker_->setFixedHeight(1);
        listStack->addWidget(marker_);
        marker_->show();
    }
}

}  // namespace lumenvale
