/*
 * Turns recogniser events into caption state. Partial texts are throttled, cut by the boundary
 * engine and shown as leading sentences, soft captions and a live tail; sentences that settle move
 * to the committed list. A final event commits the engine's pieces, then clears the state of the
 * utterance. Both paths share tracker_, which holds word times and change counts by word position,
 * so it must be updated before metadata is taken from it and replaced only afterwards. Entry
 * points that change state check sequence_ first.
 */
#include "Core/Caption/CaptionCore.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "Core/Caption/SentenceStabilityKey.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Caption/CorrectionDiff.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"

namespace lumenvale {

namespace {

std::vector<std::string> sourceTexts(const std::vector<CaptionSegment>& segments) {
    std::vector<std::string> texts;
    texts.reserve(segments.size());
    for (const CaptionSegment& segment : segments) texts.push_back(segment.sourceText);
    return texts;
}

bool sameSourceTexts(const std::vector<CaptionSegment>& segments, const std::vector<std::string>& texts) {
    // The four-iterator form also compares lengths, so a list that is only a prefix of the other
    // does not match.
    return std::equal(segments.begin(), segments.end(), texts.begin(), texts.end(),
                      [](const CaptionSegment& segment, const std::string& text) { return segment.sourceText == text; });
}

bool sameSourceTexts(const std::vector<CaptionSegment>& lhs, const std::vector<CaptionSegment>& rhs) {
    return std::equal(lhs.begin(), lhs.end(), rhs.begin(), rhs.end(),
                      [](const CaptionSegment& a, const CaptionSegment& b) { return a.sourceText == b.sourceText; });
}

// The pieces joined with single blanks.
std::string joined(const std::vector<std::string>& pieces) {
    std::string text;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        if (index > 0) text += ' ';
        text += pieces[index];
    }
    return text;
}

std::vector<std::string> stabilityKeys(const std::vector<std::string>& texts, std::size_t count) {
    std::vector<std::string> keys;
    keys.reserve(count);
    for (std::size_t index = 0; index < count && index < texts.size(); ++index) {
        keys.push_back(SentenceStabilityKey::normalize(texts[index]));
    }
    return keys;
}

// The keys of the last `count` committed segments, oldest first.
std::vector<std::string> lastCommittedKeys(const CaptionCore::SegmentList& committed, std::size_t count) {
    std::vector<std::string> keys;
    keys.reserve(count);
    // `count` must not exceed the list's size, or the unsigned subtraction wraps; callers pass a
    // minimum that includes that size.
    for (std::size_t index = committed.size() - count; index < committed.size(); ++index) {
        keys.push_back(SentenceStabilityKey::normalize(committed[index].sourceText));
    }
    return keys;
}

// Whether the first k new keys equal the last k of `recentKeys` (which holds the newest n committed keys).
bool overlapMatches(const std::vector<std::string>& newKeys, const std::vector<std::string>& recentKeys,
                    std::size_t k) {
    // `k` must fit both lists. With new keys [b, c] and recent keys [a, b], k = 2 compares [b, c]
    // with [a, b] and fails, while k = 1 compares b with b and succeeds.
    return std::equal(newKeys.begin(), newKeys.begin() + static_cast<std::ptrdiff_t>(k),
                      recentKeys.end() - static_cast<std::ptrdiff_t>(k));
}

// A negative or NaN setting acts as a window of zero.
double usableWindow(double window) { return std::isnan(window) || window < 0 ? 0 : window; }

}  // namespace

CaptionCore::CaptionCore(ConfigProvider config, CapabilitiesProvider caps, TimeSource now,
                         FlushScheduler scheduleFlush)
    : config_(std::move(config)),
      caps_(std::move(caps)),
      now_(std::move(now)),
      scheduleDelayedFlush_(std::move(scheduleFlush)),
      boundaryEngine_(config_ ? config_().freezeStableSeconds : Config{}.freezeStableSeconds) {
    // The boundaryEngine_ initialiser reads config_, so config_ must be declared before it. That
    // initialiser falls back to a default Config when the provider is missing, which lets this
    // check report the problem.
    if (!config_ || !caps_ || !now_ || !scheduleDelayedFlush_) {
        throw std::invalid_argument("CaptionCore needs a configuration, capabilities, a clock and a flush scheduler");
    }
    // Emptying the committed list also forgets every word timing, whoever empties it.
    forgetWordsWhenEmptied_ = committedSegments.subscribe([this](const SegmentList& next) {
        // A fresh map replaces the old one instead of clearing it, so anyone still sharing the old
        // pointer keeps its contents.
        if (next.empty() && !wordEvents_->empty()) wordEvents_ = std::make_shared<WordEventMap>();
    });
}

CaptionCore::~CaptionCore() = default;

