#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Core/Caption/ASREvent.hpp"
#include "Core/Caption/BoundaryContext.hpp"
#include "Core/Caption/BoundaryDecision.hpp"
#include "Core/Caption/BoundaryObservation.hpp"
#include "Core/Caption/CaptionSegment.hpp"
#include "Core/Caption/EngineCapabilities.hpp"
#include "Core/Caption/HeuristicBoundaryEngine.hpp"
#include "Core/Caption/SoftCaptionObservation.hpp"
#include "Core/Caption/SoftCaptionTracker.hpp"
#include "Core/Caption/UtteranceTracker.hpp"
#include "Core/Caption/CorrectionObservation.hpp"
#include "Core/Runtime/ChunkedList.hpp"
#include "Core/Runtime/Events/Published.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Uuid.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {

// The caption engine's one stateful object. It takes every recogniser event, flushes the newest partial at most
// once per 0.06 s (cutting it into sentences, freezing stable leading sentences, showing soft captions), commits
// the sentences of every final at once, and publishes the caption state top to bottom: committed segments, live
// leading sentences, soft captions, the live tail.
//
// Single-threaded and lock-free: every call, the delayed flush included, runs on the thread that made the core
// (the main executor's in the application; checked in debug builds). Callbacks run synchronously inside the call
// that triggers them.
class CaptionCore {
public:
    struct Config {
        bool segment = false;
        bool freeze = false;
        bool clauseLevel = false;
        bool softClauseLevel = true;
        double freezeStableSeconds = 0.6;
        double duplicateCommitWindowSeconds = 4.0;
        bool softCaptionEnabled = true;
        double softCaptionStableSeconds = 0.3;
        bool earlyCutSelfSegmenting = false;

        friend bool operator==(const Config&, const Config&) = default;
    };

    enum class Activity { partialDeduped, partialApplied, finalApplied };

    struct DebugEvent {
        Uuid id = Uuid::random();
        double time = 0;  // wall-clock seconds since 1970
        std::string kind;
        std::string text;

        friend bool operator==(const DebugEvent&, const DebugEvent&) = default;
    };

    // The times of one word of a committed segment.
    struct WordEvent {
        std::string word;
        std::optional<double> firstSeenAt;
        std::optional<double> revealedAt;
        std::optional<double> audioStart;
        std::optional<double> audioEnd;

        friend bool operator==(const WordEvent&, const WordEvent&) = default;
    };

    // What the live tail is once the soft captions' texts are taken off its front.
    struct LiveTail {
        std::string tail;
        bool matchedAllSoftPrefixes = true;

        friend bool operator==(const LiveTail&, const LiveTail&) = default;
    };

    // The committed list grows for the whole session and is announced once per appended segment; its copies
    // share storage so that each announcement costs a chunk, not the history.
    using SegmentList = ChunkedList<CaptionSegment>;
    using DebugEventList = ChunkedList<DebugEvent>;

    using ConfigProvider = std::function<Config()>;
    using CapabilitiesProvider = std::function<EngineCapabilities()>;
    using TimeSource = std::function<double()>;
    // Runs the work once after the delay, on the thread every other call comes from.
    using FlushScheduler = std::function<void(double delay, std::function<void()> work)>;

    static constexpr double partialMinInterval = 0.06;
    static constexpr std::size_t debugEventLimit = 300;

    // `config` and `caps` are asked afresh at every use. `now` stamps everything the core makes (wall-clock
    // seconds since 1970 in the application). `scheduleFlush` runs the delayed partial flush.
    CaptionCore(ConfigProvider config, CapabilitiesProvider caps, TimeSource now, FlushScheduler scheduleFlush);
    ~CaptionCore();
    CaptionCore(const CaptionCore&) = delete;
    CaptionCore& operator=(const CaptionCore&) = delete;

    // The application's clock: the system wall clock in seconds since 1970.
    static TimeSource wallClock();
    // A flush scheduler on a timer service whose timers fire on the core's thread.
    static FlushScheduler scheduler(TimerService& timers);

    void ingest(const ASREvent& event);

    // Prepares for a new session whose live tail starts at `startedAt`; counters and debug events stay.
    void reset(double startedAt);
    // Forgets what was frozen and the soft captions; committed and live segments stay.
    void resetFreezeState();
    void resetCounters();
    // Drops the partial not yet flushed; a flush already scheduled still runs and finds nothing.
    void cancelPendingPartial();
    void clearDebugEvents();
    void logEvent(std::string_view kind, std::string_view text);

    // Commits what is live (leading sentences, soft captions, the non-blank tail) in reading order, skipping a
    // first run that repeats recently committed segments, and empties the live state. Returns the ids appended.
    std::vector<Uuid> sealLiveIntoHistory(double at);
    // Records when the words of the first `characterCount` characters of the live tail were first revealed.
    void recordRevealedPrefix(int characterCount);

    // The tail with the segments' texts taken off its front, in order; on the first mismatch the whole tail.
    static LiveTail liveTail(const std::vector<CaptionSegment>& segments, std::string_view tail);

