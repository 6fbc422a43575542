#pragma once
// What the live benches on real parts share: the session in Spanish with the defaults or the low-latency preset,
// every published frame stamped on the wall clock as it comes, and the quantiles of their figures.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "App/Session/Control/LiveSessionControlTrigger.hpp"
#include "App/Session/Display/LiveCaptionDisplayStore.hpp"
#include "Tests/App/Session/RealPartsLiveSession.hpp"

namespace lumenvale {

struct StampedFrames {
    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    std::vector<std::pair<Clock::time_point, LiveCaptionDisplayFrame>> frames;
};

// Builds the session (Spanish either way), stamps its frames into `stamped` and starts listening; why it could not,
// or nothing.
inline std::optional<std::string> startListeningInSpanish(testing::RealPartsLiveSession& session, bool lowLatency,
                                                          StampedFrames& stamped) {
    session.onMain([&] {
        session.build([lowLatency](AppSettings& settings) {
            if (lowLatency) settings.applyLowLatencyProfile();
            settings.translationBackend = std::string(TranslationSupport::apertiumBackendName);
            settings.translationTargetLanguage = std::string("es");
        });
        session.subscriptions.push_back(session.display->frame.subscribe([&](const LiveCaptionDisplayFrame& frame) {
            std::lock_guard lock(stamped.mutex);
            stamped.frames.emplace_back(StampedFrames::Clock::now(), frame);
        }));
        session.store->startListening(LiveSessionControlTrigger::toolbarPill());
    });
    if (!session.waitFor([&] { return session.phase() == LiveSessionPhase::listening; })) {
        return "the session did not start listening";
    }
    return std::nullopt;
}

// The rows committed so far, then the frames forgotten and `wav` played into the session's sink: what a play adds is
// told apart from what came before. Nothing, or why the clip could not be played.
inline std::optional<std::string> playAfresh(testing::RealPartsLiveSession& session, StampedFrames& stamped,
                                             const std::filesystem::path& wav, std::set<Uuid>& earlier) {
    for (const auto& segment : session.committed()) earlier.insert(segment.id);
    {
        std::lock_guard lock(stamped.mutex);
        stamped.frames.clear();
    }
    if (session.pulse.play(wav)) return std::nullopt;
    session.shutDown();
    return "paplay failed";
}

// The value below which `share` of the values lie; -1 without values.
inline double quantile(std::vector<double> values, double share) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace lumenvale
