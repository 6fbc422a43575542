#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "App/Session/Display/LiveCaptionDisplayStore.hpp"
#include "App/Subtitle/CaptionFollowDriver.hpp"
#include "App/Subtitle/ReduceMotionPreference.hpp"
#include "App/Subtitle/SubtitleCaptionSettingsStore.hpp"
#include "App/Subtitle/SubtitleChromeState.hpp"
#include "App/Subtitle/SubtitleRootState.hpp"
#include "App/Subtitle/SubtitleWindowSettingsStore.hpp"
#include "App/Window/WindowButtonsChrome.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/Clock.hpp"

namespace lumenvale {

class MouseActivityTracker;
class RoundedWindow;
class SubtitleCaptionStage;
class SubtitleToastView;
class SubtitleToolbarBand;
class WindowDragOverlay;
class WindowReferenceReader;

// The whole content of the subtitle window: the body in the user's background colour and opacity with the caption
// stage inside, the toolbar band while the chrome shows, the window buttons in step with it, and the toast. It
// follows only the window settings snapshot, the chrome state and its own state; captions reach the stage alone.
class SubtitleView final : public QWidget {
public:
    struct Environment {
        // The view's decisions; an empty isFullScreen reads the state of the hosting window.
        SubtitleRootState::Environment root;
        const SubtitleCaptionSettingsStore& captionSettings;
        LiveCaptionDisplayStore& captionDisplay;
        // What the caption lists time their follow, healing and scrolling with.
        const Clock& clock;
        // Builds the toolbar the band hosts while the chrome shows; none leaves the band empty.
        std::function<QWidget*(SubtitleRootState&)> makeToolbar = {};
        // What the captions' retry button calls, where their follow events go besides the runtime log, and the
        // desktop's reduce-motion setting.
        std::function<void()> retryIncompleteTranslations;
        CaptionFollowDriver::DiagnosticsRecorder captionFollowRecorder;
        const ReduceMotionPreference* reduceMotion = nullptr;
        // What a click on the idle caption area's badge or texts runs.
        std::function<void()> startListening = {};
    };

    static constexpr int topbarHeight = 46;
    static constexpr double bodyCornerRadius = 24;
    static constexpr double dragExcludedTrailingWidth = 18;
    static constexpr QMargins captionViewportInsets{13, 20, 13, 0};

    explicit SubtitleView(Environment environment, QWidget* parent = nullptr);
    ~SubtitleView() override;

    const SubtitleRootState& rootState() const { return *rootState_; }
    SubtitleCaptionStage* captionStage() const { return stage_; }
    SubtitleToolbarBand* toolbarBand() const { return band_; }
    SubtitleToastView* toastView() const { return toast_; }
    RoundedWindow* body() const { return body_; }
    const WindowButtonsChrome& windowButtons() const { return windowButtons_; }
    // As narrow as the toolbar can fold: on a screen narrower than the window's own minimum the window gives way
    // down to this before its content scrolls.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    // Page Up, Page Down, Home and End anywhere in the window read the captions back, whatever holds the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Tab brings the toolbar out, so the keyboard reaches it wherever the pointer is.
    bool focusNextPrevChild(bool next) override;

private:
    void applyWindowSettings();
    void applyChrome();
    void applyBandObstruction();
    void applyToast();
    void windowChanged(QWidget* window);
    void layoutLayers();
    void focusMoved(QWidget* now);

    Environment environment_;
    std::unique_ptr<SubtitleRootState> rootState_;
    WindowButtonsChrome windowButtons_;
    MouseActivityTracker* tracker_;
    WindowReferenceReader* windowReader_;
    RoundedWindow* body_;
    QWidget* bodyContent_;
    QWidget* dragBackground_;
    SubtitleCaptionStage* stage_;
    WindowDragOverlay* dragOverlay_;
    SubtitleToolbarBand* band_;
    SubtitleToastView* toast_;
    // The window the view was put in; leaving it for good ends a running session.
    QPointer<QWidget> hostWindow_;
    bool leftWindow_ = false;
    // The window whose keys the view watches.
    QPointer<QWidget> keyWindow_;
    std::vector<Subscription> subscriptions_;
    QMetaObject::Connection focusWatch_;
};

}  // namespace lumenvale
