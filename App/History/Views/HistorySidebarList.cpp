/*
 * Draws a scrolling list of day headers and recording rows by hand, with no widget per row. Items,
 * selection and layout belong to the HistoryWindowModel; kept here are the hover, the scroll
 * position and the statuses last seen. refresh() brings the list in line with the model: it refits
 * the scroll range, drops an outdated hover, reveals a row if asked and repaints. Transcription
 * progress takes a path of its own, in which a shared ticker runs repaintChangedStatuses(). The
 * layout works in content coordinates, which are the viewport's plus the scroll bar's value.
 */
#include "App/History/Views/HistorySidebarList.hpp"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>

#include "App/History/HistoryWindowModel.hpp"
#include "App/History/Views/HistoryDateHeader.hpp"
#include "App/History/Views/HistoryRow.hpp"
#include "App/Refinement/FileTranscriptionProgress.hpp"
#include "App/Views/Accessibility/AccessibilityMenu.hpp"
#include "App/Views/Controls/OverlayScrollBar.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "App/Views/QtString.hpp"

namespace lumenvale {

// The model is held by reference and must outlive the list. liveRowRenders is an optional counter
// of the caller's, raised each time the live row is painted; null turns the counting off.
HistorySidebarList::HistorySidebarList(HistoryWindowModel& view, double* liveRowRenders, QWidget* parent)
    : QAbstractScrollArea(parent), view_(view), liveRowRenders_(liveRowRenders) {
    setFrameShape(QFrame::NoFrame);
    installOverlayScrollBar(*this);
    // Without tracking, move events arrive only while a button is held, and the hover would not
    // follow the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QAbstractScrollArea { background: transparent; }"));
    verticalScrollBar()->setSingleStep(24);
    refresh();
}

void HistorySidebarList::refresh() {
    const int content = static_cast<int>(std::ceil(view_.sidebarLayout().contentHeight()));
    // Content 1000 high in a viewport of 400 gives a range of 0 to 600; content that fits gives 0
    // to 0. The range is set before reveal() runs, since the scroll bar clamps the value it is
    // given to it.
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    // The hover is an index, and after an insertion or removal the same index may be another
    // recording. Comparing the id catches that, as well as an index now past the end.
    if (hover_ && (*hover_ >= view_.items().size() || view_.items()[*hover_].id != hoverID_)) {
        hover_.reset();
        hoverID_.reset();
    }
    // While the viewport has no height the request is not taken from the model; resizeEvent()
    // comes back here once there is room.
    if (viewport()->height() > 0) {
        if (const auto id = view_.takeRowToReveal()) reveal(*id);
    }
    viewport()->update();
}

// Scrolls as little as brings the row, and its day's header when the day is new, whole into sight.
void HistorySidebarList::reveal(const Uuid& id) {
    const auto index = view_.indexOf(id);
    if (!index) return;
    const auto span = view_.sidebarLayout().revealSpan(*index);
    if (!span) return;
    QScrollBar& bar = *verticalScrollBar();
    // Rounded outwards, so that a fraction of a pixel at either edge is in sight too.
    const int top = static_cast<int>(std::floor(span->first));
    const int bottom = static_cast<int>(std::ceil(span->second));
    int value = bar.value();
    // In a viewport of 400, a span from 500 to 554 moves the value from 0 to 154, and one from 100
    // to 154 moves it from 300 to 100. The top is tested last, so a span taller than the viewport
    // shows its beginning.
    if (bottom > value + viewport()->height()) value = bottom - viewport()->height();
    if (top < value) value = top;
    bar.setValue(value);
}

void HistorySidebarList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    refresh();
}

int HistorySidebarList::accessibleItemCount() const { return static_cast<int>(view_.items().size()); }

AccessibleControl::Item HistorySidebarList::accessibleItem(int index) const {
    // An index out of range gives a default item, as the list may have shrunk since the count was
    // read.
    if (index < 0 || static_cast<std::size_t>(index) >= view_.items().size()) return {};
    const HistoryItem& row = view_.items()[static_cast<std::size_t>(index)];
    QStringList parts{qt(row.date + " " + row.time), row.live ? qt(localized("录音中")) : qt(row.dur)};
    // The row's second line: a transcription's progress in place of the note, as the row shows it.
    if (const auto status = rowStatus(row)) {
        parts << *status;
    } else if (!row.note.empty()) {
        parts << qt(row.note);
    }
    QRect rect;
    if (const auto top = view_.sidebarLayout().rowTop(static_cast<std::size_t>(index))) {
        // The rectangle is relative to this widget, not to the viewport, hence the added origin. A
        // row scrolled out of sight gets a rectangle outside the visible area, and one the layout
        // has no top for keeps an empty one.
        const QPoint origin = viewport()->geometry().topLeft();
        rect = QRect(origin.x(), origin.y() + static_cast<int>(std::floor(*top)) - verticalScrollBar()->value(),
                     viewport()->width(), static_cast<int>(HistorySidebarLayout::rowHeight));
    }
    return {.name = parts.join(QStringLiteral("，")),
            .role = QAccessible::ListItem,
            .rect = rect,
            .selected = view_.isRowSelected(row),
            .focused = hasFocus() && view_.sel() == row.id};
}

