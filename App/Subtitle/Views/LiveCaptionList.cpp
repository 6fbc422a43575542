#include "App/Subtitle/Views/LiveCaptionList.hpp"

#include <QEvent>
#include <QLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "App/Subtitle/Views/CaptionScrollArea.hpp"
#include "App/Subtitle/Views/CaptionStatusRow.hpp"
#include "App/Subtitle/Views/CaptionStripedRow.hpp"
#include "App/Subtitle/Views/CaptionTextView.hpp"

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

// A live row (a line still streaming, a status row) keeps its widget: its reveal and fade run on it.
bool isLive(const CaptionRowPlan& plan) {
    if (plan.kind == CaptionRowPlan::Kind::fullStatus || plan.kind == CaptionRowPlan::Kind::compactStatus) return true;
    return std::any_of(plan.lines.begin(), plan.lines.end(), [](const CaptionLinePlan& line) { return line.streaming; });
}

// Whether two renders' shared look is the same (the retry action aside, which only the status rows take).
bool sameLook(const CaptionRowContext& a, const CaptionRowContext& b) {
    return a.timers == b.timers && a.smoothStreaming == b.smoothStreaming && a.smoothPaceMS == b.smoothPaceMS &&
           a.highlightChanges == b.highlightChanges && a.highlightColor == b.highlightColor &&
           a.reduceMotion == b.reduceMotion && a.translationFontSize == b.translationFontSize &&
           a.statusColor == b.statusColor;
}

// How far past the viewport's edges rows stay widgets, so a scroll shows rows already laid out.
int keptMargin(int clipHeight) { return std::max(clipHeight, 200); }

}  // namespace live_caption_list

LiveCaptionList::LiveCaptionList(Environment environment, QWidget* parent)
    : QWidget(parent),
      environment_(std::move(environment)),
      scrollArea_(new CaptionScrollArea(environment_.timers, this)),
      document_(new QWidget),
      layout_(new QVBoxLayout(document_)),
      spacer_(new QWidget(document_)),
      above_(new QWidget(document_)),
      below_(new QWidget(document_)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrollArea_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    above_->setFixedHeight(0);
    below_->setFixedHeight(0);
    layout_->addWidget(above_);
    layout_->addWidget(below_);
    layout_->addWidget(spacer_);
    placed_ = {above_, below_, spacer_};
    tops_ = {0};
    // Rows sit at the top when they do not fill the viewport.
    layout_->addStretch(1);
    // The document is as tall as its rows at its width: the minimum a layout adds up from its rows' one-line hints
    // is measured at other widths and, near a row's wrap point, would leave a gap under the rows.
    document_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    scrollArea_->setWidget(document_);
    // setWidget turns auto-fill on; the window body's own colour and opacity show behind the rows.
    document_->setAutoFillBackground(false);
    // A new width changes every row's height.
    document_->installEventFilter(this);
    scrollArea_->viewport()->installEventFilter(this);

    CaptionFollowDriver::Coordinator::Environment driver{environment_.mainExecutor, environment_.timers,
                                                         environment_.clock, environment_.notifications,
                                                         environment_.runtimeEvent, environment_.notice};
    coordinator_ = std::make_unique<CaptionFollowDriver::Coordinator>(driver, follow_, 1, nullptr);
    reviewing_ = follow_.isReviewing.subscribe([this](const bool& reviewing) { applyReviewing(reviewing); });
    scrollArea_->setRowReader([this](CaptionScrollSurface::Reading& reading) {
        // Only the row at the top edge of the viewport at the document's bottom can be cut there.
        const int edge = static_cast<int>(std::max(0.0, reading.documentHeight - reading.clipHeight));
        if (const std::size_t row = rowReaching(edge); row < entries_.size()) {
            reading.rowSpans.push_back({double(rowTop(row)), double(rowContentBottom(row))});
        }
        // The newest row keeps at least the least bottom inset under it.
        reading.bottomSlack = std::max(0.0, spacer_->height() - SubtitleCaptionRowPlanner::minimumBottomInset);
    });
    // The list owns its scroll area, so it attaches to it directly rather than searching the tree for one.
    scrollArea_->setCoordinator(coordinator_.get());
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    // The rows a scroll brings near the viewport become widgets before it is drawn.
    const auto scrolled = [this] {
        place();
        hideCutRow(follow_.isReviewing.get());
    };
    connect(bar, &QScrollBar::valueChanged, this, scrolled);
    connect(bar, &QScrollBar::rangeChanged, this, scrolled);
}