    int revision() const { return revision_; }
    void setRevision(int revision) { revision_ = revision; }
    using WordEventMap = std::unordered_map<Uuid, std::vector<WordEvent>>;
    const WordEventMap& wordEvents() const { return *wordEvents_; }
    // The same map, shared: a worker may read it while the engine goes on, as the engine copies the map before it
    // changes one that is shared.
    std::shared_ptr<const WordEventMap> sharedWordEvents() const { return wordEvents_; }

    std::function<void(const std::vector<CaptionSegment>&)> onCommit;
    std::function<void(Activity)> onActivity;
    std::function<void(const BoundaryObservation&)> onBoundaryDecision;
    std::function<void(const SoftCaptionObservation&)> onSoftCaptionChange;
    std::function<void(const CorrectionObservation&)> onCorrection;

    // Published state, read and observed by anyone. Callers may replace the first four through the setters below
    // (translations into committed segments, an error text in the live tail); the counters and the debug events
    // are written only by the core.
    Published<SegmentList, CaptionCore> committedSegments;
    Published<std::vector<CaptionSegment>, CaptionCore> liveLeadingSentences;
    Published<std::vector<CaptionSegment>, CaptionCore> softCaptionSegments;
    Published<CaptionSegment, CaptionCore> currentPartial;
    Published<int, CaptionCore> lockCount{0};
    Published<int, CaptionCore> finalCount{0};
    Published<DebugEventList, CaptionCore> debugEvents;

    // To change a committed segment, copy the list, `edit(index)` the copy and set it: emptying the list also
    // forgets the word times.
    void setCommittedSegments(SegmentList segments);
    void setLiveLeadingSentences(std::vector<CaptionSegment> segments);
    void setSoftCaptionSegments(std::vector<CaptionSegment> segments);
    void setCurrentPartial(CaptionSegment partial);

private:
    struct SegmentMeta {
        std::optional<double> firstSeenAt;
        int revisionCount = 0;
        std::vector<WordEvent> words;
    };

    struct PendingPartial {
        std::string text;
        int revision = 0;
        double timestamp = 0;
    };

    // Published values announce whole values: an in-place change is a copy, changed, then set.
    template <class T, class Change>
    static void modify(Published<T, CaptionCore>& published, Change&& change) {
        T next = published.get();
        change(next);
        published.set(std::move(next));
    }

    void ingestPartial(const ASREvent::Partial& event);
    void ingestFinal(const ASREvent::Final& event);
    void schedulePartialFlush();
    void flushPartial();
    // Whether words of a partial are on screen: the live line, its leading sentences or its soft captions.
    bool showsPartialText() const;
    // Takes the partial's words off the screen, committing none of them.
    void withdrawPartial(const Config& cfg);
    void setLiveLeading(const std::vector<std::string>& sentences);
    void emitPartialBoundaryObservation(const std::string& inputText, const BoundaryDecision& decision);
    void emitCorrectionObservation(const std::string& finalText);

    std::vector<CaptionSegment> commitSentences(const std::vector<std::string>& sentences, FreezeKind kind,
                                                double startedAt, std::optional<double> endedAt,
                                                const std::vector<SegmentMeta>& meta);
    std::size_t committedOverlapPrefixCount(const std::vector<std::string>& sentences, FreezeKind kind, double at);
    std::size_t recentLocalAgreementOverlapPrefixCount(const std::vector<std::string>& sentenceKeys, double at);
    std::size_t sealedLiveOverlapPrefixCount(const std::vector<CaptionSegment>& sealed, double at);
    // Whether the segment counts as committed recently enough at `at` for the duplicate window.
    bool committedWithinWindow(const CaptionSegment& segment, double at) const;

    std::vector<SegmentMeta> consumeMeta(const std::vector<std::string>& sentences, const std::vector<int>& churn,
                                         const std::vector<ASRWordTiming>* audioTimings);
    void resetSoftCaptions(SoftCaptionObservation::Phase phase, std::string_view reason, const Config* cfg);
    // Empties the boundary engine's sentence memory and the last leading sentences it reported.
    void forgetBoundaryMemory();

    BoundaryContext boundaryContext(const Config& cfg, const EngineCapabilities& caps) const;
    CaptionSegment emptyPartial(double startedAt) const;

    const ConfigProvider config_;
    const CapabilitiesProvider caps_;
    const TimeSource now_;
    const FlushScheduler scheduleDelayedFlush_;

    int revision_ = 0;
    std::shared_ptr<WordEventMap> wordEvents_ = std::make_shared<WordEventMap>();
    UtteranceTracker tracker_;
    SoftCaptionTracker softCaptionTracker_;
    HeuristicBoundaryEngine boundaryEngine_;
    std::vector<std::string> lastBoundaryLeading_;
    std::optional<PendingPartial> pendingPartial_;
    bool partialFlushScheduled_ = false;
    double lastPartialFlush_ = 0;
    SequenceChecker sequence_;
    Subscription forgetWordsWhenEmptied_;

    // Last, so it goes first: a delayed flush that fires after the core is gone does nothing.
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
