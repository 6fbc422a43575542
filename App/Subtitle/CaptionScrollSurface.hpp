#pragma once
#include <vector>

namespace lumenvale {

// What the follow driver needs of the scroll view that backs a caption list. Coordinates are top-down: the clip
// origin y is the scroll offset, 0 at the top of the content.
class CaptionScrollSurface {
public:
    // A row of the document from its top to the end of its content, the spacing under it left out.
    struct RowSpan {
        double top = 0;
        double contentBottom = 0;
    };

    struct Reading {
        bool hasDocument = false;
        double clipY = 0;
        double clipHeight = 0;
        double documentHeight = 0;
        double contentInsetTop = 0;
        double contentInsetBottom = 0;
        int rows = -1;  // the document's row count when it is a list of rows, else -1
        // The rows top to bottom, when the document is a list of rows; and how much of the clear space under the
        // newest row the rest may give up so that the oldest row in view shows whole.
        std::vector<RowSpan> rowSpans;
        double bottomSlack = 0;
    };

    virtual ~CaptionScrollSurface() = default;

    virtual Reading read() const = 0;
    // Moves the viewport so its top is at y (programmatic: no live-scroll callbacks).
    virtual void scrollTo(double y) = 0;
    // Lays the document out now and repaints it and the viewport.
    virtual void redraw() = 0;

    virtual bool hasWindow() const = 0;
    virtual bool windowVisible() const = 0;
    virtual bool windowFullScreen() const = 0;
    // Identity of the window, as notifications about windows carry it; null without a window.
    virtual const void* windowIdentity() const = 0;
    // Whether this platform lets a client move its own window (X11 does, Wayland does not).
    virtual bool canMoveWindow() const = 0;
    virtual void moveWindowBy(int dx) = 0;
};

}  // namespace lumenvale
