#pragma once
#include <QWidget>
#include <functional>

namespace lumenvale {

class PaneResizeHandle;

// The vertical divider between two panes: a 1-pixel hairline in a 10-pixel grab strip. It reports the drag distance
// and the end of the drag; the owner sets the pane widths.
class PaneResizeDivider final : public QWidget {
public:
    enum class LineEdge { leading, center, trailing };

    PaneResizeDivider(LineEdge lineEdge, std::function<void(double)> onChanged, std::function<void()> onEnded,
                      QWidget* parent = nullptr);

    PaneResizeHandle& handle() const { return *handle_; }
    // The hairline's x and the handle's pill fraction for an edge.
    static double lineX(LineEdge edge, double stripWidth);
    static double pillXFraction(LineEdge edge);
    static constexpr int stripWidth = 10;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    LineEdge lineEdge_;
    PaneResizeHandle* handle_;
};

}  // namespace lumenvale