LiveCaptionList::~LiveCaptionList() {
    reviewing_ = {};
    coordinator_->teardown();
    scrollArea_->setCoordinator(nullptr);
    scrollArea_->setRowReader({});
    scrollArea_->verticalScrollBar()->disconnect(this);
    document_->removeEventFilter(this);
}

CaptionRow* LiveCaptionList::row(const std::string& key) const {
    for (const Entry& entry : entries_) {
        if (entry.widget != nullptr && entry.plan.key == key) return entry.widget;
    }
    return nullptr;
}

void LiveCaptionList::render(const std::vector<CaptionRowPlan>& rows, const CaptionRowChanges& changes,
                             const CaptionRowContext& context, double bottomInset, double idleReturnDelay,
                             long long contentRevision, CaptionFollowDriver::DiagnosticsRecorder diagnosticsRecorder) {
    const bool lookChanged = !live_caption_list::sameLook(context, context_);
    context_ = context;
    takePlans(rows, changes, lookChanged);
    requestedBottomInset_ = static_cast<int>(std::lround(bottomInset));
    place();
    coordinator_->update(idleReturnDelay, std::move(diagnosticsRecorder), contentRevision);
    hideCutRow(follow_.isReviewing.get());
}

void LiveCaptionList::takePlans(const std::vector<CaptionRowPlan>& rows, const CaptionRowChanges& changes,
                                bool lookChanged) {
    const auto refresh = [&](Entry& entry, std::size_t index, const CaptionRowPlan& plan) {
        const bool changed = !(entry.plan == plan);
        if (changed) {
            entry.plan = plan;
            entry.height = -1;
            firstChanged_ = std::min(firstChanged_, index);
        }
        if (entry.widget != nullptr && (changed || lookChanged || live_caption_list::isLive(plan))) {
            entry.widget->apply(plan, context_);
        }
    };
    const auto sameRow = [&](std::size_t i) {
        return entries_[i].plan.key == rows[i].key && entries_[i].plan.kind == rows[i].kind;
    };
    // Most renders keep every row's key and change the last few rows' plans: the rows not named keep theirs.
    const std::size_t common = std::min(rows.size(), entries_.size());
    std::size_t same = 0;
    if (changes.all || lookChanged) {
        while (same < common && sameRow(same)) {
            refresh(entries_[same], same, rows[same]);
            ++same;
        }
    } else {
        same = common;
        for (const std::size_t i : changes.rows) {
            if (i >= common) break;
            if (!sameRow(i)) {
                same = i;
                break;
            }
            refresh(entries_[i], i, rows[i]);
        }
    }
    if (same < rows.size() || same < entries_.size()) {
        movedFrom_ = std::min(movedFrom_, same);
        firstChanged_ = std::min(firstChanged_, same);
        std::map<std::string, Entry> left;
        for (std::size_t i = same; i < entries_.size(); ++i) left.emplace(entries_[i].plan.key, std::move(entries_[i]));
        entries_.resize(same);
        for (std::size_t i = same; i < rows.size(); ++i) {
            Entry entry;
            if (auto found = left.find(rows[i].key); found != left.end() && found->second.plan.kind == rows[i].kind) {
                entry = std::move(found->second);
                left.erase(found);
            }
            refresh(entry, i, rows[i]);
            entries_.push_back(std::move(entry));
        }
        for (auto& [key, entry] : left) {
            if (entry.widget != nullptr) retired_.push_back(entry.widget);
        }
    }
    std::size_t live = entries_.empty() ? 0 : entries_.size() - 1;
    while (live > 0 && live_caption_list::isLive(entries_[live - 1].plan)) --live;
    if (live != liveStart_) {
        firstChanged_ = std::min({firstChanged_, live, liveStart_});
        // A live row that settles keeps its widget until the next placing looks at it.
        movedFrom_ = std::min({movedFrom_, live, liveStart_});
        liveStart_ = live;
    }
}