void HistorySidebarList::pressAccessibleItem(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < view_.items().size())
        view_.rowClicked(view_.items()[static_cast<std::size_t>(index)].id);
}

// The index comes from the layout, so callers compare it with items() before they use it.
std::optional<std::size_t> HistorySidebarList::rowAt(const QPoint& point) const {
    return view_.sidebarLayout().rowAt(point.x(), point.y() + verticalScrollBar()->value(), viewport()->width());
}

// Takes a global point, so a drag can be followed from any window. The result is empty when the
// list is hidden, the point is outside the viewport, or no row's body lies under it.
std::optional<Uuid> HistorySidebarList::rowBodyAtGlobal(const QPoint& global) const {
    if (!isVisible()) return std::nullopt;
    const QPoint point = viewport()->mapFromGlobal(global);
    if (!viewport()->rect().contains(point)) return std::nullopt;
    const auto index =
        view_.sidebarLayout().rowBodyAt(point.x(), point.y() + verticalScrollBar()->value(), viewport()->width());
    if (!index || *index >= view_.items().size()) return std::nullopt;
    return view_.items()[*index].id;
}

void HistorySidebarList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const double offset = verticalScrollBar()->value();
    const double width = viewport()->width();
    const auto& layout = view_.sidebarLayout();
    const auto& items = view_.items();
    const auto& groups = view_.dateGroups();
    // A half-open range of layout entries, day headers included: last itself is not drawn.
    const auto [first, last] = layout.visibleRange(offset, offset + viewport()->height());
    lastPaintedRows_ = 0;
    for (std::size_t i = first; i < last; ++i) {
        const auto& entry = layout.entries()[i];
        const QRectF rect(0, entry.top - offset, width, entry.height);
        if (entry.kind == HistorySidebarLayout::Entry::Kind::header) {
            HistoryDateHeader::paint(painter, rect, qt(groups[entry.group].title));
            continue;
        }
        if (entry.item >= items.size()) continue;
        const HistoryItem& item = items[entry.item];
        // An empty hover_ compares unequal to every index, so no row is lit then. Both forms of
        // the status are passed because only the row knows the width left for it.
        HistoryRow::paint(painter, rect, item, view_.isRowSelected(item), hover_ == entry.item, rowStatus(item),
                          rowStatus(item, true));
        if (item.live && liveRowRenders_ != nullptr) *liveRowRenders_ += 1;
        ++lastPaintedRows_;
    }
}

// Only the line that changed is drawn again: a repaint of the whole list, each second of a transcription, woke the
// painter's helper threads for nothing, and so did a whole row's antialiased highlight.
void HistorySidebarList::repaintChangedStatuses() {
    // narrate(), called at the end, dereferences progress_ without a test of its own and relies on
    // this one.
    if (progress_ == nullptr) return;
    const double offset = verticalScrollBar()->value();
    const auto& layout = view_.sidebarLayout();
    const auto& items = view_.items();
    const auto [first, last] = layout.visibleRange(offset, offset + viewport()->height());
    std::map<Uuid, QString> shown;
    for (std::size_t i = first; i < last; ++i) {
        const auto& entry = layout.entries()[i];
        if (entry.kind == HistorySidebarLayout::Entry::Kind::header || entry.item >= items.size()) continue;
        const HistoryItem& item = items[entry.item];
        const auto status = rowStatus(item);
        const auto before = shownStatuses_.find(item.id);
        // A row not seen before counts as changed only if it has a status now. One that was seen
        // counts when its text differs or its status has gone, as the old text must then give way
        // to the note.
        const bool changed = before == shownStatuses_.end() ? status.has_value() : status != before->second;
        if (changed) viewport()->update(HistoryRow::statusLineRect(QRectF(0, entry.top - offset, viewport()->width(),
                                                                          entry.height)));
        if (status) shown.emplace(item.id, *status);
    }
    // Holds just the rows in sight that have a status. A row scrolled away is forgotten, and on
    // its return its status line is repainted once more by the next tick.
    shownStatuses_ = std::move(shown);
    narrate();
}

