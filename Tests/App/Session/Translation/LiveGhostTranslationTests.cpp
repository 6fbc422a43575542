/*
 * Feeds soft caption pieces to LiveGhostTranslation and checks which previews it publishes over a
 * fake platform. A pump may start a translation task, which does its work while main runs until
 * idle; the result lands in shownText and, with its reason, in shown. The object reads shownText
 * back to learn whether a preview is visible, so each publication affects later pumps.
 */
#include "App/Session/Translation/LiveGhostTranslation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Core/Caption/BoundaryObservation.hpp"
#include "Core/Runtime/Tasks/SleepFor.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Tests/App/Session/Translation/LiveTranslationTestSupport.hpp"

namespace lumenvale {
namespace {

using Op = FakeTranslationPlatform::Operation;

class LiveGhostTranslationTests : public ::testing::Test, protected testing::LiveTranslationTestBed {
protected:
    struct Shown {
        std::string text;
        std::string reason;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    // The callbacks reach the fixture through this, so a changed settings field counts from the
    // next pump. The fields they use are initialised after ghost, so nothing may pump it before
    // the fixture is complete.
    LiveGhostTranslation ghost{*runtime,
                               {[this] { return settings; }, [this] { return !shownText.empty(); },
                                [this](std::string text, std::string_view reason) {
                                    // Takes a copy first, because the next line moves text away.
                                    shownText = text;
                                    shown.push_back({std::move(text), std::string(reason)});
                                },
                                [this](const TranslationObservation&) { ++observations; }}};

    LiveTranslationSettingsSnapshot settings{std::string(TranslationSupport::apertiumBackendName), "es", true};
    std::string shownText;
    std::vector<Shown> shown;
    int observations = 0;

    void SetUp() override {
        platform->setPair("en-US", "es-ES", {.status = LanguageAvailability::Status::installed, .ready = true});
    }

    static BoundaryObservation boundary(std::vector<std::string> soft) {
        BoundaryObservation observation;
        observation.decision.softPieces = std::move(soft);
        return observation;
    }
};

TEST_F(LiveGhostTranslationTests, APreviewIsShownOnceAndGoesWhenItsSentenceIsCommitted) {
    ghost.pump(boundary({"Hello"}));  // one word is not enough
    ghost.pump(boundary({"Hello there."}));
    main.runUntilIdle();
    // Case, spacing, the comma and the missing period differ from the first sentence, but the key
    // does not, so the translate count stays at 1.
    ghost.pump(boundary({"hello,   THERE"}));  // the same key again
    main.runUntilIdle();
    EXPECT_EQ(platform->totalCalls(Op::translate), 1);
    EXPECT_GE(observations, 1);

    ghost.clearIfCommitted("Something else.");
    ghost.clearIfCommitted("Hello there.");
    EXPECT_EQ(shown, (std::vector<Shown>{{"[es-ES] Hello there.", "translation.ghost.success"},
                                         {"", "translation.ghost.clearMatched"}}));
}

TEST_F(LiveGhostTranslationTests, PreviewsOffWithdrawOnlyWhatIsThere) {
    settings.softTranslationEnabled = false;
    ghost.pump(boundary({"good morning"}));
    EXPECT_TRUE(shown.empty());

    settings.softTranslationEnabled = true;
    ghost.pump(boundary({"good morning"}));
    main.runUntilIdle();
    ASSERT_EQ(shownText, "[es-ES] good morning");

    settings.softTranslationEnabled = false;
    ghost.pump(boundary({"good morning to you"}));
    // The pump before this one published an empty text, so this one finds nothing to withdraw:
    // shown holds one translation and one clear.
    ghost.pump(boundary({"good morning to you all"}));
    EXPECT_EQ(shown.back(), (Shown{"", "translation.ghost.clear"}));
    EXPECT_EQ(shown.size(), 2U);
    EXPECT_EQ(runtime->ghostSource(), "");
}

TEST_F(LiveGhostTranslationTests, NoPreviewWhileACommittedTranslationRuns) {
    // Sleeps for 5 fake seconds, so the committed task still runs when the pump comes. The advance
    // at the end lets it finish.
    runtime->startCommittedTask([this]() -> Task<void> { co_await sleepFor(timers, 5.0); });
    ghost.pump(boundary({"Hello there."}));
    main.runUntilIdle();
    EXPECT_FALSE(runtime->hasGhostTask());
    EXPECT_TRUE(shown.empty());
    timers.advance(5.0);
    main.runUntilIdle();
}

}  // namespace
}  // namespace lumenvale
