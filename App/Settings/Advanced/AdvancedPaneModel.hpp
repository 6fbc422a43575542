#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Desktop/Clipboard.hpp"
#include "App/DiagnosticsUI/DiagnosticsCaptureStatus.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Settings/SettingsLiveSession.hpp"
#include "Core/Caption/RecognitionOption.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Tasks/Task.hpp"

namespace lumenvale {

// The advanced pane's state and actions, developer tier included: the tuning profiles, the snapshot copy, the
// derived texts and looks the rows show, the on-device translation switch and the delete-all confirmation. Options
// live in the settings store only. Main executor only.
class AdvancedPaneModel {
public:
    enum class Profile { internalBetaRecommended, lowLatency, stableTranslation, stressTest };
    struct ProfileRow {
        std::string_view label;
        std::string_view sub;
        std::string_view symbol;
        Profile profile;
        std::string_view message;
    };
    // The four rows of "预设", in order.
    static const std::array<ProfileRow, 4>& profileRows();

    enum class QueueTone { pass, warning, failure };
    struct QueuePill {
        std::string text;
        bool enabled = false;
        QueueTone tone = QueueTone::pass;
        friend bool operator==(const QueuePill&, const QueuePill&) = default;
    };

    struct Environment {
        AppSettings& settings;
        SettingsLiveSession& live;
        Clipboard& clipboard;
        Executor& mainExecutor;
        // Empties the recording history off the GUI thread (the catalog's own queue).
        std::function<Task<void>()> deleteAllRecordings;
        std::function<const std::vector<RecognitionOption>&()> recognitionOptions;
        bool apertiumOfflineSupported = true;
        std::string apertiumOfflineRequirementText;
    };

    explicit AdvancedPaneModel(Environment environment);
    AdvancedPaneModel(const AdvancedPaneModel&) = delete;
    AdvancedPaneModel& operator=(const AdvancedPaneModel&) = delete;

    // Fires after every change of the pane's own state (not of the settings or the session, which have their own).
    Signal<>& changed() { return changed_; }

    const Environment& environment() const { return environment_; }

    // --- Pane state ---
    const std::string& statusText() const { return statusText_; }
    bool confirmClearRecordings() const { return confirmClearRecordings_; }
    bool captureContentsExpanded() const { return captureContentsExpanded_; }
    bool showDeveloperTier() const { return showDeveloperTier_; }

    // --- Actions ---
    // Refused while listening; otherwise applies the preset, hands its translation values to the live session and
    // shows `message`.
    void applyProfile(Profile profile, std::string_view message);
    void applyProfile(const ProfileRow& row) { applyProfile(row.profile, row.message); }
    // The reset row: the recommended preset with its own message.
    void resetToDefaults();
    // The help lines of the recommended preset and of the reset, which applies it: they name the translation target
    // the preset would choose now (the default, or the installed target it keeps when the default is not installed).
    std::string recommendedProfileSub() const;
    std::string resetSub() const;
    void copyCurrentTuning();
    // Only through the live session, which stores the back end.
    void setApertiumTranslation(bool on);
    void toggleDeveloperTier();
    void toggleCaptureContents();
    void requestClearRecordings();
    // The confirmation's answer. Confirming while a session listens deletes nothing and says why.
    void answerClearRecordings(bool deleteAll);

    // --- Derived values, read on every redraw ---
    bool isListening() const { return environment_.live.isListening(); }
    bool engineSelfSegments() const;
    std::string trueFreezeSub() const;
    std::string freezeStableSub() const;
    std::string translationQueueSubtitle() const;
    QueuePill queuePill() const;
    std::string apertiumTranslationSubtitle() const;
    bool apertiumSwitchIsOn() const;
    bool apertiumSwitchEnabled() const;
    DiagnosticsCaptureStatus captureStatus() const;
    std::string clearRecordingsSubtitle() const;

    // The option's id names no option: the first one counts; an empty catalogue never self-segments.
    static bool engineSelfSegments(std::string_view optionID, const std::vector<RecognitionOption>& options);
    static QueuePill queuePill(std::string summary, const ChunkedList<CaptionSegment>& committed);
    // `value` with `decimals` digits after the point and "s", in every locale.
    static std::string secondsText(double value, int decimals);

    static constexpr std::string_view listeningRefusal = "当前会议正在进行；停止后再切换策略。";
    static constexpr std::string_view clearRecordingsListeningText = "当前正在录音转录；停止后才能清理历史文件。";

private:
    void setStatusText(std::string text);

    Environment environment_;
    std::string statusText_;
    bool confirmClearRecordings_ = false;
    bool captureContentsExpanded_ = false;
    bool showDeveloperTier_ = false;
    Signal<> changed_;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