int LiveCaptionList::measuredHeight(Entry& entry) {
    if (entry.height >= 0) return entry.height;
    CaptionRow* row = entry.widget;
    if (row == nullptr) {
        // A row that is no widget is measured on a hidden one of its kind in the document, styled as the others.
        CaptionRow*& measuring = measuring_[entry.plan.kind];
        if (measuring == nullptr) {
            measuring = live_caption_list::makeRow(entry.plan.kind, document_);
            measuring->hide();
        }
        CaptionRowContext still = context_;
        still.timers = nullptr;
        measuring->apply(entry.plan, still);
        measuring->setTailRoom(entry.tailRoom);
        for (QWidget* line : measuring->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) line->setVisible(true);
        measuring->layout()->invalidate();
        row = measuring;
    }
    entry.height = std::max(0, row->heightForWidth(measuredWidth_));
    return entry.height;
}

void LiveCaptionList::measure() {
    if (const int width = document_->width(); width != measuredWidth_) {
        measuredWidth_ = width;
        for (Entry& entry : entries_) entry.height = -1;
        firstChanged_ = 0;
    }
    tops_.resize(liveStart_ + 1);
    tops_[0] = 0;
    for (std::size_t i = std::min(firstChanged_, liveStart_); i < liveStart_; ++i) {
        tops_[i + 1] = tops_[i] + measuredHeight(entries_[i]);
    }
    firstChanged_ = static_cast<std::size_t>(-1);
}

void LiveCaptionList::place() {
    // A scroll while placing (the layout moving the viewport) places again with the new offset.
    if (placing_) {
        placeAgain_ = true;
        return;
    }
    placing_ = true;
    for (int round = 0; round < 3; ++round) {
        placeAgain_ = false;
        placeOnce();
        if (!placeAgain_) break;
    }
    placing_ = false;
}

void LiveCaptionList::fitNewestSentence(int clip) {
    std::size_t newest = entries_.size();
    for (std::size_t i = entries_.size(); i-- > 0 && newest == entries_.size();) {
        if (entries_[i].plan.keepsTail) newest = i;
    }
    if (newest == entries_.size() || clip <= 0 || measuredWidth_ <= 0) return;
    // The rows after it (the line being said, a status) show whole under it; at least the least inset stays below.
    int after = 0;
    for (std::size_t i = newest + 1; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        if (entry.widget != nullptr) {
            after += std::max(0, entry.widget->heightForWidth(measuredWidth_));
        } else {
            after += measuredHeight(entry);
            entry.height = -1;
        }
    }
    const int room = std::max(1, clip - after - static_cast<int>(SubtitleCaptionRowPlanner::minimumBottomInset));
    Entry& entry = entries_[newest];
    if (entry.tailRoom == room) return;
    entry.tailRoom = room;
    entry.height = -1;
    firstChanged_ = std::min(firstChanged_, newest);
    if (entry.widget != nullptr) entry.widget->setTailRoom(room);
}

