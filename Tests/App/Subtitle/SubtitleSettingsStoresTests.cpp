/*
 * Checks that the caption, toolbar and window settings stores each publish a snapshot of the
 * shared settings when their own part changed, and not otherwise. A change marks a store for
 * refresh, the refresh runs at the end of the turn on the manual main executor, and the store then
 * compares its new snapshot with the one it holds. Tests therefore change settings, end the turn
 * and compare the publication counts. The last part checks the toolbar's count of visible actions.
 */
#include <gtest/gtest.h>

#include "App/Subtitle/SubtitleCaptionSettingsStore.hpp"
#include "App/Subtitle/SubtitleToolbarSettingsStore.hpp"
#include "App/Subtitle/SubtitleWindowSettingsStore.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"

namespace lumenvale {
namespace {

// The three stores over one settings store, each counting what it published and what it held at that moment.
class SubtitleSettingsStoresTest : public AppSettingsFixture {
protected:
    SubtitleSettingsStoresTest() {
        load();
        caption = std::make_unique<SubtitleCaptionSettingsStore>(*settings, main);
        toolbar = std::make_unique<SubtitleToolbarSettingsStore>(*settings, main);
        window = std::make_unique<SubtitleWindowSettingsStore>(*settings, main);
        // Subscribing does not call back with the current value, so the counters start at zero and
        // rise only with real publications.
        subscriptions.push_back(caption->state.subscribe([this](const auto&) { ++captionPublished; }));
        subscriptions.push_back(toolbar->state.subscribe([this](const auto&) { ++toolbarPublished; }));
        subscriptions.push_back(window->state.subscribe([this](const auto&) { ++windowPublished; }));
    }

    // Stands for the end of one turn of the main loop: the refreshes queued by settings changes
    // run here.
    void endTurn() { main.runUntilIdle(); }
    // The order is caption, toolbar, window, and the expected triples in the tests rely on it.
    std::array<int, 3> published() const { return {captionPublished, toolbarPublished, windowPublished}; }

