#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "App/Session/Shared/LiveCaptionDisplayTranslationPatch.hpp"
#include "App/Session/Translation/LiveGhostTranslation.hpp"
#include "App/Session/Translation/LiveTranslationRuntime.hpp"
#include "App/Session/Translation/LiveTranslationSettingsSnapshot.hpp"
#include "App/Session/Shared/SubtitleTranslationStatusViewState.hpp"
#include "App/Session/Translation/TranslationLanguagePreparationResult.hpp"
#include "App/Session/Translation/TranslationPreparationDisplayState.hpp"
#include "App/Session/Translation/TranslationRunContext.hpp"
#include "Core/Diagnostics/TranslationAttemptDiagnostics.hpp"
#include "Core/Diagnostics/TranslationObservationLog.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"
#include "Core/Translation/CommittedTranslationFailureAction.hpp"
#include "Core/Translation/CommittedTranslationUnit.hpp"

namespace lumenvale {

class AppSettings;
class CaptionCore;
struct BoundaryObservation;

// The live session's translation: the queue that translates committed sentences in order, the preview of the
// sentence still forming, the translation settings' effect on a running session, the preparation of the language
// pair and the translation status line. The status line and the preview are published by the session store,
// through the wiring; everything else here is private. Main executor only; its tasks run there.
class LiveSessionTranslation {
public:
    struct Wiring {
        AppSettings& settings;
        // The session's caption engine: its committed sentences carry the translations.
        CaptionCore& core;
        // The translation status line, as published.
        std::function<const std::string&()> statusLine;
        std::function<void(std::string)> setStatusLine;
        // The session's own status line, for a reason the queue cannot run.
        std::function<void(std::string)> setSessionStatus;
        // The preview on screen, as published.
        std::function<const std::string&()> preview;
        std::function<void(std::string)> setPreview;
        // The caption area shows the change.
        std::function<void(std::string_view reason, const std::optional<LiveCaptionDisplayTranslationPatch>& patch)>
            refreshDisplay;
        // Translations changed: a stopped session's saved transcript is written again.
        std::function<void()> translationsChanged;
        // The open diagnostics run's translation log, null when none is open.
        std::function<TranslationObservationLog::Writer*()> observationLog;
    };

    LiveSessionTranslation(LiveTranslationRuntime::Environment runtime, Wiring wiring);
    LiveSessionTranslation(const LiveSessionTranslation&) = delete;
    LiveSessionTranslation& operator=(const LiveSessionTranslation&) = delete;

    // --- Settings ---
    // Each setter stores the setting and brings the running translation in line: a new backend or target clears
    // every result and translates the whole session again; switching translation off keeps the results.
    void setBackend(const std::string& backend);
    void setTarget(const std::string& target);
    void setPreviewEnabled(bool enabled);
    // Makes failed sentences pending again and restarts the queue, or says why that cannot help.
    void retryIncomplete();

    // --- The session's moments ---
    // New committed work may be there: the preview task gives way, then the queue runs.
    void kick();
    // A new session: no task, no health of the old pair, no status line.
    void sessionStarts();
    // The session has stopped: every task, preparation, pair health and the translator go.
    void sessionStopped();
    // Keeps the queue running with the unfinished tail released until nothing is pending or the time is up;
    // true when every sentence has its translation or error (or there is no live translator to wait for).
    Task<bool> drainBeforeSave(double timeoutSeconds);
    // The stop saved while some sentences were still without their translation.
    void savedWithUnfinished();
    // Prepares the current pair's languages unless they are ready, showing so on the status line.
    void prepareLanguages(const std::string& reason);
    // The status line says the pair's languages are being prepared.
    void showPreparing(const std::string& source, const std::string& target);

    // --- The preview ---
    void pumpPreview(const BoundaryObservation& observation);
    // Cancels the preview task and withdraws the shown preview.
    void withdrawPreview();
    void cancelCommittedTask();

    // --- Answers ---
    // Some committed sentence has neither a translation nor a translation error.
    bool hasPending() const;
    // "<state> · 待 n 已 n 失败 n" over the committed sentences.
    std::string queueSummary() const;
    // The settings pane's line for the translation queue.
    std::string statusText() const;
    // The translation status the frame carries; empty while live translation has not reported one.
    SubtitleTranslationStatusViewState subtitleStatus() const;
    const LiveTranslationRuntime& runtime() const { return runtime_; }
    const TranslationPreparationDisplayState& preparationDisplayState() const { return preparation_; }

private:
    LiveTranslationSettingsSnapshot settings() const;
    void observe(const TranslationObservation& observation);
    void setStatus(std::string text);
    void refresh(std::string_view reason,
                 const std::optional<LiveCaptionDisplayTranslationPatch>& patch = std::nullopt) {
        wiring_.refreshDisplay(reason, patch);
    }

    // --- The queue ---
    std::optional<TranslationRunContext> prepareRunContext();
    // Shows why the queue cannot run with these settings.
    void showBlockedRun(const std::string& translationText, const std::string& statusText);
    void startCommittedTask(const TranslationRunContext& context, bool forceTail);
    Task<bool> processUnit(CommittedTranslationUnit unit, TranslationRunContext context);
    void recordStart(const CommittedTranslationUnit& unit, const std::string& target, double startedAt,
                     const TranslationAttemptDiagnostics& diagnostics);
    void applySuccess(const CommittedTranslationUnit& unit, const std::string& target,
                      const std::string& translatedText, double startedAt,
                      const TranslationAttemptDiagnostics& diagnostics);
    void applyFailure(const CommittedTranslationUnit& unit, const std::string& target, const std::string& error,
                      double startedAt, CommittedTranslationFailureAction action,
                      const TranslationAttemptDiagnostics& diagnostics);
    // Writes a unit's translation (or, without one, its error) into the committed sentences and its observation
    // into the open run.
    void writeOutcome(const CommittedTranslationUnit& unit, const std::string& target, double startedAt,
                      TranslationAttemptDiagnostics diagnostics, const std::optional<std::string>& translatedText,
                      const std::optional<std::string>& error);
    void surfaceRecoveryFailure(const std::string& error);
    bool selectedBackendCanRun() const;
    static std::string repeatedFailureMessage();
    void updateRetryBlockedStatus();
    // Forgets the current pair's health, so the next unit judges it afresh.
    void forgetPairHealth();

    // --- Language preparation ---
    void clearPreparing(const std::string& source, const std::string& target);
    void handlePreparationFinished(const std::string& source, const std::string& target,
                                   const TranslationLanguagePreparationResult& result);
    // A translation setting changed: the running work, the health of the old pair and the status line go.
    void withdrawWork();
    // The backend or the target changed (stored already): every result goes and the session is translated again.
    void retranslateAfterSettingChange(const std::string& reason);

    Wiring wiring_;
    LiveTranslationRuntime runtime_;
    // Which pair the preparation text on the status line belongs to.
    TranslationPreparationDisplayState preparation_;
    LiveGhostTranslation preview_;
    // Last: a preparation's completion posted to the main executor dies with the part.
    WeakTokenOwner alive_;
};

}  // namespace lumenvale