void LiveCaptionList::placeOnce() {
    measure();
    // Measured at the present width first; a new bound measures its row again.
    fitNewestSentence(scrollArea_->viewport()->height());
    measure();
    const int clip = scrollArea_->viewport()->height();
    // The room under the newest row gives way in a short window: the newest row shows, whole if it can.
    int newest = 0;
    for (std::size_t i = entries_.size(); i-- > 0 && newest == 0;) newest = measuredHeight(entries_[i]);
    if (const int inset = std::clamp(clip - newest, 0, requestedBottomInset_); spacer_->height() != inset) {
        spacer_->setFixedHeight(inset);
    }
    const int top = scrollArea_->verticalScrollBar()->value();
    const int margin = live_caption_list::keptMargin(clip);
    // The rows before the live ones that reach into the viewport or its margins.
    const auto settledEnd = tops_.begin() + static_cast<std::ptrdiff_t>(liveStart_);
    const auto begin = static_cast<std::size_t>(std::upper_bound(tops_.begin() + 1, tops_.end(), top - margin) -
                                                (tops_.begin() + 1));
    const auto end = std::max(
        begin, static_cast<std::size_t>(std::lower_bound(tops_.begin(), settledEnd, top + clip + margin) -
                                        tops_.begin()));
    const auto retireOutside = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < std::min(to, liveStart_); ++i) {
            Entry& entry = entries_[i];
            if (entry.widget != nullptr && (i < begin || i >= end)) {
                retired_.push_back(entry.widget);
                entry.widget = nullptr;
            }
        }
    };
    retireOutside(widgetsBegin_, widgetsEnd_);
    retireOutside(movedFrom_, liveStart_);
    widgetsBegin_ = begin;
    widgetsEnd_ = end;
    movedFrom_ = static_cast<std::size_t>(-1);
    const bool reviewing = follow_.isReviewing.get();
    std::vector<QWidget*> placed{above_};
    std::vector<CaptionRow*> shown;
    const auto keep = [&](std::size_t i) {
        Entry& entry = entries_[i];
        if (entry.widget == nullptr) {
            entry.widget = live_caption_list::makeRow(entry.plan.kind, document_);
            entry.widget->setReviewing(reviewing);
            entry.widget->apply(entry.plan, context_);
            entry.widget->setTailRoom(entry.tailRoom);
        }
        placed.push_back(entry.widget);
        shown.push_back(entry.widget);
    };
    for (std::size_t i = begin; i < end; ++i) keep(i);
    placed.push_back(below_);
    for (std::size_t i = liveStart_; i < entries_.size(); ++i) keep(i);
    placed.push_back(spacer_);
    if (placed != placed_) relayout(std::move(placed));
    above_->setFixedHeight(tops_[begin]);
    below_->setFixedHeight(tops_[liveStart_] - tops_[end]);
    for (CaptionRow* row : retired_) delete row;
    retired_.clear();
    shown_ = std::move(shown);
    layout_->activate();
}

// The rows before the live ones by their measured tops, the live ones by their widgets.
void LiveCaptionList::relayout(std::vector<QWidget*> placed) {
    // Only the widgets that come or go are taken out of the layout or put in: a row taken out and put back loses
    // the height the layout keeps for it. The rows a scroll brings in join at either end of those in view.
    const std::unordered_set<QWidget*> coming(placed.begin(), placed.end());
    std::vector<QWidget*> staying;
    for (QWidget* widget : placed_) {
        if (coming.contains(widget)) {
            staying.push_back(widget);
        } else {
            layout_->removeWidget(widget);
        }
    }
    const std::unordered_set<QWidget*> there(staying.begin(), staying.end());
    std::vector<QWidget*> kept;
    for (QWidget* widget : placed) {
        if (there.contains(widget)) kept.push_back(widget);
    }
    if (kept != staying) {
        // A row moved past another (a live row settling): the staying ones are placed again from the first moved.
        const auto from = static_cast<std::size_t>(
            std::mismatch(kept.begin(), kept.end(), staying.begin(), staying.end()).first - kept.begin());
        for (std::size_t i = from; i < staying.size(); ++i) layout_->removeWidget(staying[i]);
        staying.resize(from);
    }
    const std::unordered_set<QWidget*> laid(staying.begin(), staying.end());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (laid.contains(placed[i])) continue;
        layout_->insertWidget(static_cast<int>(i), placed[i]);
        placed[i]->show();
    }
    placed_ = std::move(placed);
}

