/*
 * Checks that the caption core's configuration and the engine capabilities are worked out from the
 * settings afresh at each call, so a changed setting shows in the next result.
 */
#include "App/Session/Recognition/LiveCaptionCoreFactory.hpp"

#include <gtest/gtest.h>

#include "Core/Caption/ModelCatalog.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"

namespace lumenvale {
namespace {

using LiveCaptionCoreFactoryTests = AppSettingsFixture;

TEST_F(LiveCaptionCoreFactoryTests, ProvidersReadTheSettingsAtEveryCall) {
    auto& settings = load();
    settings.clauseLevelSegmentation = true;
    settings.softCaptionStableSeconds = 0.9;
    settings.trueFreeze = false;
    const auto config = LiveCaptionCoreFactory::config(settings);
    // With clauseLevelSegmentation on, only the soft clause level is enabled; the hard one stays
    // off.
    EXPECT_FALSE(config.clauseLevel);
    EXPECT_TRUE(config.softClauseLevel);
    EXPECT_EQ(config.softCaptionStableSeconds, 0.9);
    EXPECT_FALSE(config.freeze);
    EXPECT_FALSE(config.earlyCutSelfSegmenting);
    settings.softCaptionStableSeconds = 0.4;
    EXPECT_EQ(LiveCaptionCoreFactory::config(settings).softCaptionStableSeconds, 0.4);

    const auto& option = ModelCatalog::recognitionOptions().front();
    settings.selectedRecognitionOptionID = option.id;
    EXPECT_EQ(LiveCaptionCoreFactory::capabilities(settings), option.capabilities());
    settings.selectedRecognitionOptionID = "no-such-option";
    const auto fallback = LiveCaptionCoreFactory::capabilities(settings);
    // An id that no catalogue option has is not an error: it yields default-constructed
    // capabilities. The values below pin those defaults, so changing one of them shows up here.
    EXPECT_EQ(fallback, EngineCapabilities{});
    EXPECT_FALSE(fallback.punctuatesNatively);
    EXPECT_EQ(fallback.boundaryUnit, BoundaryUnit::words);
    EXPECT_EQ(fallback.maxUnpunctuatedUnits, 28);
}

}  // namespace
}  // namespace lumenvale
