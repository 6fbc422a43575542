#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/Subtitle/CaptionFollowState.hpp"
#include "App/Subtitle/CaptionScrollSurface.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {

// Keeps a caption list on its newest line, lets the user review older lines and brings the list back after a
// quiet time; also heals a scroll view that stops redrawing. Qt-free: it works on a CaptionScrollSurface.
struct CaptionFollowDriver {
    // Receives each follow event as ("follow." + name, fields).
    using DiagnosticsRecorder = std::function<void(const std::string& name, const nlohmann::json& fields)>;

    // One reading of the attached scroll surface.
    struct ScrollGeometry {
        bool overflowing = false;
        bool flipped = false;
        double clipY = 0;
        double clipHeight = 0;
        double clipMaxY = 0;
        double documentHeight = 0;
        double contentInsetTop = 0;
        double contentInsetBottom = 0;
        double legalBottomY = 0;
        double legalBottomDelta = 0;
        double legacyDistanceFromBottom = 0;
        int rows = -1;

        nlohmann::json fields() const;
    };

    // One live-scroll step.
    struct UserScrollMotion {
        double deltaY = 0;
        double legalDeltaChange = 0;
        bool meaningfulUserScroll = false;

        nlohmann::json fields() const;
    };

    class Coordinator {
    public:
        struct Environment {
            Executor& mainExecutor;  // one posted job is one run-loop turn
            TimerService& timers;
            const Clock& clock;
            NotificationCenter& notifications;
            // Where "caption.follow.*" events go; the process's runtime log when empty.
            std::function<void(std::string_view name, const nlohmann::json& fields, bool important)> runtimeEvent;
            // Where the notices go; the ui logger when empty.
            std::function<void(const std::string& text)> notice;
        };

        static constexpr double healDelay = 3.0;
        static constexpr double stallThreshold = 10.0;
        static constexpr int stallMinHeartbeats = 5;
        static constexpr double nudgeCooldown = 30.0;
        static constexpr double preventiveNudgeInterval = 45.0;
        static constexpr double layoutFreezeThreshold = 30.0;
        static constexpr int layoutFreezeMinRevisions = 8;
        static constexpr double breadcrumbInterval = 5.0;
        static constexpr double reviewEnterThreshold = 64;
        static constexpr double followResumeThreshold = 12;
        static constexpr double meaningfulScrollThreshold = 1.5;
        static constexpr double scrollSampleInterval = 2.0;

        Coordinator(Environment environment, CaptionFollowState& follow, double idleReturnDelay,
                    DiagnosticsRecorder diagnosticsRecorder);
        ~Coordinator();
        Coordinator(const Coordinator&) = delete;
        Coordinator& operator=(const Coordinator&) = delete;

        static double clampedDelay(double seconds);

        // Attachment. A new surface replaces the old one; the same one only re-checks the document.
        void attach(CaptionScrollSurface* surface);
        void detachScroll();
        void teardown();
        CaptionScrollSurface* scrollView() const { return scrollView_; }

        // The list's update: the delay, the recorder and the content revision, in that order.
        void update(double idleReturnDelay, DiagnosticsRecorder recorder, long long contentRevision);

        ScrollGeometry scrollGeometry() const;
        double scrollToBottom();
        void scheduleFollowSync();
        void performFollowSync();

        // Live scrolling by the user; programmatic scrolling never calls these.
        void userWillStartLiveScroll();
        void userDidLiveScroll();
        void userDidEndLiveScroll();
        // The current live scroll is a plain wheel turned toward older rows: a person reading back. Such a
        // gesture enters review once it leaves the follow band, however short each notch is.
        void userIsReadingBack();

        void armIdleReturn(const std::string& reason);
        void cancelIdleReturn(const std::string& reason);
        void handleIdleReturnFired();

        // Healing.
        void markContentDirty();
        void healTick();
        void redrawViewport();
        void noteViewChannelAlive();
        void documentFrameChanged();
        void frameHeartbeat();
        void windowOcclusionChanged(const void* window, bool visible);
        void screenParametersChanged();

        bool isPinned() const { return isPinned_; }
        double idleReturnDelay() const { return idleReturnDelay_; }
        bool idleTimerArmed() const { return idleTimer_.has_value(); }
        bool healPending() const { return pendingHeal_.has_value(); }
        bool stallSuspected() const { return stallSuspected_; }
        bool contentDirtySinceRedraw() const { return contentDirtySinceRedraw_; }
        int revisionsSinceDocFrameChange() const { return revisionsSinceDocFrameChange_; }

    private:
        double now() const { return environment_.clock.monotonicNow(); }
        void recordFollowEvent(std::string_view name, const std::optional<ScrollGeometry>& geometry,
                               nlohmann::json fields, bool important);
        std::optional<ScrollGeometry> currentGeometry() const;
        void logNotice(const std::string& text) const;
        UserScrollMotion noteUserScrollMotion(const ScrollGeometry& geometry);
        // Whether the current gesture, at this distance from the rest, takes a following list into review.
        bool entersReview(double legalBottomDelta) const;
        void maybeRecordScrollSample(const std::string& reason, const ScrollGeometry& geometry,
                                     const UserScrollMotion& motion);
        void setPinned(bool pinned, const std::string& reason, const std::optional<ScrollGeometry>& geometry,
                       const nlohmann::json& fields);
        void preventiveNudgeIfNeeded(double at);
        void nudgeWindow(const std::string& reason);
        void logStallBreadcrumb(double viewSilentFor, double at);

        Environment environment_;
        CaptionFollowState& follow_;
        CaptionScrollSurface* scrollView_ = nullptr;
        DiagnosticsRecorder diagnosticsRecorder_;
        bool isPinned_ = true;
        std::optional<TimerHandle> idleTimer_;
        std::optional<double> idleTimerArmedAt_;
        bool userLiveScrollActive_ = false;
        bool gestureHadMeaningfulScroll_ = false;
        bool gestureReadsBack_ = false;
        std::optional<double> lastUserClipY_;
        std::optional<double> lastUserLegalBottomDelta_;
        std::optional<double> lastMeaningfulUserScrollAt_;
        double lastLiveScrollNotificationAt_;
        double lastScrollSampleAt_;
        bool followSyncScheduled_ = false;
        bool contentDirtySinceRedraw_ = false;
        std::optional<long long> lastContentRevision_;
        std::optional<TimerHandle> pendingHeal_;
        double lastRevisionAt_;
        int heartbeatsSinceRevision_ = 0;
        double lastNudgeAt_;
        double lastPreventiveNudgeAt_;
        double lastDocFrameChangeAt_;
        int revisionsSinceDocFrameChange_ = 0;
        double lastBreadcrumbAt_;
        bool stallSuspected_ = false;
        double idleReturnDelay_;
        std::vector<Subscription> observers_;
        WeakTokenOwner alive_;
    };
};

}  // namespace lumenvale
