#include "Core/Caption/SentenceStabilityKey.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

TEST(SentenceStabilityKeyTests, NormalizesCasePunctuationAndSpacing) {
    const std::pair<std::string, std::string> cases[] = {
        {"Hello, world!", "hello world"},
        {"  Hello \t\n  WORLD.  ", "hello world"},
        {"stop\u2014now", "stopnow"},                               // removed, nothing put in its place
        {"a - b", "a b"},                                           // the blanks around a removed mark merge
        {"don't", "dont"},
        {"don\u2019t", "don\u2019t"},                               // ’ is not in the removed set
        {"en\u2013dash", "en\u2013dash"},                           // nor is the en dash
        {"Wait… what?: \"yes\"", "wait what yes"},
        {"你好，世界。真的？！；、", "你好世界真的"},
        {"ÀÉÎ Straße", "àéî straße"},                               // Unicode lower-casing
        {"a\u3000\u00A0b\u2028c", "a b c"},                         // Z categories are white space
        {"a\u000Bb", "a\u000Bb"},                                   // a vertical tab is not
        {"e\u0301t\u00E9", "\u00E9t\u00E9"},                        // canonically equal forms give one key
        {" .,!? ", ""},
    };
    for (const auto& [text, key] : cases) EXPECT_EQ(SentenceStabilityKey::normalize(text), key) << text;
}

TEST(SentenceStabilityKeyTests, SameKeyForRecogniserRevisionsOfOneSentence) {
    EXPECT_EQ(SentenceStabilityKey::normalize("Hello world."), SentenceStabilityKey::normalize("Hello, world!"));
    EXPECT_EQ(SentenceStabilityKey::normalize("don't"), SentenceStabilityKey::normalize("dont"));
    EXPECT_NE(SentenceStabilityKey::normalize("don\u2019t"), SentenceStabilityKey::normalize("dont"));
}

TEST(SentenceStabilityKeyTests, AsciiTextGetsTheSameKeyAsTheGeneralPath) {
    // A leading non-ASCII letter sends the text down the ICU path; the rest must come out the same.
    for (const std::string ascii : {"Hello, World!", "WAIT\t-- what?\r\nNo.", "x\vy  'quoted' \"z\"", "a:b;c"}) {
        EXPECT_EQ(SentenceStabilityKey::normalize("\u00C9" + ascii),
                  "\u00E9" + SentenceStabilityKey::normalize(ascii))
            << ascii;
    }
}

}  // namespace
}  // namespace lumenvale