CaptionCore::TimeSource CaptionCore::wallClock() {
    return [] { return SystemClock::shared().wallNow(); };
}

CaptionCore::FlushScheduler CaptionCore::scheduler(TimerService& timers) {
    // The timer service is captured by reference and must outlive the returned scheduler.
    return [&timers](double delay, std::function<void()> work) { timers.after(delay, std::move(work)); };
}

// MARK: Ingestion

void CaptionCore::ingest(const ASREvent& event) {
    sequence_.check();
    if (const ASREvent::Partial* partial = event.asPartial()) {
        ingestPartial(*partial);
    } else if (const ASREvent::Final* final = event.asFinal()) {
        ingestFinal(*final);
    }
}

void CaptionCore::ingestPartial(const ASREvent::Partial& event) {
    const std::string_view text = UnicodeText::trimmed(event.text);
    // An empty partial withdraws the words shown (the recogniser found them to be no speech); with none shown or
    // waiting there is nothing to withdraw.
    if (text.empty() && !pendingPartial_ && !showsPartialText()) return;
    // A newer partial overwrites one still waiting, so a flush handles only the latest text. The
    // text is copied because `text` is a view into the event.
    pendingPartial_ = PendingPartial{std::string(text), event.revision, event.timestamp};
    schedulePartialFlush();
}

void CaptionCore::schedulePartialFlush() {
    // One timer is enough: partials arriving before it fires just replace pendingPartial_, and the
    // flush picks up the newest.
    if (partialFlushScheduled_) return;
    const double elapsed = now_() - lastPartialFlush_;
    if (elapsed >= partialMinInterval) {
        flushPartial();
        return;
    }
    partialFlushScheduled_ = true;
    // A clock that went back (a wall-clock jump) must not postpone the flush by the size of the jump.
    const double delay = elapsed < 0 || std::isnan(elapsed) ? partialMinInterval : partialMinInterval - elapsed;
    // The timer may fire after this object is gone. The token is checked before any member is
    // touched, and the lock is held until the work ends.
    scheduleDelayedFlush_(delay, [this, token = liveness_.token()] {
        const WeakToken::Lock alive = token.lock();
        if (!alive) return;
        sequence_.check();
        // Cleared before the flush, which returns at once if a final or a cancel has taken the
        // waiting text; a flag left set would stop later partials from scheduling.
        partialFlushScheduled_ = false;
        flushPartial();
    });
}

void CaptionCore::ingestFinal(const ASREvent::Final& event) {
    const std::string text(UnicodeText::trimmed(event.text));
    // An empty final changes nothing: the waiting partial and the words on show stay.
    if (text.empty()) return;
    // A partial still waiting is older than this final, and flushing it later would show settled
    // words again as live text.
    pendingPartial_.reset();
    // Must run while tracker_ still holds the pieces last shown; it is replaced at the end of this
    // method.
    emitCorrectionObservation(text);

    const Config cfg = config_();
    const BoundaryDecision decision = boundaryEngine_.ingestFinal(text, boundaryContext(cfg, caps_()));
    const bool decisionIsEmpty = decision.softPieces.empty() && decision.hardPieces.empty() && decision.leading.empty();
    if (!decisionIsEmpty && onBoundaryDecision) {
        onBoundaryDecision(BoundaryObservation{BoundaryObservation::Phase::final, now_(), text, decision});
    }

    // Must come before consumeMeta(), which looks up word times in tracker_ by position.
    tracker_.alignWords(text, event.end);
    // Timings are matched to words by position, so a list of another length cannot be trusted for any word.
    const bool timingsFit = event.words && event.words->size() == UtteranceTracker::wordCount(text);
    const std::vector<SegmentMeta> meta =
        consumeMeta(decision.hardPieces, tracker_.leadingChangeCounts, timingsFit ? &*event.words : nullptr);
    const std::vector<CaptionSegment> committed =
        commitSentences(decision.hardPieces, FreezeKind::engine, event.start, event.end, meta);
    // Counts the segments really added, so sentences skipped as duplicates do not raise it.
    finalCount.set(finalCount.get() + static_cast<int>(committed.size()));

    if (!committed.empty()) {
        for (const CaptionSegment& segment : committed) logEvent("\U0001F3C1", segment.sourceText);
        if (onCommit) onCommit(committed);
    }

    liveLeadingSentences.set({});
    // Passing cfg keeps the whole final on one configuration snapshot instead of asking the
    // provider again.
    resetSoftCaptions(SoftCaptionObservation::Phase::engineFinal, "engineFinal", &cfg);
    forgetBoundaryMemory();
    tracker_ = UtteranceTracker{};
    // The next live segment starts where this final ended.
    currentPartial.set(emptyPartial(event.end));
    if (onActivity) onActivity(Activity::finalApplied);
}

