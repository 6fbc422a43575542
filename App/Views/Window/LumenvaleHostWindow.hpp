#pragma once
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Window/Views/WindowControlButton.hpp"
#include "App/Window/WindowButtons.hpp"
#include "Platform/System/WindowSystem.hpp"

class QScrollBar;

namespace lumenvale {

class NotificationCenter;

// A top-level window without a title bar: translucent, resized from its edges through the window manager, moved
// by a press on its background, with its own close, minimise and zoom buttons. Closing hides it; it is never
// destroyed by a close, so showing it again shows the same widgets. It posts its window events on the notification
// centre its recipe names (WindowNotificationNames) with its handle as the payload. A screen reader meets it as a
// frame named by its title. GUI thread only.
class LumenvaleHostWindow final : public QWidget, public AccessibleControl {
    Q_OBJECT

public:
    QAccessible::Role accessibleRole() const override { return QAccessible::Window; }

    struct Recipe {
        QString title;
        QSize contentSize;
        QSize minimumSize;
        QSize maximumSize;  // empty: none
        bool zoomEnabled = true;
        // The zoom button and the desktop's full-screen request put the window in full screen.
        bool joinsFullScreen = true;
        // Where the window posts its events; none: it posts nowhere.
        NotificationCenter* notifications = nullptr;
        // Hidden, the window gives the image it paints into back (a window-sized shared-memory image on X11); the
        // next show makes it again. For a large window that is seldom open: the program idles all day with it closed.
        bool releasesImageWhenHidden = false;
        // More than 0: until the window first shows, its size is at most this share of its screen's available width
        // and height (never below its minimum), so a window kept on top leaves room for what it serves.
        double firstSizeScreenShare = 0;
        // While in use the window comes above a window kept on top; false: that window stays above it, so a large
        // window the person reads in never hides what the kept-on-top one shows.
        bool liftsAboveKeptWindows = true;
    };

    explicit LumenvaleHostWindow(const Recipe& recipe, QWidget* parent = nullptr);
    ~LumenvaleHostWindow() override;

    // The window as the settings store and the presenter see it.
    WindowSystem::Window& handle();
    const WindowSystem::Window& handle() const;
    WindowButtons& buttons();
    WindowControlButton* button(WindowControlButton::Kind kind) const;

    // Takes the root view and lays it over the whole window, under the buttons and the edge grips.
    void setRootView(QWidget* root);
    QWidget* rootView() const { return root_; }

    // Asked before a close hides the window (the subtitle window stops listening there).
    std::function<void()> willClose;
    // Hides the window without a close: a status-icon click, a second start or the toggle-window shortcut
    // put the window away and it shows again as it was, so nothing that a close ends is ended here.
    void orderOut();

    // Desktop states the window keeps and re-applies whenever it is mapped again.
    void setKeepAbove(bool above);
    void setSticky(bool sticky);
    void setSkipTaskbar(bool skip);
    bool keepsAbove() const { return keepAbove_; }
    // Above a window kept on top of the others while this one, not kept above itself but lifting, is asked for or
    // active.
    bool isLiftedAboveKeptWindows() const { return lifted_; }
    bool liftsAboveKeptWindows() const { return liftsAboveKeptWindows_; }
    // No larger than its screen's available area, and wholly on it. A minimum size larger than that area gives way
    // to it: the root view then compacts down to its own minimum, and scrolls where even that does not fit.
    void fitIntoScreen();
    // The minimum size asked for (recipe, views, the window system), before the screen bounds it. Views set it here
    // rather than through QWidget::setMinimumSize, which would first grow the window past a small screen.
    QSize requestedMinimumSize() const { return requestedMinimum_; }
    void setRequestedMinimumSize(QSize size);
    // The root view's offset while it scrolls; (0, 0) whenever the window holds it whole.
    QPoint contentScroll() const;
    QScrollBar* contentScrollBar(Qt::Orientation orientation) const;
    bool isSticky() const { return sticky_; }
    bool skipsTaskbar() const { return skipTaskbar_; }
    bool isInLiveResize() const { return liveResizeTimer_.isActive(); }
    // When the window was last asked to become key without having become active since (a rising number), else 0.
    // On X11 the window manager answers a request later: until then the window active before still looks active.
    std::uint64_t pendingKeyRequest() const { return pendingKeyRequest_; }
    void dropKeyRequest() { pendingKeyRequest_ = 0; }

    static constexpr int liveResizeEndMilliseconds = 200;
    static constexpr int edgeGripThickness = 6;

Q_SIGNALS:
    // A drag on an edge began (true) or has rested for liveResizeEndMilliseconds (false); for the window's own views.
    void liveResizeChanged(bool resizing);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class Handle;
    class Buttons;
    class EdgeGrip;

    void post(std::string_view name);
    void layoutOverlays();
    void applyDesktopStates();
    void applyNativeAbove();
    void releaseImage();
    void setLifted(bool lifted);
    // This window or a box of its own (a message box, a file dialog parented to it) is the active window.
    bool isInUse() const;
    QSize roomOnScreen() const;
    void followMinimumChange();
    void boundMinimumByScreen();
    void toggleZoom();
    bool backgroundDragAllowed(const QPoint& position) const;

    NotificationCenter* notifications_ = nullptr;
    std::unique_ptr<Handle> handle_;
    std::unique_ptr<Buttons> buttons_;
    QPointer<QWidget> root_;
    std::array<WindowControlButton*, 3> windowButtons_{};
    std::array<EdgeGrip*, 8> grips_{};
    QTimer liveResizeTimer_;
    QSize requestedMinimum_;
    QSize appliedMinimum_;
    bool boundingMinimum_ = false;
    QScrollBar* verticalScroll_ = nullptr;
    QScrollBar* horizontalScroll_ = nullptr;
    bool joinsFullScreen_;
    bool releasesImageWhenHidden_;
    double firstSizeScreenShare_;
    bool liftsAboveKeptWindows_;
    bool shownOnce_ = false;
    // Before the first show: the size within the recipe's share of the screen.
    void boundFirstSize();
    bool keepAbove_ = false;
    bool lifted_ = false;
    bool sticky_ = false;
    bool skipTaskbar_ = false;
    bool exposed_ = false;
    std::uint64_t pendingKeyRequest_ = 0;
};

}  // namespace lumenvale
