/*
 * Puts a toolbar mirror over a real session store and checks which of the store's changes come
 * through it and how often. mirrorStore builds the mirror and hangs one counter on each mirrored
 * value; a test then changes the store and reads both the mirror's values and the counters. make()
 * has to run before mirrorStore, which dereferences the store. Changes made to the store before
 * mirrorStore are not counted.
 */
#include <gtest/gtest.h>

#include "App/Subtitle/SubtitleToolbarState.hpp"
#include "Tests/App/Session/LiveTranscriptStoreTestSupport.hpp"

namespace lumenvale {
namespace {

// A mirror over a real session store, counting each of its six announcements.
class SubtitleToolbarStateTest : public LiveTranscriptStoreFixture {
protected:
    SubtitleToolbarState& mirrorStore() {
        mirror = std::make_unique<SubtitleToolbarState>(*store);
        // The outer lambda fixes an index and returns a generic handler, so one counter fits
        // values of different types; the value itself is ignored.
        const auto count = [this](int index) { return [this, index](const auto&) { ++announced[index]; }; };
        subscriptions.push_back(mirror->isListening.subscribe(count(0)));
        subscriptions.push_back(mirror->sessionPhase.subscribe(count(1)));
        subscriptions.push_back(mirror->sessionDuration.subscribe(count(2)));
        subscriptions.push_back(mirror->selectedSource.subscribe(count(3)));
        subscriptions.push_back(mirror->inputDevices.subscribe(count(4)));
        subscriptions.push_back(mirror->hasVisibleSourceText.subscribe(count(5)));
        return *mirror;
    }

    std::unique_ptr<SubtitleToolbarState> mirror;
    // Held as long as the fixture so that the counting goes on. Declared after the mirror, so the
    // subscriptions are destroyed before it.
    std::vector<Subscription> subscriptions;
    // Indexed by the numbers given in mirrorStore: 3 is the selected source, 4 the device list.
    std::array<int, 6> announced{};
};

TEST_F(SubtitleToolbarStateTest, OnlyRealChangesReachTheMirrorAndEachOnlyItsOwnValue) {
    make();
    store->setInputDevices({{1, "Built-in Microphone", true}});
    SubtitleToolbarState& state = mirrorStore();
    state.setSessionDurationShown(true);  // the toolbar shows the clock: it ticks

    // The values the store already has, assigned again: nothing announced.
    store->setInputDevices({{1, "Built-in Microphone", true}});
    LiveTranscriptStoreTestAccess::selectSource(*store, AudioSource::systemAudio());
    LiveTranscriptStoreTestAccess::startDurationTimer(*store);
    EXPECT_EQ(announced, (std::array<int, 6>{}));

    // The session clock's tick changes only the duration, in the same call as the store.
    timers.advance(1);
    EXPECT_EQ(announced, (std::array<int, 6>{0, 0, 1, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(state.sessionDuration.get(), 1);

    // A reordered or renamed list is a change; the same list again is not.
    store->setInputDevices({{2, "Headset", false}, {1, "Built-in Microphone", true}});
    store->setInputDevices({{1, "Built-in Microphone", true}, {2, "Headset", false}});
    store->setInputDevices({{1, "Built-in Microphone", true}, {2, "Headset", false}});
    store->setInputDevices({{1, "Built-in Microphone", false}, {2, "Headset", false}});
    // Three of the four lists count: the headset added, the order turned round, and the default
    // flag dropped. The third call repeats the second.
    EXPECT_EQ(announced[4], 3);
    EXPECT_FALSE(state.inputDevices.get().front().isDefaultInput);

    LiveTranscriptStoreTestAccess::selectSource(*store, AudioSource::microphone(2));
    EXPECT_EQ(announced[3], 1);
    EXPECT_EQ(state.selectedSource.get(), AudioSource::microphone(2));
}

TEST_F(SubtitleToolbarStateTest, AMirrorMadeDuringASessionShowsItsRunningValues) {
    make();
    startListening();
    store->setSessionDurationShown(true);
    timers.advance(2);
    SubtitleToolbarState& state = mirrorStore();
    EXPECT_TRUE(state.isListening.get());
    EXPECT_EQ(state.sessionPhase.get(), LiveSessionPhase::listening);
    EXPECT_DOUBLE_EQ(state.sessionDuration.get(), 2);

    store->stopListening(LiveSessionControlTrigger::toolbarPill());
    EXPECT_FALSE(state.isListening.get());
    EXPECT_EQ(state.sessionPhase.get(), LiveSessionPhase::stopping);
    ASSERT_TRUE(runUntil([&] { return store->sessionPhase.get() == LiveSessionPhase::idle; }));
    EXPECT_EQ(state.sessionPhase.get(), LiveSessionPhase::idle);
    // The mirror was made when listening had already begun, so the stop is the one change counted.
    EXPECT_EQ(announced[0], 1);
}

}  // namespace
}  // namespace lumenvale