BoundaryContext CaptionCore::boundaryContext(const Config& cfg, const EngineCapabilities& caps) const {
    BoundaryContext context;
    context.caps = caps;
    context.segment = cfg.segment;
    context.freeze = cfg.freeze;
    context.clauseLevel = cfg.clauseLevel;
    context.softClauseLevel = cfg.softClauseLevel;
    context.freezeStableSeconds = cfg.freezeStableSeconds;
    // The limit is counted in boundaryUnit, so it is a number of characters when that unit is
    // `characters`, whatever the field is called.
    context.maxUnpunctuatedWords = caps.maxUnpunctuatedUnits;
    context.boundaryUnit = caps.boundaryUnit;
    context.earlyCutSelfSegmenting = cfg.earlyCutSelfSegmenting;
    return context;
}

CaptionSegment CaptionCore::emptyPartial(double startedAt) const {
    CaptionSegment segment;
    segment.startedAt = startedAt;
    return segment;
}

void CaptionCore::emitCorrectionObservation(const std::string& finalText) {
    if (!onCorrection) return;
    // Rebuilds what the viewer last saw from the leading pieces and the tail. With an empty tail,
    // "Hello." joins to "Hello. ", and the trim below removes the extra blank.
    std::vector<std::string> shownPieces = tracker_.prevDisplayLeading;
    shownPieces.push_back(tracker_.prevTail);
    const std::string shownJoined = joined(shownPieces);
    const std::string shown(UnicodeText::trimmed(shownJoined));
    if (shown.empty()) return;
    const CorrectionDiff::WordCounts counts = CorrectionDiff::wordCounts(shown, finalText);
    // A final that neither drops nor adds words is not reported as a correction.
    if (counts.dropped == 0 && counts.added == 0) return;
    onCorrection(CorrectionObservation{now_(), shown, finalText, counts.dropped, counts.added, counts.common});
}

// MARK: Resets and debug events

void CaptionCore::reset(double startedAt) {
    sequence_.check();
    // A flush timer already set is not cancelled; it will find nothing waiting, or flush a partial
    // that arrived after the reset.
    pendingPartial_.reset();
    committedSegments.set({});
    liveLeadingSentences.set({});
    resetSoftCaptions(SoftCaptionObservation::Phase::reset, "core.reset", nullptr);
    forgetBoundaryMemory();
    tracker_ = UtteranceTracker{};
    // Revision numbers start again from zero, while lockCount and finalCount are kept until
    // resetCounters().
    revision_ = 0;
    currentPartial.set(emptyPartial(startedAt));
}

void CaptionCore::resetFreezeState() {
    sequence_.check();
    // Only the engine's memory and the soft captions go; tracker_, the leading sentences, the live
    // tail and the committed list stay.
    forgetBoundaryMemory();
    resetSoftCaptions(SoftCaptionObservation::Phase::reset, "resetFreezeState", nullptr);
}

void CaptionCore::resetCounters() {
    sequence_.check();
    lockCount.set(0);
    finalCount.set(0);
}

void CaptionCore::cancelPendingPartial() {
    sequence_.check();
    // The timer keeps running, but its flush returns early unless another partial arrives first.
    pendingPartial_.reset();
}

void CaptionCore::clearDebugEvents() {
    sequence_.check();
    debugEvents.set({});
}

void CaptionCore::setCommittedSegments(SegmentList segments) {
    sequence_.check();
    committedSegments.set(std::move(segments));
}

void CaptionCore::setLiveLeadingSentences(std::vector<CaptionSegment> segments) {
    sequence_.check();
    liveLeadingSentences.set(std::move(segments));
}

void CaptionCore::setSoftCaptionSegments(std::vector<CaptionSegment> segments) {
    sequence_.check();
    softCaptionSegments.set(std::move(segments));
}

void CaptionCore::setCurrentPartial(CaptionSegment partial) {
    sequence_.check();
    currentPartial.set(std::move(partial));
}

void CaptionCore::logEvent(std::string_view kind, std::string_view text) {
    sequence_.check();
    modify(debugEvents, [&](DebugEventList& events) {
        events.push_back(DebugEvent{Uuid::random(), SystemClock::shared().wallNow(), std::string(kind),
                                    std::string(text)});
        // The oldest events are dropped, so the list never stays above the limit after a push.
        if (events.size() > debugEventLimit) events.dropFront(events.size() - debugEventLimit);
    });
}

void CaptionCore::forgetBoundaryMemory() {
    // The engine and the last published leading list are forgotten together. Otherwise a new
    // utterance that opens with the same leading sentences would publish no boundary observation
    // for them.
    boundaryEngine_.reset();
    lastBoundaryLeading_.clear();
}

// MARK: Live tail

