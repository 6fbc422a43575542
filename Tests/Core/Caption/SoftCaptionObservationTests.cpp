/*
 * Checks how SoftCaptionObservation shortens a caption sample and how its phases are turned into
 * text and back.
 */
#include "Core/Caption/SoftCaptionObservation.hpp"

#include <gtest/gtest.h>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {
namespace {

// The three dots come on top of the 120 characters and appear only when something was cut.
TEST(SoftCaptionObservationTests, SampleKeeps120CharactersAndMarksTheCut) {
    const std::string exact(120, 'a');
    EXPECT_EQ(SoftCaptionObservation::cutSample(exact), exact);
    EXPECT_EQ(SoftCaptionObservation::cutSample(exact + "b"), exact + "...");

    // Characters, not bytes: 120 two-byte characters stay whole, the 121st is cut.
    std::string accented;
    for (int i = 0; i < 121; ++i) accented += "\u00E9";
    const std::string sample = SoftCaptionObservation::cutSample(accented);
    // 120 kept characters plus three dots; a cut by bytes would have kept only 60 of the accented
    // letters.
    EXPECT_EQ(UnicodeText::characterCount(sample), 123u);
    EXPECT_EQ(sample.substr(sample.size() - 3), "...");
}

TEST(SoftCaptionObservationTests, PhaseTextsRoundTrip) {
    using Phase = SoftCaptionObservation::Phase;
    // Each phase has to read back as itself. Reading is case-sensitive, so "HardLock" gives no
    // value.
    for (Phase phase : {Phase::partial, Phase::reset, Phase::hardLock, Phase::engineFinal, Phase::seal}) {
        EXPECT_EQ(softCaptionObservationPhaseFromString(toString(phase)), phase);
    }
    EXPECT_EQ(toString(Phase::hardLock), "hardLock");
    EXPECT_FALSE(softCaptionObservationPhaseFromString("HardLock").has_value());
}

}  // namespace
}  // namespace lumenvale
