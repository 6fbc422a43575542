/*
 * Decides when a caption list sticks to its newest line and when it leaves the user alone. Content
 * updates, published frames and window events request a follow sync, which runs as one posted job
 * and scrolls to the rest while the list is pinned. User scrolling can switch the list from pinned
 * to reviewing, and an idle timer, measured from the last meaningful scroll, pins it again. Frame
 * heartbeats are compared with view updates to spot a stalled view, which is answered with redraws
 * and tiny window moves. The code belongs on the main executor; timers and observers reach it
 * there behind a liveness token.
 */
#include "App/Subtitle/CaptionFollowDriver.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"
#include "App/Window/WindowNotificationNames.hpp"
#include "Core/Log/LumenvaleFileLogger.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"
#include "Platform/System/WindowSystem.hpp"

namespace lumenvale {

namespace caption_follow_driver {

// Far enough back that every "since" comparison passes, yet finite, so differences stay printable.
constexpr double distantPast = -1.0e9;

// Keeps three decimals for the event fields, so 12.34567 is reported as 12.346.
double rounded3(double value) { return std::round(value * 1000.0) / 1000.0; }

// Cuts the fraction off rather than rounding, so 12.9 prints as 12. The value must be finite and
// fit a long long, since the conversion is undefined otherwise.
std::string integerText(double value) { return std::to_string(static_cast<long long>(value)); }

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The rest of a list that follows: the document's bottom, or higher by up to the slack when the viewport's top
// would cut a row there, so the oldest row in view shows whole.
double wholeRowRest(double bottom, const CaptionScrollSurface::Reading& reading) {
    // Only a row whose content is cut matters: a rest within half a point of a row's top or
    // content bottom counts as being on that edge. For a rest of 600, a row from 590 to 640 is
    // cut. With a slack of 20 the 10 points fit and the rest becomes 590; with a slack of 5 it
    // stays at 600.
    for (const CaptionScrollSurface::RowSpan& row : reading.rowSpans) {
        if (row.top + 0.5 < bottom && bottom < row.contentBottom - 0.5) {
            return bottom - row.top <= reading.bottomSlack + 0.5 ? std::max(0.0, row.top) : bottom;
        }
    }
    return bottom;
}

// A payload of another type, or an empty one, gives null, which windowOcclusionChanged ignores.
// The pointer comes from a WindowSystem::Window*, so the observer may cast it back to that type.
const void* windowOf(const std::any& payload) {
    if (const auto* window = std::any_cast<WindowSystem::Window*>(&payload)) return *window;
    return nullptr;
}

}  // namespace caption_follow_driver

using caption_follow_driver::distantPast;
using caption_follow_driver::rounded3;

// These keys are merged flat into an event by recordFollowEvent and replace fields of the same
// name, so a new key here must not clash with the ones callers pass.
nlohmann::json CaptionFollowDriver::ScrollGeometry::fields() const {
    return {{"overflowing", overflowing},
            {"flipped", flipped},
            {"clipY", rounded3(clipY)},
            {"clipHeight", rounded3(clipHeight)},
            {"clipMaxY", rounded3(clipMaxY)},
            {"documentHeight", rounded3(documentHeight)},
            {"contentInsetTop", rounded3(contentInsetTop)},
            {"contentInsetBottom", rounded3(contentInsetBottom)},
            {"legalBottomY", rounded3(legalBottomY)},
            {"legalBottomDelta", rounded3(legalBottomDelta)},
            {"legacyDistanceFromBottom", rounded3(legacyDistanceFromBottom)},
            {"rows", rows}};
}

nlohmann::json CaptionFollowDriver::UserScrollMotion::fields() const {
    return {{"deltaY", rounded3(deltaY)},
            {"legalDeltaChange", rounded3(legalDeltaChange)},
            {"meaningfulUserScroll", meaningfulUserScroll}};
}

using Coordinator = CaptionFollowDriver::Coordinator;

// environment_ is declared first and therefore initialised first, which is what lets now() be used
// among the initialisers. The layout-freeze clock starts at the present, while the rate limits
// start in the distant past so that the first event of each kind passes.
Coordinator::Coordinator(Environment environment, CaptionFollowState& follow, double idleReturnDelay,
                         DiagnosticsRecorder diagnosticsRecorder)
    : environment_(std::move(environment)),
      follow_(follow),
      diagnosticsRecorder_(std::move(diagnosticsRecorder)),
      lastLiveScrollNotificationAt_(distantPast),
      lastScrollSampleAt_(distantPast),
      lastRevisionAt_(distantPast),
      lastNudgeAt_(distantPast),
      lastPreventiveNudgeAt_(distantPast),
      lastDocFrameChangeAt_(now()),
      lastBreadcrumbAt_(distantPast),
      idleReturnDelay_(clampedDelay(idleReturnDelay)) {
    NotificationCenter& center = environment_.notifications;
    Executor& main = environment_.mainExecutor;
    const WeakToken token = alive_.token();
    // Observers run on the main executor, so each checks the coordinator is still there.
    observers_.push_back(center.addObserver(
        std::string(WindowNotificationNames::didChangeOcclusionState), main, [this, token](const std::any& payload) {
            if (const WeakToken::Lock lock = token.lock()) {
                const void* window = caption_follow_driver::windowOf(payload);
                const bool visible =
                    window != nullptr && static_cast<const WindowSystem::Window*>(window)->isVisible();
                windowOcclusionChanged(window, visible);
            }
        }));
    observers_.push_back(center.addObserver(std::string(WindowNotificationNames::didChangeScreen), main,
                                            [this, token](const std::any&) {
                                                if (const WeakToken::Lock lock = token.lock()) screenParametersChanged();
                                            }));
    observers_.push_back(center.addObserver(std::string(liveCaptionFramePublished), main,
                                            [this, token](const std::any&) {
                                                if (const WeakToken::Lock lock = token.lock()) frameHeartbeat();
                                            }));
}

// Teardown cancels the timers and drops the observers; invalidating the token then turns jobs
// already posted to the main executor into no-ops.
Coordinator::~Coordinator() {
    teardown();
    alive_.invalidate();
}

double Coordinator::clampedDelay(double seconds) {
    if (!(seconds >= 1.0)) return 1.0;
    return std::min(seconds, 60.0);
}

void Coordinator::logNotice(const std::string& text) const {
    if (environment_.notice) {
        environment_.notice(text);
    } else {
        LumenvaleLog::ui().notice(text);
    }
}

// Sends one event to both the diagnostics recorder and the runtime log, under different name
// prefixes. The pinned and reviewing state is read at the moment of the call, so callers change
// state first when the event should show the new one. Fields that are not an object are replaced
// by an empty one.
void Coordinator::recordFollowEvent(std::string_view name, const std::optional<ScrollGeometry>& geometry,
                                    nlohmann::json fields, bool important) {
    if (!fields.is_object()) fields = nlohmann::json::object();
    fields["isPinned"] = isPinned_;
    fields["isReviewing"] = follow_.isReviewing.get();
    if (geometry) {
        const nlohmann::json geometryFields = geometry->fields();
        for (const auto& [key, value] : geometryFields.items()) fields[key] = value;
    }
    if (diagnosticsRecorder_) diagnosticsRecorder_("follow." + std::string(name), fields);
    const std::string eventName = "caption.follow." + std::string(name);
    if (environment_.runtimeEvent) {
        environment_.runtimeEvent(eventName, fields, important);
    } else {
        LumenvaleFileLogger::shared().event(eventName, fields, important);
    }
}

// ---- Attachment ------------------------------------------------------------------------------------------------

void Coordinator::attach(CaptionScrollSurface* surface) {
    if (surface == nullptr) return;
    // Attaching the current surface again changes nothing. A new one starts with a fresh
    // layout-freeze count, so revisions counted against the old surface cannot trigger a nudge.
    // The pointer is only borrowed: it must be detached before the surface is destroyed, because
    // later jobs read through it.
    if (surface != scrollView_) {
        detachScroll();
        scrollView_ = surface;
        logNotice("caption follow: attached to NSScrollView");
        recordFollowEvent("attached", scrollGeometry(), nlohmann::json::object(), true);
        lastDocFrameChangeAt_ = now();
        revisionsSinceDocFrameChange_ = 0;
        scheduleFollowSync();
    }
}

void Coordinator::detachScroll() { scrollView_ = nullptr; }

// The idle timer is cancelled before the surface is detached, so its cancellation event can still
// carry geometry. Calling this twice is harmless, as the destructor does after an explicit
// teardown.
void Coordinator::teardown() {
    cancelIdleReturn("teardown");
    if (pendingHeal_) pendingHeal_->cancel();
    pendingHeal_.reset();
    observers_.clear();
    detachScroll();
}

void Coordinator::update(double idleReturnDelay, DiagnosticsRecorder recorder, long long contentRevision) {
    const double delay = clampedDelay(idleReturnDelay);
    if (delay != idleReturnDelay_) {
        idleReturnDelay_ = delay;
        // An armed timer is restarted with the new delay, but the quiet time already passed still
        // counts: going from 10 to 20 seconds after 6 quiet ones leaves 14.
        if (!isPinned_ && idleTimer_) armIdleReturn("delayChanged");
    }
    diagnosticsRecorder_ = std::move(recorder);
    noteViewChannelAlive();
    // An unchanged revision still proves that the view is being updated and still requests a sync,
    // but it neither counts toward a layout freeze nor marks content dirty. The first call has
    // nothing to compare with and counts as new.
    if (lastContentRevision_ && *lastContentRevision_ == contentRevision) {
        scheduleFollowSync();
        return;
    }
    lastContentRevision_ = contentRevision;
    revisionsSinceDocFrameChange_ += 1;
    markContentDirty();
    scheduleFollowSync();
}

// ---- Geometry --------------------------------------------------------------------------------------------------

CaptionFollowDriver::ScrollGeometry Coordinator::scrollGeometry() const {
    ScrollGeometry g;
    if (scrollView_ == nullptr) return g;
    const CaptionScrollSurface::Reading r = scrollView_->read();
    g.clipY = r.clipY;
    g.clipHeight = r.clipHeight;
    g.clipMaxY = r.clipY + r.clipHeight;
    g.contentInsetTop = r.contentInsetTop;
    g.contentInsetBottom = r.contentInsetBottom;
    g.rows = r.rows;
    // Without a document the current position is taken as the rest, so the distance stays zero and
    // nothing asks for a jump.
    if (!r.hasDocument) {
        g.legalBottomY = r.clipY;
        return g;
    }
    const double visible = r.clipHeight - r.contentInsetTop - r.contentInsetBottom;
    // The one-point margin keeps rounding in the layout from making a list that just fits look
    // scrollable. With a clip height of 400, no insets and a document of 1000, the list overflows
    // and its rest is 600 before row alignment.
    g.overflowing = visible + 1.0 < r.documentHeight;
    // Top-down coordinates: the document always reads as flipped, and its rest is the largest offset when the
    // content overflows, else the top.
    g.flipped = true;
    g.documentHeight = r.documentHeight;
    g.legalBottomY =
        g.overflowing ? caption_follow_driver::wholeRowRest(std::max(0.0, r.documentHeight - r.clipHeight), r) : 0.0;
    // How far the viewport is above its rest; below it, toward the document's bottom, counts as at the rest.
    g.legalBottomDelta = std::max(0.0, g.legalBottomY - g.clipY);
    // Measured to the document's true bottom, without the row alignment. If the rest was lifted
    // from 600 to 590, this reads 10 while legalBottomDelta is 0.
    g.legacyDistanceFromBottom = std::max(0.0, r.documentHeight - g.clipMaxY);
    return g;
}

std::optional<CaptionFollowDriver::ScrollGeometry> Coordinator::currentGeometry() const {
    if (scrollView_ == nullptr) return std::nullopt;
    return scrollGeometry();
}

// Moves to the rest whether or not the list is pinned, so callers must decide first that it should
// follow. Returns the distance before the move, in either direction: a viewport left at 30 after
// the content shrank to fit has a jump of 30, though its legalBottomDelta is 0. Offsets of up to
// half a point are left alone to avoid needless scrolling.
double Coordinator::scrollToBottom() {
    if (scrollView_ == nullptr || !scrollView_->read().hasDocument) return 0;
    const ScrollGeometry g = scrollGeometry();
    const double jump = std::abs(g.clipY - g.legalBottomY);
    if (jump > 0.5) {
        scrollView_->scrollTo(g.legalBottomY);
        if (!g.overflowing) {
            logNotice("caption follow: re-homed viewport to legal rest (" +
                      caption_follow_driver::integerText(g.legalBottomY) + ")");
        }
    }
    return jump;
}

// ---- Follow sync -----------------------------------------------------------------------------------------------

void Coordinator::scheduleFollowSync() {
    // Any number of requests within one turn collapse into a single posted job. The flag is
    // cleared at the start of that job, so a request made while it runs posts another.
    if (followSyncScheduled_) return;
    followSyncScheduled_ = true;
    postIfAlive(environment_.mainExecutor, alive_.token(), [this] { performFollowSync(); });
}

void Coordinator::performFollowSync() {
    followSyncScheduled_ = false;
    if (!isPinned_ || scrollView_ == nullptr) return;
    // Taken before scrolling, because the check below needs the distance the list had to cover. A
    // jump longer than the viewport leaves no old row in view, so the viewport is also redrawn.
    const ScrollGeometry g = scrollGeometry();
    scrollToBottom();
    if (g.clipHeight < g.legalBottomDelta) {
        redrawViewport();
        recordFollowEvent("largeJumpHeal", g, {{"jumpDelta", rounded3(g.legalBottomDelta)}}, true);
        logNotice("caption follow: large-jump heal (" + caption_follow_driver::integerText(g.legalBottomDelta) +
                  "pt)");
    }
}

// ---- Live scrolling --------------------------------------------------------------------------------------------

void Coordinator::userWillStartLiveScroll() {
    if (scrollView_ == nullptr) return;
    userLiveScrollActive_ = true;
    lastLiveScrollNotificationAt_ = now();
    // Each gesture starts with clean flags and the current position as its baseline, so the first
    // step is measured from where the user began.
    gestureHadMeaningfulScroll_ = false;
    gestureReadsBack_ = false;
    const ScrollGeometry g = scrollGeometry();
    lastUserClipY_ = g.clipY;
    lastUserLegalBottomDelta_ = g.legalBottomDelta;
    recordFollowEvent("scrollWillStart", g, nlohmann::json::object(), false);
}

void Coordinator::userDidLiveScroll() {
    if (scrollView_ == nullptr) return;
    // Must be worked out before noteUserScrollMotion stores a position. That also limits the event
    // to the first step of a gesture that had no start.
    const bool withoutStart = !userLiveScrollActive_ && !lastUserClipY_;
    lastLiveScrollNotificationAt_ = now();
    const ScrollGeometry g = scrollGeometry();
    if (withoutStart) recordFollowEvent("didLiveScrollWithoutStart", g, nlohmann::json::object(), true);
    const UserScrollMotion motion = noteUserScrollMotion(g);
    if (scrollView_ != nullptr) {
        bool next = true;
        // The two thresholds differ so that the state does not flicker near the bottom. At 40
        // points above the rest a reviewing list keeps reviewing, since it resumes only within 12,
        // and a pinned list keeps following, since review normally starts at 64. A list that fits
        // is always pinned, and a pinned one stays so until the gesture has moved meaningfully.
        if (!g.overflowing) {
            next = true;
        } else if (!isPinned_) {
            next = g.legalBottomDelta <= followResumeThreshold;
        } else if (gestureHadMeaningfulScroll_ || motion.meaningfulUserScroll) {
            next = !entersReview(g.legalBottomDelta);
        }
        setPinned(next, "didLiveScroll", g, motion.fields());
    }
    maybeRecordScrollSample("didLiveScroll", g, motion);
}

// Compares with the previous step and then makes this step the new baseline, so it must run once
// per step. Without a baseline the motion is zero. The threshold applies to each step, not to
// their sum: a step of 2 points counts, while one of 1 point does not. Once a step counts, the
// gesture keeps its flag until it ends, and the idle return is measured from that moment.
CaptionFollowDriver::UserScrollMotion Coordinator::noteUserScrollMotion(const ScrollGeometry& g) {
    const double previousClipY = lastUserClipY_.value_or(g.clipY);
    const double previousDelta = lastUserLegalBottomDelta_.value_or(g.legalBottomDelta);
    lastUserClipY_ = g.clipY;
    lastUserLegalBottomDelta_ = g.legalBottomDelta;
    UserScrollMotion motion;
    motion.deltaY = g.clipY - previousClipY;
    motion.legalDeltaChange = g.legalBottomDelta - previousDelta;
    motion.meaningfulUserScroll = std::abs(motion.deltaY) >= meaningfulScrollThreshold;
    if (motion.meaningfulUserScroll) {
        gestureHadMeaningfulScroll_ = true;
        lastMeaningfulUserScrollAt_ = now();
    }
    return motion;
}

void Coordinator::maybeRecordScrollSample(const std::string& reason, const ScrollGeometry& g,
                                          const UserScrollMotion& motion) {
    const double at = now();
    // Scroll steps arrive in quick succession, so at most one sample is recorded per interval,
    // across gestures as well.
    if (at - lastScrollSampleAt_ < scrollSampleInterval) return;
    lastScrollSampleAt_ = at;
    nlohmann::json fields = motion.fields();
    fields["reason"] = reason;
    recordFollowEvent("scrollSample", g, std::move(fields), false);
}

void Coordinator::userDidEndLiveScroll() {
    if (scrollView_ == nullptr) return;
    lastLiveScrollNotificationAt_ = now();
    const ScrollGeometry g = scrollGeometry();
    const UserScrollMotion motion = noteUserScrollMotion(g);
    if (scrollView_ != nullptr) {
        // Kept from before setPinned, since it selects the threshold: a reviewing list needs to be
        // within 12 points to resume, a pinned one enters review only as entersReview decides. A
        // pinned list let go at 40 points therefore glides back to its rest.
        const bool reviewing = !isPinned_;
        if (g.overflowing && (reviewing || gestureHadMeaningfulScroll_ || motion.meaningfulUserScroll)) {
            const bool next = reviewing ? g.legalBottomDelta <= followResumeThreshold
                                        : !entersReview(g.legalBottomDelta);
            setPinned(next, "didEndLiveScroll", g, motion.fields());
            if (next) scrollToBottom();
        } else {
            // A small accidental drag snaps back to the newest line.
            setPinned(true, "didEndLiveScroll", g, motion.fields());
            scrollToBottom();
        }
    }
    userLiveScrollActive_ = false;
    // Restarts the countdown for a list still in review. The event below reads the geometry again
    // because the list may have been scrolled since the first reading.
    if (!isPinned_) armIdleReturn("scrollEnded");
    recordFollowEvent("scrollDidEnd", currentGeometry(), motion.fields(), false);
    lastUserClipY_.reset();
    lastUserLegalBottomDelta_.reset();
    gestureHadMeaningfulScroll_ = false;
    gestureReadsBack_ = false;
}

void Coordinator::userIsReadingBack() { gestureReadsBack_ = true; }

// At 20 points above the rest, a gesture that reads back enters review because 20 exceeds 12,
// while another gesture keeps following because 20 is below 64.
bool Coordinator::entersReview(double legalBottomDelta) const {
    // A wheel notch is shorter than the review distance and a wheel has no momentum to carry it further: reading
    // back enters review as soon as the list is out of the band where it would resume following.
    return gestureReadsBack_ ? legalBottomDelta > followResumeThreshold : legalBottomDelta >= reviewEnterThreshold;
}

// The single place where the list changes between following and reviewing; an unchanged state
// returns at once and records nothing. The new state is stored before anything else, because the
// recorded events report it and armIdleReturn refuses to run while the list is pinned.
void Coordinator::setPinned(bool pinned, const std::string& reason, const std::optional<ScrollGeometry>& geometry,
                            const nlohmann::json& fields) {
    if (pinned == isPinned_) return;
    isPinned_ = pinned;
    if (follow_.isReviewing.get() != !pinned) CaptionFollowCoordinatorAccess::setReviewing(follow_, !pinned);
    if (pinned) cancelIdleReturn("pinned." + reason);
    const std::optional<ScrollGeometry> g = geometry ? geometry : currentGeometry();
    nlohmann::json merged = {{"nextPinned", pinned},
                             {"reason", reason},
                             {"reviewEnterThreshold", reviewEnterThreshold},
                             {"followResumeThreshold", followResumeThreshold}};
    if (fields.is_object()) {
        for (const auto& [key, value] : fields.items()) merged[key] = value;
    }
    recordFollowEvent("pinnedChanged", g, std::move(merged), true);
    if (!pinned) armIdleReturn("enteredReview." + reason);
    logNotice(std::string("caption follow: pinned=") + (pinned ? "true" : "false"));
}

// ---- Idle return -----------------------------------------------------------------------------------------------

void Coordinator::armIdleReturn(const std::string& reason) {
    if (isPinned_) return;
    const double at = now();
    // Time already spent quiet is deducted. With a delay of 10 and a last meaningful scroll 4
    // seconds ago, the timer fires in 6; after 12 quiet seconds it fires in 0.25, never at once.
    // Without any meaningful scroll so far the full delay applies.
    const double quiet = lastMeaningfulUserScrollAt_ ? at - *lastMeaningfulUserScrollAt_ : 0.0;
    const double fireIn = std::max(idleReturnDelay_ - quiet, 0.25);
    // Must come before the new arming time is stored, because cancelling an armed timer clears
    // that time.
    cancelIdleReturn("rearm." + reason);
    idleTimerArmedAt_ = at;
    const WeakToken token = alive_.token();
    Executor& main = environment_.mainExecutor;
    // The callback only posts to the main executor; the state is touched there, and only if the
    // coordinator still exists.
    idleTimer_ = environment_.timers.after(fireIn, [this, token, &main] {
        postIfAlive(main, token, [this] { handleIdleReturnFired(); });
    });
    recordFollowEvent("idleReturnArmed", currentGeometry(),
                      {{"reason", reason},
                       {"delaySeconds", idleReturnDelay_},
                       {"fireInSeconds", rounded3(fireIn)},
                       {"quietForSeconds", rounded3(std::max(quiet, 0.0))},
                       {"userLiveScrollActive", userLiveScrollActive_}},
                      true);
}

void Coordinator::cancelIdleReturn(const std::string& reason) {
    if (!idleTimer_) return;
    const double armedFor = idleTimerArmedAt_ ? now() - *idleTimerArmedAt_ : 0.0;
    idleTimer_->cancel();
    idleTimer_.reset();
    idleTimerArmedAt_.reset();
    recordFollowEvent("idleReturnCancelled", currentGeometry(),
                      {{"reason", reason},
                       {"armedForSeconds", rounded3(std::max(armedFor, 0.0))},
                       {"userLiveScrollActive", userLiveScrollActive_}},
                      caption_follow_driver::startsWith(reason, "pinned"));
}

void Coordinator::handleIdleReturnFired() {
    if (idleTimer_) idleTimer_->cancel();
    idleTimer_.reset();
    if (scrollView_ == nullptr) return;
    const double at = now();
    // Quiet time runs from the last meaningful scroll or, if there was none, from the arming of
    // the timer, which is why that time is cleared only afterwards.
    const double base = lastMeaningfulUserScrollAt_ ? *lastMeaningfulUserScrollAt_ : idleTimerArmedAt_.value_or(at);
    idleTimerArmedAt_.reset();
    const double quiet = at - base;
    const double recent = at - lastLiveScrollNotificationAt_;
    const ScrollGeometry g = scrollGeometry();
    const bool liveScrollIsRecent = recent < 0.75;
    recordFollowEvent("idleReturnFired", g,
                      {{"quietForSeconds", rounded3(std::max(quiet, 0.0))},
                       {"delaySeconds", idleReturnDelay_},
                       {"recentLiveScrollSeconds", rounded3(std::max(recent, 0.0))},
                       {"liveScrollIsRecent", liveScrollIsRecent},
                       {"userLiveScrollActive", userLiveScrollActive_}},
                      true);
    // A scroll step under 0.75 seconds ago means the user may still be moving, even if no step was
    // large enough to count as meaningful, so the return is put off.
    if (liveScrollIsRecent) {
        armIdleReturn("recentScroll");
        return;
    }
    // The 0.05 allows for a timer that fires slightly early. With a delay of 10, a quiet time of
    // 9.96 passes, while 9.9 arms the timer again for the minimum of 0.25 seconds.
    if (quiet + 0.05 < idleReturnDelay_) {
        armIdleReturn("quietTooShort");
        return;
    }
    setPinned(true, "idleReturn", g, nlohmann::json::object());
    userLiveScrollActive_ = false;
    lastUserClipY_.reset();
    lastUserLegalBottomDelta_.reset();
    gestureHadMeaningfulScroll_ = false;
    const double jump = scrollToBottom();
    redrawViewport();
    // The landing is measured one turn later, after work already queued has run. It is marked
    // important only when the list is still outside the follow band.
    postIfAlive(environment_.mainExecutor, alive_.token(), [this, jump] {
        if (scrollView_ == nullptr) return;
        const ScrollGeometry landed = scrollGeometry();
        recordFollowEvent("idleReturnLanded", landed, {{"jumpDelta", rounded3(jump)}},
                          landed.legalBottomDelta > followResumeThreshold);
    });
}

// ---- Healing ---------------------------------------------------------------------------------------------------

void Coordinator::markContentDirty() {
    contentDirtySinceRedraw_ = true;
    // A pending heal is not pushed back by newer content. A steady stream of captions therefore
    // still gets a heal about every three seconds instead of postponing it forever.
    if (pendingHeal_) return;
    const WeakToken token = alive_.token();
    Executor& main = environment_.mainExecutor;
    pendingHeal_ = environment_.timers.after(healDelay, [this, token, &main] {
        postIfAlive(main, token, [this] { healTick(); });
    });
}

void Coordinator::healTick() {
    pendingHeal_.reset();
    // A redraw since the timer was armed makes this one unnecessary. While the user reviews, the
    // dirty flag stays set, and the next content change arms a new heal.
    if (!contentDirtySinceRedraw_ || !isPinned_) return;
    if (scrollView_ == nullptr) return;
    scrollToBottom();
    redrawViewport();
}

void Coordinator::redrawViewport() {
    if (scrollView_ == nullptr || !scrollView_->read().hasDocument) return;
    scrollView_->redraw();
    const ScrollGeometry g = scrollGeometry();
    if (isPinned_ && g.overflowing) {
        // Moves the viewport one point up and back, for example 600 to 599 to 600, so that a
        // pinned list really scrolls. One point is above the half-point tolerance of
        // scrollToBottom, which would otherwise skip the way back. A list in review is redrawn
        // without being moved.
        scrollView_->scrollTo(std::max(0.0, g.clipY - 1.0));
        scrollToBottom();
    }
    contentDirtySinceRedraw_ = false;
}

void Coordinator::noteViewChannelAlive() {
    const double at = now();
    // The notice has to be written before the two resets below, as it reports how long the silence
    // lasted and how many heartbeats fell into it.
    if (stallSuspected_) {
        stallSuspected_ = false;
        logNotice("caption follow: view channel resumed after " +
                  caption_follow_driver::integerText(at - lastRevisionAt_) + "s (" +
                  std::to_string(heartbeatsSinceRevision_) + " heartbeats)");
    }
    lastRevisionAt_ = at;
    heartbeatsSinceRevision_ = 0;
}

// A change of the document's size proves that layout is working, so it clears both the stall and
// the layout-freeze counts.
void Coordinator::documentFrameChanged() {
    noteViewChannelAlive();
    lastDocFrameChangeAt_ = now();
    revisionsSinceDocFrameChange_ = 0;
    markContentDirty();
    scheduleFollowSync();
}

// Runs for each published caption frame, whether or not the view reacts to it. Frames that keep
// coming while update and documentFrameChanged stay silent are what reveals a stall.
void Coordinator::frameHeartbeat() {
    if (scrollView_ == nullptr) return;
    markContentDirty();
    scheduleFollowSync();
    heartbeatsSinceRevision_ += 1;
    const double at = now();
    preventiveNudgeIfNeeded(at);
    // Revisions that keep arriving while the document's size stands still suggest a frozen layout:
    // at least 8 of them and 30 seconds without a size change. A list in review is left out.
    if (isPinned_ && revisionsSinceDocFrameChange_ >= layoutFreezeMinRevisions &&
        at - lastDocFrameChangeAt_ >= layoutFreezeThreshold) {
        if (at - lastBreadcrumbAt_ >= breadcrumbInterval) {
            lastBreadcrumbAt_ = at;
            logNotice("caption follow: LAYOUT-FREEZE suspected \u2014 doc frame static " +
                      caption_follow_driver::integerText(at - lastDocFrameChangeAt_) + "s across " +
                      std::to_string(revisionsSinceDocFrameChange_) + " revisions");
        }
        if (at - lastNudgeAt_ >= nudgeCooldown) {
            lastNudgeAt_ = at;
            nudgeWindow("layout-freeze");
        }
    }
    const double silent = at - lastRevisionAt_;
    // Both conditions are needed: 5 heartbeats show that captions are flowing, and 10 seconds of
    // silence show that the view is not following. Three heartbeats in 20 seconds are not enough.
    if (heartbeatsSinceRevision_ >= stallMinHeartbeats && silent >= stallThreshold) {
        stallSuspected_ = true;
        logStallBreadcrumb(silent, at);
        // Shares its cooldown with the layout-freeze nudge, so one heartbeat that meets both
        // conditions moves the window only once.
        if (at - lastNudgeAt_ >= nudgeCooldown) {
            lastNudgeAt_ = at;
            nudgeWindow("stall");
        }
    }
}

void Coordinator::logStallBreadcrumb(double viewSilentFor, double at) {
    // The layout-freeze notice uses the same time stamp, so the two kinds together write at most
    // one notice per interval.
    if (at - lastBreadcrumbAt_ < breadcrumbInterval) return;
    lastBreadcrumbAt_ = at;
    if (scrollView_ == nullptr) return;
    const CaptionScrollSurface::Reading r = scrollView_->read();
    const std::string height = r.hasDocument ? caption_follow_driver::integerText(r.documentHeight) : "-1";
    const std::string visibility = scrollView_->hasWindow() && scrollView_->windowVisible() ? "visible" : "NOT-visible";
    logNotice("caption follow: STALL suspected \u2014 view silent " + caption_follow_driver::integerText(viewSilentFor) +
              "s, " + std::to_string(heartbeatsSinceRevision_) + " heartbeats, doc=" + height +
              "pt clipY=" + caption_follow_driver::integerText(r.clipY) + " rows=" + std::to_string(r.rows) +
              " occlusion=" + visibility + " pinned=" + (isPinned_ ? "true" : "false"));
}

void Coordinator::preventiveNudgeIfNeeded(double at) {
    if (at - lastPreventiveNudgeAt_ < preventiveNudgeInterval) return;
    // The time stamp is set only after these checks, so a full-screen or windowless spell does not
    // use up the interval and the next suitable heartbeat can nudge.
    if (scrollView_ == nullptr || !scrollView_->hasWindow() || scrollView_->windowFullScreen()) return;
    lastPreventiveNudgeAt_ = at;
    nudgeWindow("preventive");
}

void Coordinator::nudgeWindow(const std::string& reason) {
    if (scrollView_ == nullptr || !scrollView_->hasWindow()) return;
    logNotice("caption follow: window nudge heal [" + reason + "]");
    // Where the platform keeps windows where they are (Wayland), the notice is all that happens.
    if (!scrollView_->canMoveWindow()) return;
    scrollView_->moveWindowBy(1);
    // The way back waits for the next turn, so the window spends a moment displaced instead of
    // both moves cancelling out within one job. The surface is checked again because it may be
    // detached by then.
    postIfAlive(environment_.mainExecutor, alive_.token(), [this] {
        if (scrollView_ != nullptr && scrollView_->hasWindow()) scrollView_->moveWindowBy(-1);
    });
}

void Coordinator::windowOcclusionChanged(const void* window, bool visible) {
    // Only this list's own window becoming visible matters; other windows and windows being hidden
    // are ignored.
    if (scrollView_ == nullptr || window == nullptr || window != scrollView_->windowIdentity() || !visible) return;
    scheduleFollowSync();
    redrawViewport();
    logNotice("caption follow: occlusion\u2192visible heal");
}

void Coordinator::screenParametersChanged() {
    if (scrollView_ == nullptr || !scrollView_->hasWindow() || !scrollView_->windowVisible()) return;
    // The sync is posted and the redraw happens now: the redraw refreshes the viewport in either
    // state, and the later sync brings a pinned list to its rest once queued work has run.
    scheduleFollowSync();
    redrawViewport();
    logNotice("caption follow: screen-change heal");
}

}  // namespace lumenvale