CaptionCore::LiveTail CaptionCore::liveTail(const std::vector<CaptionSegment>& segments, std::string_view tail) {
    const std::string_view whole = UnicodeText::trimmed(tail);
    std::string_view remaining = whole;
    // An empty tail counts as a match even when there are segments.
    if (remaining.empty() || segments.empty()) return {std::string(remaining), true};
    for (const CaptionSegment& segment : segments) {
        const std::string_view piece = UnicodeText::trimmed(segment.sourceText);
        if (piece.empty()) continue;
        const std::optional<std::size_t> covered = UnicodeText::prefixLength(remaining, piece);
        // On a mismatch the whole tail is returned, not what is left after the segments that did
        // match, because the caller then drops all soft captions and the tail must carry their
        // words.
        if (!covered) return {std::string(whole), false};
        remaining = UnicodeText::trimmed(remaining.substr(*covered));
    }
    return {std::string(remaining), true};
}

// MARK: Commit and duplicate suppression

std::vector<CaptionSegment> CaptionCore::commitSentences(const std::vector<std::string>& sentences, FreezeKind kind,
                                                         double startedAt, std::optional<double> endedAt,
                                                         const std::vector<SegmentMeta>& meta) {
    // One time for the whole batch: it is both the moment duplicates are judged against and the
    // committedAt of each new segment.
    const double t = now_();
    const std::size_t skip = committedOverlapPrefixCount(sentences, kind, t);
    if (skip > 0) {
        LumenvaleLog::capture().debug([&] {
            return "Lumenvale skipped " + std::to_string(skip) + " duplicate " +
                   (kind == FreezeKind::engine ? "engine final" : "local agreement") + " segment(s) already committed";
        });
    }

    std::vector<CaptionSegment> added;
    for (std::size_t index = skip; index < sentences.size(); ++index) {
        revision_ += 1;
        // `meta` is indexed like `sentences`, including the skipped ones. With skip = 1 the first
        // new segment takes meta[1].
        const SegmentMeta* segmentMeta = index < meta.size() ? &meta[index] : nullptr;
        CaptionSegment segment;
        segment.sourceText = sentences[index];
        segment.revision = revision_;
        segment.state = CaptionSegmentState::final;
        segment.freezeKind = kind;
        segment.startedAt = startedAt;
        segment.endedAt = endedAt;
        segment.committedAt = t;
        if (segmentMeta) {
            segment.firstSeenAt = segmentMeta->firstSeenAt;
            segment.revisionCount = segmentMeta->revisionCount;
        }
        modify(committedSegments, [&](SegmentList& list) { list.push_back(segment); });
        if (segmentMeta && !segmentMeta->words.empty()) {
            // Copy on write: if someone else holds the map, they keep an unchanged snapshot and
            // the new words go into a copy.
            if (wordEvents_.use_count() > 1) wordEvents_ = std::make_shared<WordEventMap>(*wordEvents_);
            (*wordEvents_)[segment.id] = segmentMeta->words;
        }
        added.push_back(std::move(segment));
    }
    return added;
}

std::size_t CaptionCore::committedOverlapPrefixCount(const std::vector<std::string>& sentences, FreezeKind kind,
                                                     double at) {
    const SegmentList& committed = committedSegments.get();
    if (sentences.empty() || committed.empty()) return 0;
    // An overlap can be no longer than the shorter list, so only that many sentences are
    // normalised.
    const std::size_t n = std::min(sentences.size(), committed.size());
    const std::vector<std::string> sentenceKeys = stabilityKeys(sentences, n);

    if (kind == FreezeKind::engine) {
        const std::vector<std::string> recentKeys = lastCommittedKeys(committed, n);
        // The longest overlap wins. With A (engine) and B (ours) committed, a final of [B, C]
        // fails at k = 2, matches B at k = 1, and only C is committed.
        for (std::size_t k = n; k >= 1; --k) {
            // At least one of the k segments must have been frozen from a partial. If all came
            // from earlier finals, the same words are taken as said again and are kept. Age plays
            // no part here.
            const bool anyOurs = std::any_of(committed.end() - static_cast<std::ptrdiff_t>(k), committed.end(),
                                             [](const CaptionSegment& s) { return s.freezeKind == FreezeKind::ours; });
            if (anyOurs && overlapMatches(sentenceKeys, recentKeys, k)) return k;
        }
        return 0;
    }
    if (kind == FreezeKind::ours) return recentLocalAgreementOverlapPrefixCount(sentenceKeys, at);
    return 0;
}

