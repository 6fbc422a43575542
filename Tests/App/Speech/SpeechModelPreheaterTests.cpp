/*
 * Drives the preheater against an asset store whose installer is faked, to show that a locale
 * reaches the installer at most once, even when that attempt fails. Each test sets the selected
 * option, asks for a preheat, then drains the manual executor before looking at the recorded
 * locales and the store's status.
 */
#include <gtest/gtest.h>

#include "App/Speech/SpeechModelPreheater.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Platform/Speech/SpeechAnalyzerError.hpp"

namespace lumenvale {
namespace {

struct PreheaterHarness {
    static Task<void> install(PreheaterHarness* self, std::string locale) {
        // Recorded before the throw, so a failed attempt counts as a hand-over too.
        self->installed.push_back(locale);
        if (self->fail) throw SpeechAnalyzerError(SpeechAnalyzerError::Code::modelLoadFailed, locale);
        co_return;
    }

    // Members initialise in declaration order: the store is built on this executor and the
    // preheater on the store, so keep the three in this sequence.
    ManualExecutor main;
    bool fail = false;
    std::vector<std::string> installed;
    std::string selected = "apple-analyzer-en";
    SpeechAnalyzerAssetStore store{main, [this](std::string locale, std::string) { return install(this, locale); }};
    SpeechModelPreheater preheater{[this] { return selected; }, store};
};

TEST(SpeechModelPreheater, EachLocaleIsHandedOverOncePerProcessWhateverBecameOfIt) {
    PreheaterHarness h;
    h.fail = true;
    h.preheater.preheatSelectedOptionIfNeeded();
    h.main.runUntilIdle();
    EXPECT_EQ(h.installed, std::vector<std::string>{"en-US"});
    EXPECT_EQ(h.store.status("en-US")->kind, SpeechAnalyzerAssetStatus::Kind::failed);

    h.preheater.preheatSelectedOptionIfNeeded();  // even after the failure
    h.main.runUntilIdle();
    EXPECT_EQ(h.installed.size(), 1u);

    // A different locale is still handed over, so the earlier failure blocks en-US alone.
    h.selected = "apple-analyzer-en-gb";
    h.preheater.preheatSelectedOptionIfNeeded();
    h.main.runUntilIdle();
    EXPECT_EQ(h.installed, (std::vector<std::string>{"en-US", "en-GB"}));
}

TEST(SpeechModelPreheater, UnknownOptionTouchesNothing) {
    PreheaterHarness h;
    h.selected = "whisper-large";
    h.preheater.preheatSelectedOptionIfNeeded();
    h.main.runUntilIdle();
    EXPECT_TRUE(h.installed.empty());
    EXPECT_TRUE(h.store.statuses().get().empty());
    // The locale was not marked either: choosing a catalogue option afterwards still preheats.
    h.selected = "apple-analyzer-en-za";
    h.preheater.preheatSelectedOptionIfNeeded();
    h.main.runUntilIdle();
    EXPECT_EQ(h.installed, std::vector<std::string>{"en-ZA"});
}

}  // namespace
}  // namespace lumenvale
