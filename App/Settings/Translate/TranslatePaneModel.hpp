#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "App/Settings/Translate/TranslationTaskBridge.hpp"
#include "App/Settings/Translate/TranslationTestState.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"
#include "Platform/Translation/TranslationPlatform.hpp"

namespace lumenvale {

class AppSettings;
class SettingsLiveSession;

// The translation pane's state and actions: the target choice, which goes through the live session so that it
// retranslates, and the one-sentence test of the device translator with its texts. The test's first stage (the
// same-language short cut and the availability check) runs here, the rest in the bridge. One model per time the
// section is chosen; nothing it started writes into it once it is gone. Main executor only.
class TranslatePaneModel {
public:
    using Environment = TranslationTaskBridge::Environment;

    static constexpr std::string_view sampleText = "Every small step forward makes the next one easier.";

    explicit TranslatePaneModel(Environment environment);
    ~TranslatePaneModel();
    TranslatePaneModel(const TranslatePaneModel&) = delete;
    TranslatePaneModel& operator=(const TranslatePaneModel&) = delete;

    // Fires after every change of the test state (the settings have their own announcements).
    Signal<>& changed() { return changed_; }

    const Environment& environment() const { return environment_; }
    const TranslationTestState& state() const { return state_; }
    TranslationTaskBridge& bridge() { return bridge_; }

    // --- Actions ---
    // The picker's choice. Only through the live session: it stores the target and retranslates.
    void selectTarget(const std::string& target);
    // Ignored while the first stage of a test runs.
    void runTranslationTest();
    // Back to "not tested"; a request already handed over stays.
    void resetTranslationTest();

    // --- Derived values, read on every redraw ---
    std::string sourceLanguage() const;
    const std::string& targetLanguage() const;
    bool canRunTranslationTest() const;
    std::string translationResultText() const;
    bool translationResultIsPlaceholder() const;
    std::string translationTestSubtitle() const;
    std::string testButtonTitle() const;
    std::string testButtonSymbol() const;

private:
    // The first stage for `target`, on the main executor.
    Task<void> checkAvailability(std::string target);
    void handOver(const std::string& target);

    Environment environment_;
    TranslationTestState state_;
    Signal<> changed_;
    TranslationTaskBridge bridge_;
    Subscription targetObserver_;
    std::vector<TaskHandle<void>> checks_;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
