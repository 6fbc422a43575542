#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "App/Session/Translation/LiveTranslationRuntime.hpp"
#include "App/Session/Translation/LiveTranslationSettingsSnapshot.hpp"
#include "App/Session/Translation/TranslationRunContext.hpp"
#include "Core/Diagnostics/TranslationObservation.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

struct BoundaryObservation;

// The preview translation of the sentence still forming: which stable live text to translate, its task, and when
// the shown preview goes. The preview's text itself is published by the session store, through `show`. Main
// executor only.
class LiveGhostTranslation {
public:
    struct Wiring {
        std::function<LiveTranslationSettingsSnapshot()> settings;
        // Whether a preview is on screen now.
        std::function<bool()> isShown;
        // The preview to show (empty: none), and the reason the display refreshes.
        std::function<void(std::string text, std::string_view reason)> show;
        std::function<void(const TranslationObservation&)> observe;
    };

    LiveGhostTranslation(LiveTranslationRuntime& runtime, Wiring wiring)
        : runtime_(runtime), wiring_(std::move(wiring)) {}
    LiveGhostTranslation(const LiveGhostTranslation&) = delete;
    LiveGhostTranslation& operator=(const LiveGhostTranslation&) = delete;

    // The caption engine's boundary decision: starts a preview of the newest stable live text when previews are
    // on and no committed translation runs.
    void pump(const BoundaryObservation& observation);
    // Cancels the task only; the shown preview and its source stay.
    void cancelTask() { runtime_.cancelGhostTask(); }
    // Cancels the task and withdraws the shown preview.
    void withdraw();
    // Empties the preview when a committed result is for the text it shows.
    void clearIfCommitted(const std::string& sourceText);

private:
    void startTask(std::string candidate, TranslationRunContext context, const Uuid& requestID);

    LiveTranslationRuntime& runtime_;
    Wiring wiring_;
};

}  // namespace lumenvale