// Said of every row, in sight or not: a transcription's start, each quarter and its end.
void HistorySidebarList::narrate() {
    std::vector<TranscriptionProgressNarrator::Row> rows;
    for (const HistoryItem& item : view_.items()) {
        if (!item.recordingID) continue;
        // The date and time name the recording in the message, as its row may be out of sight.
        rows.push_back({*item.recordingID, item.date + " " + item.time, progress_->shown(*item.recordingID),
                        item.hasTranscript});
    }
    // The narrator is handed the complete list on each tick and returns only what is to be said
    // now.
    for (const std::string& message : narrator_.update(rows)) Accessibility::announce(this, qt(message));
}

// Keeps the addresses of both objects without owning them, so they must live as long as the list
// uses them. With a null progress no polling is asked for, and rowStatus() has only the
// unavailable reason to give.
void HistorySidebarList::setTranscriptionProgress(const FileTranscriptionProgress* progress, SharedTicker& ticker) {
    progress_ = progress;
    ticker_ = &ticker;
    progressReads_.reset();
    followProgress(isVisible());
}

// The rows' progress is polled only while the list is on screen: a hidden or minimised history window wakes nobody.
void HistorySidebarList::followProgress(bool showing) {
    // The list can be shown or hidden before setTranscriptionProgress() has supplied a ticker.
    if (ticker_ == nullptr) return;
    // The interval is converted to seconds, and dividing by 1000.0 keeps the fraction: 250
    // milliseconds would be 0.25, where an integer division gives 0.
    ticker_->follow(progressReads_, progress_ != nullptr && showing,
                    FileTranscriptionProgress::readIntervalMilliseconds / 1000.0, [this] { repaintChangedStatuses(); });
}

void HistorySidebarList::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    followProgress(true);
}

void HistorySidebarList::hideEvent(QHideEvent* event) {
    QAbstractScrollArea::hideEvent(event);
    followProgress(false);
}

// Decides what stands in for the note: the unavailable reason first, then the progress, otherwise
// nothing. A cancelled transcription still shows on a row with an empty note, where it hides only
// the placeholder.
std::optional<QString> HistorySidebarList::rowStatus(const HistoryItem& item, bool shorter) const {
    // Without its audio it is never transcribed: the reason stays in place of the note.
    if (!item.unavailableReason.empty()) return qt(item.unavailableReason);
    if (progress_ == nullptr || !item.recordingID) return std::nullopt;
    const auto shown = progress_->shown(*item.recordingID);
    // A cancel is remembered in the detail pane; the row keeps its own title.
    if (!shown || (shown->cancelled && !item.note.empty())) return std::nullopt;
    return qt(shorter ? FileTranscriptionProgress::shortLine(*shown, item.hasTranscript)
                      : FileTranscriptionProgress::line(*shown, item.hasTranscript));
}

void HistorySidebarList::setHover(std::optional<std::size_t> index) {
    if (index && *index >= view_.items().size()) index.reset();
    // Set before the early return: the index may be unchanged while the recording at it is another
    // one, and refresh() compares this id.
    hoverID_ = index ? std::optional<Uuid>(view_.items()[*index].id) : std::nullopt;
    // Spares a repaint of the list for each mouse move within one row.
    if (hover_ == index) return;
    hover_ = index;
    viewport()->update();
}

void HistorySidebarList::mouseMoveEvent(QMouseEvent* event) {
    setHover(rowAt(event->position().toPoint()));
    QAbstractScrollArea::mouseMoveEvent(event);
}

void HistorySidebarList::keyPressEvent(QKeyEvent* event) {
    const bool up = event->key() == Qt::Key_Up;
    // Arrow keys can carry the keypad modifier, on the number pad for one, so it is masked out. Up
    // or Down with another modifier, like the remaining keys, goes to the base class.
    if ((!up && event->key() != Qt::Key_Down) || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QAbstractScrollArea::keyPressEvent(event);
    event->accept();
    const auto selected = view_.moveSelection(up ? -1 : 1);
    // Comes before the focus notice, so that a row the model wants revealed has been scrolled into
    // place when its rectangle is asked for.
    refresh();
    if (const auto index = selected ? view_.indexOf(*selected) : std::nullopt)
        Accessibility::itemFocused(this, static_cast<int>(*index));
}

void HistorySidebarList::leaveEvent(QEvent* event) {
    setHover(std::nullopt);
    QAbstractScrollArea::leaveEvent(event);
}

void HistorySidebarList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const auto index = rowAt(event->position().toPoint());
    if (!index || *index >= view_.items().size()) return;
    view_.rowClicked(view_.items()[*index].id);
    event->accept();
}

