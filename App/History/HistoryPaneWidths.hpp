#pragma once
#include <functional>
#include <optional>

#include "Platform/System/DefaultsStore.hpp"

namespace lumenvale {

// The widths of the history window's sidebar and word statistics column: read once from the defaults, dragged
// within what the window leaves beside the transcript, written back when a drag ends. The window model owns it and
// tells it which columns show.
class HistoryPaneWidths {
public:
    struct Columns {
        // Whether the sidebar is collapsed and the inspector's column laid out, as the window model has them.
        std::function<bool()> sidebarCollapsed;
        std::function<bool()> inspectorRendered;
        // Sent after a width changed.
        std::function<void()> changed;
    };

    static constexpr double defaultSidebarWidth = 300;
    static constexpr double sidebarMinWidth = 240;
    static constexpr double sidebarMaxWidth = 420;
    static constexpr double defaultWordStatsWidth = 266;
    static constexpr double wordStatsMaxWidth = 420;
    static constexpr double nonEmptyBaseMinWidth = 680;
    static constexpr double emptyWindowMinWidth = 758;
    static constexpr double transcriptFloorWidth = 320;
    static constexpr double handleWidth = 10;
    static constexpr const char* sidebarWidthKey = "historySidebarWidth";
    static constexpr const char* wordStatsWidthKey = "historyWordStatsWidth";

    HistoryPaneWidths(DefaultsStore& defaults, Columns columns);

    double sidebarWidth() const { return sidebarWidth_; }
    double wordStatsWidth() const { return wordStatsWidth_; }
    // The window's minimum width with recordings listed: the transcript's floor beside the columns shown.
    double nonEmptyWindowMinWidth() const;
    // The window's minimum width: the columns' with recordings, 758 without.
    double windowMinWidth(bool hasContent) const { return hasContent ? nonEmptyWindowMinWidth() : emptyWindowMinWidth; }

    // The window's width; none while the view has no window.
    void setWindowWidth(std::optional<double> width) { windowWidth_ = width; }
    void sidebarDragChanged(double delta);
    void sidebarDragEnded();
    void wordStatsDragChanged(double delta);
    void wordStatsDragEnded();
    void setSidebarWidth(double width);
    void setWordStatsWidth(double width);

private:
    double windowWidthOr(double fallback) const { return windowWidth_.value_or(fallback); }

    DefaultsStore& defaults_;
    Columns columns_;
    std::optional<double> windowWidth_;
    double sidebarWidth_;
    std::optional<double> sidebarDragStartWidth_;
    double wordStatsWidth_;
    std::optional<double> wordStatsDragStartWidth_;
};

}  // namespace lumenvale