std::size_t CaptionCore::recentLocalAgreementOverlapPrefixCount(const std::vector<std::string>& sentenceKeys,
                                                                double at) {
    const std::size_t n = std::min(sentenceKeys.size(), committedSegments.get().size());
    if (n == 0) return 0;
    const std::vector<std::string> recentKeys = lastCommittedKeys(committedSegments.get(), n);
    // Here all k segments must be frozen from partials and still inside the time window, so a
    // sentence repeated after the window is committed again. A larger k may fail on an older
    // segment while a smaller one, covering only the newest, still passes.
    for (std::size_t k = n; k >= 1; --k) {
        const SegmentList& committed = committedSegments.get();
        const auto first = committed.end() - static_cast<std::ptrdiff_t>(k);
        if (!std::all_of(first, committed.end(), [](const CaptionSegment& s) { return s.freezeKind == FreezeKind::ours; })) {
            continue;
        }
        const bool allRecent = std::all_of(first, committed.end(),
                                           [&](const CaptionSegment& s) { return committedWithinWindow(s, at); });
        if (allRecent && overlapMatches(sentenceKeys, recentKeys, k)) return k;
    }
    return 0;
}

bool CaptionCore::committedWithinWindow(const CaptionSegment& segment, double at) const {
    // Without a commit time the age is unknown, so the segment never counts as recent.
    if (!segment.committedAt) return false;
    const double window = usableWindow(config_().duplicateCommitWindowSeconds);
    const double age = at - *segment.committedAt;
    // With a window of 2, a segment committed at 10 is recent at 11.5 and no longer at 13. A
    // negative age, after the clock went back, counts as recent; a NaN age does not.
    return !std::isnan(age) && age <= window;
}

// MARK: Partial flush

void CaptionCore::flushPartial() {
    if (!pendingPartial_) return;
    // The text is taken out before any callback or observer runs, so a partial queued meanwhile is
    // not wiped by this flush.
    const PendingPartial pending = std::move(*pendingPartial_);
    pendingPartial_.reset();
    lastPartialFlush_ = now_();
    const Config cfg = config_();

    bool newUtterance = false;
    {
        const CaptionSegment& live = currentPartial.get();
        const SegmentList& committed = committedSegments.get();
        // The live segment belongs to a finished utterance if it is marked final or is itself the
        // last committed segment.
        newUtterance = live.state == CaptionSegmentState::final ||
                       (!committed.empty() && committed.back().id == live.id);
    }
    // Old state is dropped before the new text reaches the engine or tracker_, or word times and
    // change counts would carry over from the previous utterance.
    if (newUtterance) {
        currentPartial.set(emptyPartial(pending.timestamp));
        forgetBoundaryMemory();
        resetSoftCaptions(SoftCaptionObservation::Phase::reset, "newUtterance", &cfg);
        tracker_ = UtteranceTracker{};
    }

    const std::string text(UnicodeText::trimmed(pending.text));
    if (text.empty()) {
        if (!newUtterance) withdrawPartial(cfg);
        return;
    }
    const BoundaryDecision decision = boundaryEngine_.ingestPartial(text, boundaryContext(cfg, caps_()), now_());
    emitPartialBoundaryObservation(text, decision);

    // observe() has to see this text first, because consumeMeta() then reads the word times and
    // moves committedWordCount past the frozen sentences.
    const std::vector<int> churn = tracker_.observe(text, decision.leading, decision.tail,
                                                    static_cast<int>(decision.hardPieces.size()), now_());
    const std::vector<SegmentMeta> meta = consumeMeta(decision.hardPieces, churn, nullptr);
    // A partial has no audio range to pass on, so the start is the current time and the end stays
    // open.
    const std::vector<CaptionSegment> committed =
        commitSentences(decision.hardPieces, FreezeKind::ours, now_(), std::nullopt, meta);
    lockCount.set(lockCount.get() + static_cast<int>(committed.size()));

    if (!committed.empty()) {
        for (const CaptionSegment& segment : committed) {
            LumenvaleLog::capture().debug([&] { return "Lumenvale B2b FREEZE \U0001F512 -> '" + segment.sourceText + "'"; });
            logEvent("\U0001F512", segment.sourceText);
        }
        if (onCommit) onCommit(committed);
        // Done before advance() below, so the tracker starts afresh from the soft pieces of this
        // decision. If all hard pieces were skipped as duplicates, this reset does not happen.
        resetSoftCaptions(SoftCaptionObservation::Phase::hardLock, "localAgreement", &cfg);
    }

    SoftCaptionTracker::Advance advance = softCaptionTracker_.advance(
        decision.softPieces, cfg.softCaptionEnabled, cfg.softCaptionStableSeconds, now_(), revision_ + 1);
    LiveTail live = liveTail(advance.segments, decision.tail);

    std::vector<CaptionSegment> softCaptions;
    std::string tailText;
    // The soft captions no longer fit the front of the tail. Showing both could repeat words, so
    // the captions are cleared and the full tail is shown.
    if (!live.matchedAllSoftPrefixes) {
        // Must be read before clear(), after which the tracker no longer tells whether it held
        // anything.
        const bool changed = softCaptionTracker_.holdsAnything() || advance.changed;
        softCaptionTracker_.clear();
        if (onSoftCaptionChange) {
            onSoftCaptionChange(SoftCaptionObservation{SoftCaptionObservation::Phase::reset, now_(),
                                                       cfg.softCaptionEnabled, cfg.softCaptionStableSeconds,
                                                       static_cast<int>(decision.softPieces.size()), 0, changed,
                                                       std::string("softPrefixMismatch"),
                                                       SoftCaptionObservation::cutSample(joined(decision.softPieces))});
        }
        tailText = decision.tail;
    } else {
        if (onSoftCaptionChange && advance.changed) {
            // The last branch is a temporary, so the whole conditional yields a temporary string,
            // and the const reference keeps it alive until the end of the block.
            const std::string& sample = !advance.segments.empty()       ? advance.segments.back().sourceText
                                        : !decision.softPieces.empty() ? decision.softPieces.back()
                                                                       : std::string();
            onSoftCaptionChange(SoftCaptionObservation{SoftCaptionObservation::Phase::partial, now_(),
                                                       cfg.softCaptionEnabled, cfg.softCaptionStableSeconds,
                                                       static_cast<int>(decision.softPieces.size()),
                                                       static_cast<int>(advance.segments.size()), true, std::nullopt,
                                                       SoftCaptionObservation::cutSample(sample)});
        }
        softCaptions = std::move(advance.segments);
        tailText = std::move(live.tail);
    }

    // Nothing on show would change, so no new revision is spent and the observed values are left
    // alone. A new utterance goes on regardless, since its live segment has just been replaced.
    if (!newUtterance && currentPartial.get().sourceText == tailText &&
        sameSourceTexts(liveLeadingSentences.get(), decision.leading) &&
        sameSourceTexts(softCaptionSegments.get(), softCaptions)) {
        if (onActivity) onActivity(Activity::partialDeduped);
        return;
    }

    // Revisions keep rising and catch up with the recogniser when it is ahead: from 4, a pending
    // revision of 9 gives 9, while one of 3 gives 5.
    revision_ = std::max(revision_ + 1, pending.revision);
    setLiveLeading(decision.leading);
    if (softCaptionSegments.get() != softCaptions) softCaptionSegments.set(std::move(softCaptions));
    modify(currentPartial, [&](CaptionSegment& s) { s.sourceText = tailText; });
    modify(currentPartial, [&](CaptionSegment& s) { s.revision = revision_; });
    modify(currentPartial, [](CaptionSegment& s) { s.state = CaptionSegmentState::partial; });
    // A translation made for the earlier state is dropped here even when the tail is the same and
    // only the leading sentences changed.
    modify(currentPartial, [](CaptionSegment& s) { s.translatedText.reset(); });
    modify(currentPartial, [](CaptionSegment& s) { s.endedAt.reset(); });
    if (onActivity) onActivity(Activity::partialApplied);
}