int LiveCaptionList::rowTop(std::size_t index) const {
    if (index >= liveStart_ && entries_[index].widget != nullptr) return entries_[index].widget->y();
    return tops_[std::min(index, tops_.size() - 1)];
}

int LiveCaptionList::rowContentBottom(std::size_t index) const {
    const Entry& entry = entries_[index];
    if (index >= liveStart_ && entry.widget != nullptr) return live_caption_list::contentBottom(*entry.widget);
    const int bottom = index + 1 < tops_.size() ? tops_[index + 1] : tops_.back();
    return bottom - static_cast<int>(std::lround(entry.plan.bottomSpacing));
}

// The first row whose content reaches below y; the rows lie top to bottom, so a long session costs a few steps.
std::size_t LiveCaptionList::rowReaching(int y) const {
    std::size_t low = 0;
    std::size_t high = entries_.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (rowContentBottom(middle) <= y) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

bool LiveCaptionList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == document_ && event->type() == QEvent::Resize && document_->width() != measuredWidth_) place();
    // A taller or shorter viewport changes how much room under the newest row fits.
    if (watched == scrollArea_->viewport() && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(event)->oldSize().height() != scrollArea_->viewport()->height()) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void LiveCaptionList::setTopObstruction(int height) { scrollArea_->setTopMargin(std::max(0, height)); }

void LiveCaptionList::applyReviewing(bool reviewing) {
    for (CaptionRow* row : shown_) row->setReviewing(reviewing);
    hideCutRow(reviewing);
}

// A row that must stay though the top edge cuts it (at large fonts): the top of its first line wholly below `top`,
// so no line shows cut in half; 0 where no line is cut or none would show whole.
int LiveCaptionList::firstWholeLineBelow(const QWidget& row, int top, int bottom) const {
    int cutLineEnd = 0;
    int firstWhole = QWIDGETSIZE_MAX;
    for (QWidget* child : row.findChildren<QWidget*>()) {
        const auto* text = dynamic_cast<const CaptionTextView*>(child);
        if (text == nullptr || !text->isVisible()) continue;
        const int origin = text->mapTo(document_, QPoint(0, 0)).y();
        for (const auto& [lineTop, lineBottom] : text->lineBands()) {
            const int from = origin + static_cast<int>(std::floor(lineTop));
            const int to = origin + static_cast<int>(std::ceil(lineBottom));
            if (from < top && to > top) cutLineEnd = std::max(cutLineEnd, to);
            if (from >= top) firstWhole = std::min(firstWhole, from);
        }
    }
    if (cutLineEnd == 0 || firstWhole >= bottom) return 0;
    return std::min(firstWhole, cutLineEnd);
}

void LiveCaptionList::hideCutRow(bool reviewing) {
    const int top = scrollArea_->verticalScrollBar()->value();
    const int bottom = top + scrollArea_->viewport()->height();
    int hiddenAbove = 0;
    if (const std::size_t row = rowReaching(top); !reviewing && row < entries_.size()) {
        const int contentBottom = rowContentBottom(row);
        // A row cut at the top edge alone; one taller than the viewport stays, or nothing of it would show. The
        // newest committed row and the live rows stay too, cut if they must be: at large fonts one sentence with
        // its translation fills the view, and hiding it would leave only the live line, or nothing.
        // The rows from liveStart_ on are live, but for the last one, which may be a settled row.
        const std::size_t committedEnd =
            liveStart_ < entries_.size() && !live_caption_list::isLive(entries_[liveStart_].plan) ? liveStart_ + 1
                                                                                                : liveStart_;
        const bool older = row + 1 < committedEnd;
        if (older && rowTop(row) < top && top < contentBottom && contentBottom <= bottom) {
            hiddenAbove = row < liveStart_ ? tops_[row + 1] : entries_[row].widget->geometry().bottom() + 1;
        } else if (rowTop(row) < top) {
            hiddenAbove = firstWholeLineBelow(*entries_[row].widget, top, bottom);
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
