// The settings loaded from whatever defaults.json holds, as the settings window shows them: every text a pane
// derives from a loaded value is well-formed UTF-8 with no "nan" or "inf" in it, and a layout mode has its texts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "App/Desktop/Clipboard.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Preferences/SpeechAnalyzerPreheater.hpp"
#include "App/Settings/Advanced/AdvancedPaneModel.hpp"
#include "App/Settings/General/GeneralPaneModel.hpp"
#include "App/Settings/SettingsLiveSession.hpp"
#include "App/Settings/Subtitle/SubtitleLayoutModeTexts.hpp"
#include "App/Settings/Subtitle/SubtitlePaneValues.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Platform/System/FakeLoginItemService.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Platform/System/JsonDefaultsStore.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

namespace {

// A session that is not listening, as when the settings window opens at start.
class IdleSession final : public SettingsLiveSession {
public:
    bool isListening() const override { return false; }
    bool isDiagnosticsRunning() const override { return false; }
    std::string translationStatusText() const override { return {}; }
    std::string committedTranslationQueueSummary() const override { return {}; }
    ChunkedList<CaptionSegment> committedSegments() const override { return {}; }
    // The setters drop what they are given, so nothing a pane model sends here can change the
    // answers above.
    void setTranslationBackend(const std::string&) override {}
    void setTranslationTarget(const std::string&) override {}
    void setSoftTranslationEnabled(bool) override {}
    void retryIncompleteTranslations() override {}
    // The callback is discarded and no subscription is returned, so this session never notifies an
    // observer of a change.
    std::vector<Subscription> observe(Executor&, std::function<void()>) override { return {}; }
};

// Text sent to the clipboard is dropped, which keeps a run from touching the desktop it runs on.
class NoClipboard final : public Clipboard {
public:
    void writeString(const std::string&) override {}
};

// Preheating does nothing, so a loaded recognition option that asks for it starts no work.
class NoPreheater final : public SpeechAnalyzerPreheater {
public:
    void preheatSelectedOptionIfNeeded() override {}
};

// Fails unless the text can be shown to a user. Validity is checked before lowercasing, and
// lowercasing lets "NaN" and "INF" be found as well. The search is for substrings, so a pane text
// with a word such as "info" in it would fail too. An empty text passes.
void requireShowable(const std::string& text, std::string_view what) {
    FuzzSupport::require(UnicodeText::isValidUtf8(text), what);
    const std::string lower = UnicodeText::lowercased(text);
    FuzzSupport::require(lower.find("nan") == std::string::npos && lower.find("inf") == std::string::npos, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // These statics are built once and shared by every input of the process, so what one input
    // leaves in them is still there for the next. The store, the settings and the pane model are
    // built anew each time.
    static ManualExecutor main;
    static FakeWindowSystem windows;
    static FakeLoginItemService loginItem;
    static NoPreheater preheater;
    static IdleSession session;
    static NoClipboard clipboard;
    // Static because the lambda given to the pane model returns a reference to it: the list has to
    // outlive that call, and a lambda without captures can name it only if it is static.
    static const std::vector<RecognitionOption> options;
    FuzzSupport::clearScratchFolder();
    const auto file = FuzzSupport::writeScratchFile("defaults.json", data, size);
    // The input must be on disk before the store is built on its path. The store is also declared
    // before the settings that use it, so it is destroyed after them.
    JsonDefaultsStore defaults(file);
    AppSettings settings({defaults, windows, loginItem, preheater, {}});

    requireShowable(GeneralPaneModel::audioInactivityAutoStopValueText(settings.audioInactivityAutoStopMinutes.get()),
                    "the auto-stop text");
    requireShowable(SubtitlePaneValues::integerText(settings.subtitleBottomPadding.get(), "px"), "the padding text");
    requireShowable(SubtitlePaneValues::integerText(settings.bgOpacity.get(), "%"), "the opacity text");
    requireShowable(SubtitlePaneValues::integerText(settings.subtitleReviewAutoReturnSeconds.get(), "s"),
                    "the review delay text");
    requireShowable(SubtitlePaneValues::secondsText(settings.softCaptionStableSeconds.get()), "the soft caption text");
    const auto mode = settings.subtitleLayoutMode.get();
    // The list is deduced from its elements, so all four functions must return the same type.
    for (const auto& text : {settingsShortTitle(mode), settingsShortDetail(mode), settingsSubtitle(mode),
                             swapCaptionOrderSubtitle(mode)}) {
        // requireShowable lets an empty text through, so emptiness needs its own check.
        FuzzSupport::require(!text.empty(), "a layout mode without its texts");
        requireShowable(text, "a layout mode text");
    }

    // Built on the settings loaded above, with the idle session and an empty option list, so its
    // texts must hold up even when no recognition option is known.
    AdvancedPaneModel advanced(
        {settings, session, clipboard, main, {}, []() -> const std::vector<RecognitionOption>& { return options; }});
    for (const auto& text :
         {advanced.trueFreezeSub(), advanced.freezeStableSub(), advanced.translationQueueSubtitle(),
          advanced.apertiumTranslationSubtitle(), advanced.clearRecordingsSubtitle(), advanced.queuePill().text}) {
        requireShowable(text, "an advanced pane text");
    }
    // Work posted to the static executor is run now, while the settings and the pane model still
    // exist. Left in the queue, it would run during a later input, after they are gone.
    main.runUntilIdle();
    return 0;
}