bool CaptionCore::showsPartialText() const {
    const CaptionSegment& live = currentPartial.get();
    // Text in a live segment already marked final does not count as partial text.
    const bool liveShown = live.state == CaptionSegmentState::partial && !UnicodeText::trimmed(live.sourceText).empty();
    return liveShown || !liveLeadingSentences.get().empty() || !softCaptionSegments.get().empty();
}

void CaptionCore::withdrawPartial(const Config& cfg) {
    // With nothing shown there is nothing to clear, so no revision is used and no activity is
    // reported.
    if (!showsPartialText()) return;
    revision_ += 1;
    setLiveLeading({});
    resetSoftCaptions(SoftCaptionObservation::Phase::reset, "partialWithdrawn", &cfg);
    forgetBoundaryMemory();
    tracker_ = UtteranceTracker{};
    // The segment is edited in place, so it keeps its identity and start time for words that may
    // follow.
    modify(currentPartial, [&](CaptionSegment& s) {
        s.sourceText.clear();
        s.revision = revision_;
        s.translatedText.reset();
        s.endedAt.reset();
    });
    if (onActivity) onActivity(Activity::partialApplied);
}

void CaptionCore::setLiveLeading(const std::vector<std::string>& sentences) {
    const std::size_t oldCount = liveLeadingSentences.get().size();
    if (sentences.size() == oldCount) {
        for (std::size_t index = 0; index < sentences.size(); ++index) {
            // The list is read again and the index checked in each round, because observers told
            // of one change may have altered the list.
            const std::vector<CaptionSegment>& current = liveLeadingSentences.get();
            if (index >= current.size() || current[index].sourceText == sentences[index]) continue;
            modify(liveLeadingSentences, [&](std::vector<CaptionSegment>& list) {
                if (index < list.size()) list[index].sourceText = sentences[index];
            });
        }
        // With equal counts only sentences whose text differs are updated; identical lists cause
        // no update at all.
        return;
    }

    std::vector<CaptionSegment> rebuilt;
    rebuilt.reserve(sentences.size());
    const std::vector<CaptionSegment>& current = liveLeadingSentences.get();
    const double createdAt = sentences.size() > current.size() ? now_() : 0;
    for (std::size_t index = 0; index < sentences.size(); ++index) {
        // Segments are matched by position. Going from two sentences to three keeps the first two
        // segments with their new texts and creates the third; going to one drops the second.
        if (index < current.size()) {
            CaptionSegment kept = current[index];
            kept.sourceText = sentences[index];
            rebuilt.push_back(std::move(kept));
        } else {
            CaptionSegment created;
            created.sourceText = sentences[index];
            created.state = CaptionSegmentState::final;
            created.startedAt = createdAt;
            rebuilt.push_back(std::move(created));
        }
    }
    liveLeadingSentences.set(std::move(rebuilt));
}