    ManualExecutor main;
    std::unique_ptr<SubtitleCaptionSettingsStore> caption;
    std::unique_ptr<SubtitleToolbarSettingsStore> toolbar;
    std::unique_ptr<SubtitleWindowSettingsStore> window;
    // Declared after the stores, so the subscriptions are released before the states they listen
    // to.
    std::vector<Subscription> subscriptions;
    int captionPublished = 0;
    int toolbarPublished = 0;
    int windowPublished = 0;
};

TEST_F(SubtitleSettingsStoresTest, ManyChangesInOneTurnPublishEachStoreOnceWithTheStoredValues) {
    settings->resetSubtitleDefaults();
    settings->sourceFontSize = 40;
    settings->sourceFontSize = 41;
    settings->bgOpacity = 55;
    settings->keepOnTop = false;
    EXPECT_EQ(published(), (std::array<int, 3>{0, 0, 0}));  // nothing inside the announcements
    // The pending flag is what joins many changes into one refresh. It has to be clear again after
    // the turn, or later changes would schedule nothing.
    EXPECT_TRUE(caption->isRefreshScheduled());
    endTurn();
    EXPECT_EQ(published(), (std::array<int, 3>{1, 1, 1}));
    EXPECT_EQ(caption->state.get().sourceFontSize, 41);
    EXPECT_EQ(window->state.get().bgOpacity, 55);
    EXPECT_FALSE(window->state.get().keepOnTop);
    EXPECT_FALSE(caption->isRefreshScheduled());
}

TEST_F(SubtitleSettingsStoresTest, APresetPublishesOnlyTheStoresWhoseSnapshotChanged) {
    settings->applyLowLatencyProfile();
    endTurn();
    const auto afterPreset = published();
    // At most one, not exactly one, because the preset may leave a store's snapshot as it was.
    for (const int count : afterPreset) EXPECT_LE(count, 1);
    settings->applyLowLatencyProfile();  // the same values again
    endTurn();
    EXPECT_EQ(published(), afterPreset);
}

TEST_F(SubtitleSettingsStoresTest, OneChangeReachesOnlyTheStoresThatHoldIt) {
    struct Case {
        const char* name;
        std::function<void(AppSettings&)> change;
        std::array<int, 3> published;
    };
    // The cases run in this order on one settings store and build on each other. "关闭" turns
    // translation off for caption and toolbar; "Off" afterwards is another spelling of the same
    // state, so the caption store stays quiet while the toolbar store, which keeps the name
    // itself, publishes again.
    const std::vector<Case> cases = {
        {"same value", [](AppSettings& s) { s.bgOpacity = s.bgOpacity.get(); }, {0, 0, 0}},
        {"there and back",
         [](AppSettings& s) {
             // Both writes fall in one turn, so the snapshot taken at its end equals the one
             // already held and nothing is published.
             s.mergeBilingualRows = true;
             s.mergeBilingualRows = false;
         },
         {0, 0, 0}},
        {"关闭 to Off", [](AppSettings& s) { s.translationBackend = "关闭"; }, {1, 1, 0}},
        {"Off after 关闭", [](AppSettings& s) { s.translationBackend = "Off"; }, {0, 1, 0}},
        {"target", [](AppSettings& s) { s.translationTargetLanguage = "ja"; }, {0, 1, 0}},
        {"keep on top", [](AppSettings& s) { s.keepOnTop = !s.keepOnTop.get(); }, {0, 1, 1}},
        {"background colour", [](AppSettings& s) { s.bgColorHex = 0x112233u; }, {0, 0, 1}},
        {"outside every snapshot", [](AppSettings& s) { s.freezeStableSeconds = 0.9; }, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = published();
        c.change(*settings);
        endTurn();
        const auto after = published();
        // The counters run on through all cases, so each case is judged by the difference it made.
        EXPECT_EQ((std::array<int, 3>{after[0] - before[0], after[1] - before[1], after[2] - before[2]}), c.published);
    }
    EXPECT_EQ(toolbar->state.get().translationBackend, "Off");
    EXPECT_FALSE(caption->state.get().translationEnabled);
}

// Each declared option is assigned in turn, away from its default, on a fresh settings store: a store's snapshot
// changes exactly when the option's declaration names that store, and the store then holds what a fresh capture
// holds. An option a snapshot reads but its declaration leaves out, or a declared reader whose snapshot ignores the
// option, fails here.
TEST_F(SubtitleSettingsStoresTest, EachStoreFollowsExactlyTheOptionsDeclaredForIt) {
    // A second settings object in which the options hold values other than their defaults. It
    // serves only as the source the loop copies from.
    InMemoryDefaultsStore awayDefaults(everyOptionAwayFromDefault());
    AppSettings away({awayDefaults, windowSystem, loginItem, preheater, {}});
    // The stores these subscriptions watch are about to be replaced, and this test compares
    // snapshots instead of counting.
    subscriptions.clear();
    for (std::size_t i = 0; i < away.options().size(); ++i) {
        // The old stores go before load() replaces the settings they were built on, and new ones
        // are made afterwards. A fresh start for each option keeps earlier assignments from hiding
        // a change.
        caption.reset();
        toolbar.reset();
        window.reset();
        load();
        caption = std::make_unique<SubtitleCaptionSettingsStore>(*settings, main);
        toolbar = std::make_unique<SubtitleToolbarSettingsStore>(*settings, main);
        window = std::make_unique<SubtitleWindowSettingsStore>(*settings, main);
        AppSettings::OptionSlot& option = *settings->options()[i];
        SCOPED_TRACE(std::string(option.key()));
        // Captured before the assignment, so that any difference later comes from this one option.
        const auto captionBefore = SubtitleCaptionSettingsViewState::capture(*settings);
        const auto toolbarBefore = SubtitleToolbarSettingsViewState::capture(*settings);
        const auto windowBefore = SubtitleWindowSettingsViewState::capture(*settings);
        if (!assignOptionFrom(option, *away.options()[i])) continue;  // read-only
        endTurn();
        const auto captionNow = SubtitleCaptionSettingsViewState::capture(*settings);
        const auto toolbarNow = SubtitleToolbarSettingsViewState::capture(*settings);
        const auto windowNow = SubtitleWindowSettingsViewState::capture(*settings);
        // Equality with the declaration works both ways: a snapshot that changes without a
        // declared reader fails, and so does a declared reader whose snapshot stays the same.
        EXPECT_EQ(!(captionNow == captionBefore), option.readBy(OptionReader::subtitleCaption));
        EXPECT_EQ(!(toolbarNow == toolbarBefore), option.readBy(OptionReader::subtitleToolbar));
        EXPECT_EQ(!(windowNow == windowBefore), option.readBy(OptionReader::subtitleWindow));
        // The store refreshes only for options it is told about, so an undeclared one would leave
        // it holding the old value while the fresh capture has the new one.
        EXPECT_TRUE(caption->state.get() == captionNow) << "the caption store went stale";
        EXPECT_TRUE(toolbar->state.get() == toolbarNow) << "the toolbar store went stale";
        EXPECT_TRUE(window->state.get() == windowNow) << "the window store went stale";
    }
}

TEST(SubtitleToolbarSettingsViewState, VisibleActionCountCountsTheEightFlagsNotCompactToolbar) {
    SubtitleToolbarSettingsViewState state;
    state.compactToolbar = true;
    // The eight flags start off, so a count of 0 here shows that compactToolbar is not counted.
    EXPECT_EQ(state.visibleActionCount(), 0);
    for (bool* flag :
         {&state.showLayoutMode, &state.showSwapCaptionOrder, &state.showCopyBilingual, &state.showCopyOriginal,
          &state.showClearSubtitles, &state.showPinWindow, &state.showHistory, &state.showSettings}) {
        *flag = true;
    }
    EXPECT_EQ(state.visibleActionCount(), 8);
}

}  // namespace
}  // namespace lumenvale
