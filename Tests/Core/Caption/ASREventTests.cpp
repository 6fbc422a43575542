/*
 * Pins down when two recognition events count as equal and how a word timing is turned into JSON
 * and back. Equality covers the kind of event and its payload, including whether a word list is
 * present at all. Decoding is strict about the three keys and their types but tolerates additional
 * keys.
 */
#include "Core/Caption/ASREvent.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

TEST(ASREventTests, EqualityComparesEveryPayloadField) {
    EXPECT_EQ(ASREvent::partial("hello", 1, 10.0), ASREvent::partial("hello", 1, 10.0));
    // Each unequal pair differs in one thing, so a field left out of the comparison fails on its
    // own line.
    EXPECT_NE(ASREvent::partial("hello", 1, 10.0), ASREvent::partial("hello", 1, 10.5));
    EXPECT_NE(ASREvent::partial("hello", 1, 10.0), ASREvent::partial("hello", 2, 10.0));
    // Text and times agree here; only the kind of event differs.
    EXPECT_NE(ASREvent::partial("hello", 1, 0.0),
              ASREvent::final("hello", 0.0, 0.0, EndpointReason::engineFinal, std::nullopt));
    EXPECT_NE(ASREvent::final("hi", 0, 1, EndpointReason::silence),
              ASREvent::final("hi", 0, 1, EndpointReason::manual));
}

TEST(ASREventTests, AbsentWordListDiffersFromEmptyList) {
    const auto absent = ASREvent::final("hi", 0, 1, EndpointReason::engineFinal, std::nullopt);
    const auto empty = ASREvent::final("hi", 0, 1, EndpointReason::engineFinal, std::vector<ASRWordTiming>{});
    const auto one = ASREvent::final("hi", 0, 1, EndpointReason::engineFinal,
                                     std::vector<ASRWordTiming>{{"hi", 0.1, 0.4}});
    // Leaving the argument out means no word list, the same as passing nullopt.
    EXPECT_EQ(absent, ASREvent::final("hi", 0, 1, EndpointReason::engineFinal));
    EXPECT_NE(absent, empty);
    EXPECT_NE(empty, one);
    EXPECT_EQ(one, ASREvent::final("hi", 0, 1, EndpointReason::engineFinal,
                                   std::vector<ASRWordTiming>{{"hi", 0.1, 0.4}}));
}

TEST(ASRWordTimingTests, JSONNeedsAllThreeKeysAndIgnoresExtras) {
    using nlohmann::json;
    const ASRWordTiming timing{"hello", 1.25, 1.5};
    EXPECT_EQ(timing.toJSON().dump(), R"({"word":"hello","start":1.25,"end":1.5})");
    EXPECT_EQ(ASRWordTiming::fromJSON(json::parse(R"({"end":1.5,"word":"hello","start":1.25,"x":true})")), timing);
    EXPECT_FALSE(ASRWordTiming::fromJSON(json::parse(R"({"word":"hello","start":1.25})")).has_value());
    // A number inside a string is not converted; the whole timing is refused.
    EXPECT_FALSE(ASRWordTiming::fromJSON(json::parse(R"({"word":"hello","start":"1","end":2})")).has_value());
    EXPECT_FALSE(ASRWordTiming::fromJSON(json::parse(R"({"word":3,"start":1,"end":2})")).has_value());
    EXPECT_FALSE(ASRWordTiming::fromJSON(json::parse("[1,2,3]")).has_value());
    // Integers are accepted as numbers and become doubles, so 1 reads as 1.0.
    EXPECT_EQ(ASRWordTiming::fromJSON(json::parse(R"({"word":"a","start":1,"end":2})")),
              (ASRWordTiming{"a", 1.0, 2.0}));
}

}  // namespace
}  // namespace lumenvale