void HistorySidebarList::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard (the Menu key, Shift+F10) the menu is the selected row's, opened beside it.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const auto selected = view_.sel() ? view_.indexOf(*view_.sel()) : std::nullopt;
        if (!selected || *selected >= view_.items().size()) return;
        const auto top = view_.sidebarLayout().rowTop(*selected).value_or(0) - verticalScrollBar()->value();
        // A row whose top is 540 in the content, scrolled by 300, has its middle at 240 + 27 = 267
        // in the viewport.
        const QPoint beside(viewport()->width() / 2, static_cast<int>(top + HistoryRow::height / 2));
        showRowMenu(*selected, viewport()->mapToGlobal(beside));
        return;
    }
    const auto index = rowAt(event->pos());
    if (!index || *index >= view_.items().size()) return;
    showRowMenu(*index, event->globalPos());
}

// The index must be valid: it is not checked here, and both callers test it first.
void HistorySidebarList::showRowMenu(std::size_t index, const QPoint& global) {
    // A copy, because popup() returns at once: the model's items may change while the menu is
    // open, and the actions below still need the recording it was opened for.
    const HistoryItem item = view_.items()[index];
    auto* menu = new QMenu(this);
    // Each call makes a new menu; without this they would pile up as children until the list is
    // destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    Accessibility::readEveryItem(*menu);
    QAction* open = menu->addAction(SymbolImages::icon("folder", Theme::txPrimary()), qt(localized("打开日志")));
    open->setEnabled(item.recordingID.has_value());
    connect(open, &QAction::triggered, this, [this, item] { view_.openDiagnosticsLog(item); });
    if (view_.offersTranscribeAgain(item)) {
        QAction* again = menu->addAction(qt(localized("重新转录")));
        again->setObjectName(QStringLiteral("transcribeAgain"));
        // Not while it is transcribed: the row shows its progress and the detail pane its cancel.
        const auto shown = progress_ != nullptr ? progress_->shown(*item.recordingID) : std::nullopt;
        // Enabled when nothing is known of a transcription or the last one was cancelled, greyed
        // while one runs.
        again->setEnabled(!shown || shown->cancelled);
        connect(again, &QAction::triggered, this, [this, item] { view_.transcribeAgain(item); });
        // Beside it while it runs, whether the recording has text already or not.
        if (shown && !shown->cancelled && view_.offersTranscriptionCancel(item)) {
            QAction* cancel = menu->addAction(qt(localized("取消转录")));
            // The visible text depends on the language; the object name gives a fixed handle on
            // the action.
            cancel->setObjectName(QStringLiteral("cancelTranscription"));
            connect(cancel, &QAction::triggered, this, [this, item] { view_.cancelTranscription(item); });
        }
    }
    // A recording still being made gets no delete entry.
    if (!item.live) {
        menu->addSeparator();
        QAction* remove = menu->addAction(qt(localized("删除此录音")));
        connect(remove, &QAction::triggered, this, [this, item] { view_.requestDelete(item); });
    }
    menu->popup(global);
}

bool HistorySidebarList::viewportEvent(QEvent* event) {
    // Rows are not widgets and have no tooltips of their own, so the request is answered here from
    // the pointer's position.
    if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const auto index = rowAt(help->pos());
    if (!index || *index >= view_.items().size()) {
        QToolTip::hideText();
        return true;
    }
    const HistoryItem& item = view_.items()[*index];
    const auto top = view_.sidebarLayout().rowTop(*index).value_or(0) - verticalScrollBar()->value();
    // Rebuilds the rectangle the row was painted in, so the helpers find the duration and the mark
    // where they are drawn.
    const QRectF row(0, top, viewport()->width(), HistoryRow::height);
    QString tip;
    if (HistoryRow::durationRect(row).contains(help->pos())) {
        tip = item.live ? qt(localized("录制中")) : qt(item.dur);
    } else if (item.hasBilingualTranscript && HistoryRow::translationMarkRect(row).contains(help->pos())) {
        tip = qt(localized("已保存译文"));
    }
    // Over the rest of the row, a tip left from the duration or the mark is taken down.
    if (tip.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(help->globalPos(), tip, viewport());
    }
    return true;
}

}  // namespace lumenvale