void CaptionCore::emitPartialBoundaryObservation(const std::string& inputText, const BoundaryDecision& decision) {
    // A change in the soft pieces alone is not published; it takes a different leading list or at
    // least one hard piece.
    if (decision.leading == lastBoundaryLeading_ && decision.hardPieces.empty()) return;
    // Remembered even when it is empty. If a sentence leads, vanishes and leads again, the empty
    // list in between makes its return count as a change.
    lastBoundaryLeading_ = decision.leading;
    if (decision.softPieces.empty() && decision.hardPieces.empty() && decision.leading.empty()) return;
    if (onBoundaryDecision) {
        onBoundaryDecision(BoundaryObservation{BoundaryObservation::Phase::partial, now_(), inputText, decision});
    }
}

// MARK: Soft captions and word tracking

void CaptionCore::resetSoftCaptions(SoftCaptionObservation::Phase phase, std::string_view reason, const Config* cfg) {
    // Callers without a configuration at hand pass null and get the provider's current one.
    const Config current = cfg ? *cfg : config_();
    const bool heldAnything = softCaptionTracker_.holdsAnything();
    softCaptionTracker_.clear();
    if (!softCaptionSegments.get().empty()) softCaptionSegments.set({});
    // Sent even when nothing was held; the heldAnything value tells the listener whether the reset
    // removed something.
    if (onSoftCaptionChange) {
        onSoftCaptionChange(SoftCaptionObservation{phase, now_(), current.softCaptionEnabled,
                                                   current.softCaptionStableSeconds, 0, 0, heldAnything,
                                                   std::string(reason), std::string()});
    }
}

std::vector<CaptionCore::SegmentMeta> CaptionCore::consumeMeta(const std::vector<std::string>& sentences,
                                                               const std::vector<int>& churn,
                                                               const std::vector<ASRWordTiming>* audioTimings) {
    std::vector<SegmentMeta> metas;
    metas.reserve(sentences.size());
    for (std::size_t k = 0; k < sentences.size(); ++k) {
        const std::vector<std::string_view> words = UtteranceTracker::words(sentences[k]);
        SegmentMeta meta;
        meta.words.reserve(words.size());
        for (std::size_t j = 0; j < words.size(); ++j) {
            // Positions count from the start of the utterance. With 5 words already consumed, a
            // three-word sentence takes positions 5, 6 and 7, and the next sentence starts at 8.
            const std::size_t position = static_cast<std::size_t>(tracker_.committedWordCount) + j;
            WordEvent event{std::string(words[j]), std::nullopt, std::nullopt, std::nullopt, std::nullopt};
            // The bound is tested on wordFirstSeen only, so wordRevealed must be kept at least as
            // long. Words past the end get no times.
            if (position < tracker_.wordFirstSeen.size()) {
                event.firstSeenAt = tracker_.wordFirstSeen[position];
                event.revealedAt = tracker_.wordRevealed[position];
            }
            if (audioTimings && position < audioTimings->size()) {
                event.audioStart = (*audioTimings)[position].start;
                event.audioEnd = (*audioTimings)[position].end;
            }
            meta.words.push_back(std::move(event));
        }
        meta.firstSeenAt = meta.words.empty() ? std::nullopt : meta.words.front().firstSeenAt;
        // A sentence without a change count of its own takes the count of the tail.
        meta.revisionCount = k < churn.size() ? churn[k] : tracker_.tailChangeCount;
        // Advances for each sentence, even one that commitSentences() later skips as a duplicate,
        // because its words still take up positions in the utterance.
        tracker_.committedWordCount += static_cast<int>(words.size());
        metas.push_back(std::move(meta));
    }
    return metas;
}

