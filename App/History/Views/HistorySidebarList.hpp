#pragma once
#include <QAbstractScrollArea>
#include <QString>
#include <map>
#include <optional>

#include "App/History/Shared/HistoryItem.hpp"
#include "App/History/TranscriptionProgressNarrator.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "Core/Runtime/Events/SharedTicker.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

class FileTranscriptionProgress;
class HistoryWindowModel;

// The sidebar's scrolling list of day headers and rows. It paints only the entries in sight, from the view's
// layout, so a list of ten thousand recordings costs what its visible rows cost; it reads no transcript.
// A click selects through the view, a secondary click opens the row menu. A screen reader finds each recording as a
// list item named by its date, time, length and note. With the keyboard focus, Up and Down move the selection
// from row to row and bring the selected row into sight. GUI thread only.
class HistorySidebarList final : public QAbstractScrollArea, public AccessibleControl {
    Q_OBJECT

public:
    // `liveRowRenders`, when given, counts every paint of the row of the recording in progress (the display
    // store's historySidebarLiveRowRenders).
    explicit HistorySidebarList(HistoryWindowModel& view, double* liveRowRenders = nullptr, QWidget* parent = nullptr);

    // Call after the view's list changed: the scroll range follows the content.
    void refresh();
    // The row whose 54-point body (inside the 8-point margins) is under a global position, for Shift-drags.
    std::optional<Uuid> rowBodyAtGlobal(const QPoint& global) const;
    // The list position under a point of the viewport, for clicks (the whole row width).
    std::optional<std::size_t> rowAt(const QPoint& viewportPoint) const;
    // How many row paints the last paint made: the rows in sight.
    int lastPaintedRows() const { return lastPaintedRows_; }

    // Where the rows read how far their transcriptions in flight have got, again every second on the window's beat
    // while the list shows; a row whose line changed repaints that line only. None shows notes only.
    void setTranscriptionProgress(const FileTranscriptionProgress* progress, SharedTicker& ticker);
    // The line a row shows in its note's place now, when it shows one; `shorter`, its form for a narrow row.
    std::optional<QString> rowStatus(const HistoryItem& item, bool shorter = false) const;

    // Opens the row menu ("打开日志", "重新转录", "删除此录音") for a list position at a global position.
    void showRowMenu(std::size_t index, const QPoint& global);

    QAccessible::Role accessibleRole() const override { return QAccessible::List; }
    int accessibleItemCount() const override;
    Item accessibleItem(int index) const override;
    void pressAccessibleItem(int index) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void setHover(std::optional<std::size_t> index);
    void reveal(const Uuid& id);

    HistoryWindowModel& view_;
    double* liveRowRenders_;
    std::optional<std::size_t> hover_;
    // The recording the pointer last moved onto: a row that moves under a still pointer (one above it left) is
    // not hovered until the pointer moves.
    std::optional<Uuid> hoverID_;
    int lastPaintedRows_ = 0;
    const FileTranscriptionProgress* progress_ = nullptr;
    SharedTicker* ticker_ = nullptr;
    void followProgress(bool showing);
    void repaintChangedStatuses();
    void narrate();
    Subscription progressReads_;
    // The transcription line each visible row showed at the last poll.
    std::map<Uuid, QString> shownStatuses_;
    TranscriptionProgressNarrator narrator_;
};

}  // namespace lumenvale
