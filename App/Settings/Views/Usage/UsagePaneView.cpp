/*
 * Joins the usage state to its widgets. User actions in the hero, chart and records call into the
 * pane; its changed signal leads to render, which hands one snapshot to all the children and shows
 * or hides the loading overlay. Long record lists are built page by page, as scrolling, a changed
 * scroll range or a render brings the paging marker into view.
 */
#include "App/Settings/Views/Usage/UsagePaneView.hpp"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "App/Settings/Usage/UsageDates.hpp"
#include "App/Settings/Usage/UsageTexts.hpp"
#include "App/Settings/Views/Usage/UsageChartPanel.hpp"
#include "App/Settings/Views/Usage/UsageHero.hpp"
#include "App/Settings/Views/Usage/UsageLoadingOverlay.hpp"
#include "App/Settings/Views/Usage/UsageMetricGrid.hpp"
#include "App/Settings/Views/Usage/UsageRecordsPanel.hpp"
#include "App/Views/Controls/OverlayScrollBar.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

UsagePaneView::UsagePaneView(UsagePane::Environment environment, QWidget* parent)
    : QWidget(parent), pane_(std::make_unique<UsagePane>(std::move(environment))), scroll_(new QScrollArea(this)) {
    scroll_->setFrameShape(QFrame::NoFrame);
    installOverlayScrollBar(*scroll_);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);

    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(16, 14, 16, 42);
    stack->setSpacing(columnSpacing);
    stack->setAlignment(Qt::AlignTop);
    // The callbacks below capture the pane object on the heap through this reference, so they stay
    // valid after the constructor returns.
    UsagePane& pane = *pane_;
    hero_ = new UsageHero(pane.range(), [&pane](UsageRange range) { pane.setRange(range); });
    metrics_ = new UsageMetricGrid(3);
    chart_ = new UsageChartPanel([&pane] { pane.shiftAnchor(-1); }, [&pane] { pane.shiftAnchor(1); });
    records_ = new UsageRecordsPanel(pageSize, [&pane](double startedAt) {
        // The context is read at each call, so a row built later uses the calendar and locale of
        // that moment.
        auto context = pane.context();
        return qt(localizedDate(startedAt, "MMMd", context.calendar, context.locale));
    });
    stack->addWidget(hero_);
    stack->addWidget(metrics_);
    stack->addWidget(chart_);
    stack->addWidget(records_);
    scroll_->setWidget(column);
    // The window's backdrop shows through: setWidget turns the column's background on.
    column->setAutoFillBackground(false);

    // Created after the scroll area as its sibling, and raised when presented, so it lies over the
    // column and does not scroll with it.
    overlay_ = new UsageLoadingOverlay(this);

    auto* bar = scroll_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { revealVisibleRecordPages(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { revealVisibleRecordPages(); });
    changed_ = pane.changed.connect([this] { render(); });
    render();
}

// Members are destroyed in reverse order of declaration: the subscription goes first, then the
// pane it was made from.
UsagePaneView::~UsagePaneView() = default;

void UsagePaneView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as when a minimised window is
    // restored; they do not call appear again.
    if (!event->spontaneous()) pane_->appear();
}

void UsagePaneView::resizeEvent(QResizeEvent*) {
    scroll_->setGeometry(rect());
    overlay_->setGeometry(rect());
}

// Range, anchor and snapshot are read once and given to every part, so titles and figures describe
// the same state. None of the range set here returns to the pane, because the hero's control does
// not report a range set from code.
void UsagePaneView::render() {
    UsagePane& pane = *pane_;
    auto context = pane.context();
    const UsageRange range = pane.range();
    const double anchor = pane.anchorDate();
    const UsageStatsSnapshot& snapshot = pane.visibleSnapshot();
    const std::string title = rangeTitle(range, anchor, context);

    hero_->setContent(range, snapshot.totalMinutes, qt(title), qt(rangeSubtitle(range, anchor, context)));
    metrics_->setMetrics({
        {localized("录音次数"), formatRecordingCount(static_cast<std::int64_t>(snapshot.records.size())),
         std::nullopt},
        {averageLabel(range), formatMetricMinutes(snapshot.averageMinutes), formatMinutes(snapshot.averageMinutes)},
        {localized("已保存译文"), formatMetricMinutes(snapshot.translatedMinutes),
         formatMinutes(snapshot.translatedMinutes)},
    });
    chart_->setContent({snapshot.buckets, snapshot.peakBucket(), range, rangeStepperLabel(range, anchor, context),
                        range != UsageRange::all, pane.canGoNextPeriod()});
    records_->setContent(range, title, snapshot.records);
    overlay_->setPresented(pane.isCalculating());
    // The new rows are laid out on the next turn; only then can the marker be looked for.
    QTimer::singleShot(0, this, [this] { revealVisibleRecordPages(); });
}

void UsagePaneView::revealVisibleRecordPages() {
    QWidget* marker = records_->pagingMarker();
    // Visibility is asked relative to the column, so the answer does not depend on the pane itself
    // being on screen.
    if (marker == nullptr || !marker->isVisibleTo(scroll_->widget())) return;
    // Rows just built have no place yet: lay them out before asking where the marker is.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The layout pass can change the scroll range and so enter this method again, which may
    // already have revealed a page. The old pointer is therefore compared and not used until it is
    // known to be current.
    if (records_->pagingMarker() != marker) return;
    QWidget* viewport = scroll_->viewport();
    // In viewport coordinates: with a viewport 500 high, a marker 20 high at y 520 is out of
    // sight; scrolled by 30 it starts at 490 and the next page is revealed.
    const QRect markerInViewport(marker->mapTo(viewport, QPoint(0, 0)), marker->size());
    if (!viewport->rect().intersects(markerInViewport)) return;
    records_->revealNextPage();
    // One page per turn of the event loop, checked again each time, so a viewport taller than a
    // page is filled. The chain ends when the marker is gone, hidden or outside the viewport.
    QTimer::singleShot(0, this, [this] { revealVisibleRecordPages(); });
}

}  // namespace lumenvale
