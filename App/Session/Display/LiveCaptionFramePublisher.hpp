#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/Session/Shared/LiveSessionPhase.hpp"
#include "App/Session/Diagnostics/LiveDiagnosticsBridge.hpp"
#include "App/Session/Display/LiveCaptionDisplayCache.hpp"
#include "App/Session/Display/LiveCaptionDisplayStore.hpp"
#include "App/Session/Shared/LiveCaptionDisplayTranslationPatch.hpp"
#include "App/Session/Display/LiveCaptionDisplayUpdateResult.hpp"
#include "App/Session/Diagnostics/LiveCaptionPerfCounters.hpp"
#include "App/Session/Shared/SubtitleTranslationStatusViewState.hpp"
#include "Core/Caption/CaptionCore.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

class AppSettings;

// The live session's display frames: folds the caption state through the display cache into a frame, offers it to
// the display store (which publishes it when it differs from the last one), counts the build's timings and, in full
// diagnostics runs, samples frame records. Main executor only.
class LiveCaptionFramePublisher {
public:
    struct Environment {
        const Clock& clock;
        const AppSettings& settings;
        LiveCaptionDisplayStore& display;
        LiveCaptionPerfCounters& perf;
        const LiveDiagnosticsBridge& diagnostics;
        // The merged pipeline statistics, handed to an open full run after each frame.
        std::function<std::map<std::string, double>()> perfStats;
    };

    // The session's side of a frame, read when the refresh starts.
    struct SessionState {
        const CaptionCore& core;
        // A shown failure takes the live line's place, below everything else; the engine never holds it.
        const std::optional<CaptionSegment>& failureLine;
        const std::unordered_set<Uuid>& cleared;
        const std::string& statusMessage;
        LiveSessionPhase phase;
        bool isListening;
        const std::string& recognitionNotice;
        bool soundHeard = false;
    };

    // The translation's side of a frame; built inside the frame's timing.
    struct TranslationState {
        std::string ghostText;
        std::string ghostSource;
        SubtitleTranslationStatusViewState status;
    };

    explicit LiveCaptionFramePublisher(Environment environment);
    LiveCaptionFramePublisher(const LiveCaptionFramePublisher&) = delete;
    LiveCaptionFramePublisher& operator=(const LiveCaptionFramePublisher&) = delete;

    void publish(std::string_view reason, const std::optional<LiveCaptionDisplayTranslationPatch>& translationPatch,
                 const SessionState& session, const std::function<TranslationState()>& translation);

    const LiveCaptionDisplayStore& display() const { return environment_.display; }
    // A new session counts its frames from zero.
    void resetDisplayCounters() { environment_.display.resetPerfCounters(); }

private:
    struct FrameRecord {
        std::string_view reason;
        const std::vector<CaptionSegment>& sourceTail;
        int translationTailCount;
        bool ghostVisible;
        std::size_t ghostSourceCharacters;
        const SubtitleTranslationStatusViewState& translationStatus;
        const LiveCaptionDisplayUpdateResult& updateResult;
        double sourceElapsed;
        double translationElapsed;
        double statusElapsed;
        double totalElapsed;
    };

    bool shouldRecordDisplayDiagnostics(std::string_view reason, double publishedFrameIndex, bool isPublished) const;
    nlohmann::json captionFrameFields(const SessionState& session, const FrameRecord& record) const;
    void recordDisplayUnitFrame(const SessionState& session, const FrameRecord& record);

    Environment environment_;
    LiveCaptionDisplayCache cache_{environment_.clock};
};

}  // namespace lumenvale
