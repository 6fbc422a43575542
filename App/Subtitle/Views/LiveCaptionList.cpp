#include "App/Subtitle/Views/LiveCaptionList.hpp"

#include <QLayout>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "App/Subtitle/Views/CaptionScrollArea.hpp"
#include "App/Subtitle/Views/CaptionStatusRow.hpp"
#include "App/Subtitle/Views/CaptionStripedRow.hpp"

namespace lumenvale {

namespace live_caption_list {

CaptionRow* makeRow(CaptionRowPlan::Kind kind, QWidget* parent) {
    switch (kind) {
        case CaptionRowPlan::Kind::message:
        case CaptionRowPlan::Kind::striped:
            return new CaptionStripedRow(kind, parent);
        case CaptionRowPlan::Kind::fullStatus:
        case CaptionRowPlan::Kind::compactStatus:
            return new CaptionStatusRow(kind, parent);
    }
    return new CaptionStripedRow(kind, parent);
}

// Where the row's content ends in the document, the spacing under it left out.
int contentBottom(const CaptionRow& row) {
    const int spacing = row.layout() != nullptr ? row.layout()->contentsMargins().bottom() : 0;
    return row.geometry().bottom() + 1 - spacing;
}

// The first row whose content reaches below y; the rows lie top to bottom, so a long session costs a few steps.
std::vector<CaptionRow*>::const_iterator rowReaching(const std::vector<CaptionRow*>& rows, int y) {
    return std::partition_point(rows.begin(), rows.end(),
                                [y](const CaptionRow* row) { return contentBottom(*row) <= y; });
}

}  // namespace live_caption_list

LiveCaptionList::LiveCaptionList(Environment environment, QWidget* parent)
    : QWidget(parent),
      environment_(std::move(environment)),
      scrollArea_(new CaptionScrollArea(environment_.timers, this)),
      document_(new QWidget),
      layout_(new QVBoxLayout(document_)),
      spacer_(new QWidget(document_)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrollArea_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(spacer_);
    // Rows sit at the top when they do not fill the viewport.
    layout_->addStretch(1);
    scrollArea_->setWidget(document_);
    // setWidget turns auto-fill on; the window body's own colour and opacity show behind the rows.
    document_->setAutoFillBackground(false);

    CaptionFollowDriver::Coordinator::Environment driver{environment_.mainExecutor, environment_.timers,
                                                         environment_.clock, environment_.notifications,
                                                         environment_.runtimeEvent, environment_.notice};
    coordinator_ = std::make_unique<CaptionFollowDriver::Coordinator>(driver, follow_, 1, nullptr);
    reviewing_ = follow_.isReviewing.subscribe([this](const bool& reviewing) { applyReviewing(reviewing); });
    scrollArea_->setRowReader([this](CaptionScrollSurface::Reading& reading) {
        // Only the row at the top edge of the viewport at the document's bottom can be cut there.
        const int edge = static_cast<int>(std::max(0.0, reading.documentHeight - reading.clipHeight));
        if (const auto row = live_caption_list::rowReaching(order_, edge); row != order_.end()) {
            reading.rowSpans.push_back({double((*row)->y()), double(live_caption_list::contentBottom(**row))});
        }
        // The newest row keeps at least the least bottom inset under it.
        reading.bottomSlack = std::max(0.0, spacer_->height() - SubtitleCaptionRowPlanner::minimumBottomInset);
    });
    // The list owns its scroll area, so it attaches to it directly rather than searching the tree for one.
    scrollArea_->setCoordinator(coordinator_.get());
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { hideCutRow(follow_.isReviewing.get()); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { hideCutRow(follow_.isReviewing.get()); });
}

LiveCaptionList::~LiveCaptionList() {
    reviewing_ = {};
    coordinator_->teardown();
    scrollArea_->setCoordinator(nullptr);
    scrollArea_->setRowReader({});
    scrollArea_->verticalScrollBar()->disconnect(this);
}

CaptionRow* LiveCaptionList::row(const std::string& key) const {
    const auto found = rows_.find(key);
    return found == rows_.end() ? nullptr : found->second;
}

void LiveCaptionList::render(const std::vector<CaptionRowPlan>& rows, const CaptionRowContext& context,
                             double bottomInset, double idleReturnDelay, long long contentRevision,
                             CaptionFollowDriver::DiagnosticsRecorder diagnosticsRecorder) {
    std::map<std::string, CaptionRow*> kept;
    std::vector<CaptionRow*> order;
    order.reserve(rows.size());
    const bool reviewing = follow_.isReviewing.get();
    for (const CaptionRowPlan& plan : rows) {
        CaptionRow* row = nullptr;
        if (auto found = rows_.find(plan.key); found != rows_.end() && found->second->kind() == plan.kind) {
            row = found->second;
            rows_.erase(found);
        } else {
            row = live_caption_list::makeRow(plan.kind, document_);
            row->setReviewing(reviewing);
        }
        row->apply(plan, context);
        kept[plan.key] = row;
        order.push_back(row);
    }
    for (auto& [key, row] : rows_) delete row;
    rows_ = std::move(kept);
    // Only the rows after the last one still in its place are placed again. A row taken out of the layout and put
    // back loses the height the layout keeps for it, and measuring it again lays its text out: placing every row
    // again at each new line cost each update in proportion to the rows of the session so far.
    if (order != order_) {
        const auto kept = static_cast<std::size_t>(
            std::mismatch(order.begin(), order.end(), order_.begin(), order_.end()).first - order.begin());
        for (std::size_t i = kept; i < order_.size(); ++i) layout_->removeWidget(order_[i]);
        layout_->removeWidget(spacer_);
        for (std::size_t i = kept; i < order.size(); ++i) {
            layout_->insertWidget(static_cast<int>(i), order[i]);
            order[i]->show();
        }
        layout_->insertWidget(static_cast<int>(order.size()), spacer_);
        order_ = std::move(order);
    }
    spacer_->setFixedHeight(static_cast<int>(std::lround(bottomInset)));
    layout_->activate();
    coordinator_->update(idleReturnDelay, std::move(diagnosticsRecorder), contentRevision);
    hideCutRow(follow_.isReviewing.get());
}

void LiveCaptionList::setTopObstruction(int height) { scrollArea_->setTopMargin(std::max(0, height)); }

void LiveCaptionList::applyReviewing(bool reviewing) {
    for (CaptionRow* row : order_) row->setReviewing(reviewing);
    hideCutRow(reviewing);
}

void LiveCaptionList::hideCutRow(bool reviewing) {
    const int top = scrollArea_->verticalScrollBar()->value();
    const int bottom = top + scrollArea_->viewport()->height();
    int hiddenAbove = 0;
    if (const auto row = live_caption_list::rowReaching(order_, top); !reviewing && row != order_.end()) {
        const int contentBottom = live_caption_list::contentBottom(**row);
        // A row cut at the top edge alone; one taller than the viewport stays, or nothing of it would show.
        if ((*row)->y() < top && top < contentBottom && contentBottom <= bottom) {
            hiddenAbove = (*row)->geometry().bottom() + 1;
        }
    }
    if (hiddenAbove > 0) {
        // Everything below the cut row, however the document grows.
        const QRegion drawn(0, hiddenAbove, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (document_->mask() != drawn) document_->setMask(drawn);
    } else if (!document_->mask().isEmpty()) {
        document_->clearMask();
    }
}

}  // namespace lumenvale