void CaptionCore::recordRevealedPrefix(int characterCount) {
    sequence_.check();
    const std::string& tail = currentPartial.get().sourceText;
    if (characterCount <= 0 || tail.empty()) return;

    std::string_view revealed = tail;
    const std::vector<UnicodeText::Character> characters = UnicodeText::characters(tail);
    if (static_cast<std::size_t>(characterCount) < characters.size()) {
        const UnicodeText::Character& last = characters[static_cast<std::size_t>(characterCount) - 1];
        revealed = std::string_view(tail).substr(0, static_cast<std::size_t>(last.text.data() + last.text.size() - tail.data()));
    }
    const std::size_t revealedWords = UtteranceTracker::wordCount(revealed);

    // The tail's first word comes after the consumed, leading and soft caption words: 5, 3 and 2
    // of them put it at position 10.
    std::size_t position = static_cast<std::size_t>(tracker_.committedWordCount);
    for (const CaptionSegment& segment : liveLeadingSentences.get()) position += UtteranceTracker::wordCount(segment.sourceText);
    for (const CaptionSegment& segment : softCaptionSegments.get()) position += UtteranceTracker::wordCount(segment.sourceText);

    const double t = now_();
    for (std::size_t word = 0; word < revealedWords; ++word, ++position) {
        if (position >= tracker_.wordRevealed.size()) break;
        // The first reveal time stays, however often the same prefix is reported.
        if (!tracker_.wordRevealed[position]) tracker_.wordRevealed[position] = t;
    }
}

// MARK: Seal

std::vector<Uuid> CaptionCore::sealLiveIntoHistory(double at) {
    sequence_.check();
    std::vector<CaptionSegment> sealed;
    // Sealing goes in reading order: leading sentences, soft captions, then the tail. Segments are
    // copied because their source lists are emptied on the way.
    for (CaptionSegment segment : liveLeadingSentences.get()) {
        segment.state = CaptionSegmentState::final;
        segment.endedAt = at;
        sealed.push_back(std::move(segment));
    }
    liveLeadingSentences.set({});

    for (CaptionSegment segment : softCaptionSegments.get()) {
        segment.state = CaptionSegmentState::final;
        // With `none`, a sealed soft caption does not count as frozen from a partial in the
        // overlap checks of later commits.
        segment.freezeKind = FreezeKind::none;
        segment.endedAt = at;
        sealed.push_back(std::move(segment));
    }
    resetSoftCaptions(SoftCaptionObservation::Phase::seal, "sealLiveIntoHistory", nullptr);
    forgetBoundaryMemory();

    if (!UnicodeText::trimmed(currentPartial.get().sourceText).empty()) {
        CaptionSegment tail = currentPartial.get();
        tail.state = CaptionSegmentState::final;
        tail.endedAt = at;
        sealed.push_back(std::move(tail));
    }

    // The skip is taken from the front of the combined list, so it can cover leading sentences,
    // soft captions and the tail alike.
    const std::size_t skip = sealedLiveOverlapPrefixCount(sealed, at);
    if (skip > 0) {
        LumenvaleLog::capture().debug([&] {
            return "Lumenvale skipped " + std::to_string(skip) + " duplicate live seal segment(s) already committed";
        });
    }

    std::vector<Uuid> appended;
    for (std::size_t index = skip; index < sealed.size(); ++index) {
        modify(committedSegments, [&](SegmentList& list) { list.push_back(sealed[index]); });
        // Only segments really added are returned; the ids of skipped duplicates are left out.
        appended.push_back(sealed[index].id);
    }
    // A partial still waiting is not touched here and can flush into the new live segment unless
    // cancelPendingPartial() is called.
    tracker_ = UtteranceTracker{};
    currentPartial.set(emptyPartial(at));
    return appended;
}

std::size_t CaptionCore::sealedLiveOverlapPrefixCount(const std::vector<CaptionSegment>& sealed, double at) {
    const SegmentList& committed = committedSegments.get();
    if (sealed.empty() || committed.empty()) return 0;
    const std::size_t n = std::min(sealed.size(), committed.size());
    const std::vector<std::string> sealedKeys = stabilityKeys(sourceTexts(sealed), n);
    const std::vector<std::string> recentKeys = lastCommittedKeys(committed, n);
    // Unlike the checks for commits, the freeze kind is ignored: the longest run that matches and
    // lies wholly inside the time window is skipped.
    for (std::size_t k = n; k >= 1; --k) {
        const bool allRecent = std::all_of(committed.end() - static_cast<std::ptrdiff_t>(k), committed.end(),
                                           [&](const CaptionSegment& s) { return committedWithinWindow(s, at); });
        if (allRecent && overlapMatches(sealedKeys, recentKeys, k)) return k;
    }
    return 0;
}

}  // namespace lumenvale
