/*
 * Checks when a boundary decision makes the handler ask the engine to finalise early, and which
 * reason text it returns. A table of hand-built observations goes through one static call, once
 * with its flag true, where the answer must match the row, and once with it false, where nothing
 * may be asked. The expected texts end in a word count taken over the leading and soft pieces
 * together.
 */
#include "App/Session/Recognition/LiveBoundaryDecisionHandler.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

BoundaryObservation partial(std::vector<std::string> leading, std::vector<std::string> softPieces,
                            std::vector<BoundaryReason> reasons) {
    BoundaryObservation observation;
    observation.phase = BoundaryObservation::Phase::partial;
    observation.decision.leading = std::move(leading);
    observation.decision.softPieces = std::move(softPieces);
    observation.decision.reasons = std::move(reasons);
    return observation;
}

TEST(LiveBoundaryDecisionHandlerTests, AsksForEarlyFinalisationOnWordCapsAndLongSentences) {
    const auto punctuation = BoundaryReason::punctuation(".");
    const auto maxWords = BoundaryReason::maxWords(28);
    struct Case {
        const char* name;
        BoundaryObservation observation;
        std::optional<std::string> expected;
    };
    // Built as a partial with a word cap, which would ask, and then flipped to final, so the phase
    // alone accounts for the missing answer.
    auto final = partial({"one two three"}, {}, {maxWords});
    final.phase = BoundaryObservation::Phase::final;
    // The number is the sum of words: "Hi there." plus "you" gives 3, enough for punctuation,
    // while "Hi there." alone gives 2, which only the word cap lets through.
    const Case cases[] = {
        {"max words wins over punctuation, whatever the count", partial({"Hi there."}, {}, {punctuation, maxWords}),
         "boundary.maxWords.2"},
        {"two words of punctuation are too few", partial({"Hi there."}, {}, {punctuation}), std::nullopt},
        {"a soft piece adds its words", partial({"Hi there."}, {"you"}, {punctuation}),
         "boundary.terminalPunctuation.3"},
        {"other reasons never ask",
         partial({"one two three four"}, {},
                 {BoundaryReason::clausePunctuation(","), BoundaryReason::pause(1), BoundaryReason::maxCharacters(48),
                  BoundaryReason::engineFinal(), BoundaryReason::localAgreement()}),
         std::nullopt},
        {"no pieces", partial({}, {}, {maxWords}), std::nullopt},
        {"no reasons", partial({"one two three"}, {}, {}), std::nullopt},
        {"finals never ask", final, std::nullopt},
        {"white space runs count once", partial({"a  b"}, {"\tc"}, {maxWords}), "boundary.maxWords.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LiveBoundaryDecisionHandler::engineFinalizationReason(c.observation, true), c.expected);
        // The same rows with the flag off, including those that ask above.
        EXPECT_EQ(LiveBoundaryDecisionHandler::engineFinalizationReason(c.observation, false), std::nullopt);
    }
}

}  // namespace
}  // namespace lumenvale
