/*
 * Compares a history text builder that lives across calls with the whole-session builder run from
 * scratch on the same input. After each change to the committed, leading, soft or partial
 * segments, text and character count must both agree. The steps form one sequence on a single
 * builder, so their order matters: each check starts from the state the previous build left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Session/Recognition/LiveHistoryTextBuilder.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/SessionTranscriptBuilder.hpp"

namespace lumenvale {
namespace {

CaptionSegment historyTextSegment(std::string text) {
    CaptionSegment made;
    made.sourceText = std::move(text);
    return made;
}

// One session as it goes on, and then a new one: every build must equal the whole-session builder's text and count.
TEST(LiveHistoryTextBuilderTests, EveryBuildEqualsTheWholeSessionText) {
    LiveHistoryTextBuilder builder;
    ChunkedList<CaptionSegment> committed;
    std::vector<CaptionSegment> leading;
    std::vector<CaptionSegment> soft;
    CaptionSegment partial = historyTextSegment("");

    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        const auto built = builder.build(committed, leading, soft, partial);
        const std::string expected = SessionTranscriptBuilder::sourceText(committed, leading, soft, partial);
        EXPECT_EQ(built.text, expected);
        // Characters, not bytes: the wide segments below hold Chinese, an emoji with a skin tone
        // and a combining accent, where size() would give a larger number.
        EXPECT_EQ(built.characters, UnicodeText::characterCount(expected));
    };

    check("nothing yet");
    partial = historyTextSegment("  hello  ");
    check("a partial alone");
    committed.push_back(historyTextSegment(" Hello there. "));
    check("the first commit");
    partial = committed.back();  // the engine still shows the committed utterance
    check("the partial repeats the last committed segment");
    committed.push_back(historyTextSegment("   "));
    committed.push_back(historyTextSegment("你好，世界 👋🏽."));
    leading = {historyTextSegment("Leading one."), historyTextSegment("")};
    soft = {historyTextSegment("soft piece")};
    partial = historyTextSegment("e\u0301tude en cours");
    check("blank and wide segments, leading, soft and a new partial");
    leading.clear();
    soft.clear();
    // Forty commits without a build in between, so the builder has to take in many segments at
    // once.
    for (int index = 0; index < 40; ++index) committed.push_back(historyTextSegment("Sentence " + std::to_string(index) + "."));
    check("many commits between two builds");

    const std::size_t previousCount = committed.size();
    committed = {};
    partial = historyTextSegment("");
    check("a reset");
    // The old session had 1 + 2 + 40 = 43 segments and the new one gets 45; text left over from
    // the old one would make the result differ.
    for (std::size_t index = 0; index < previousCount + 2; ++index)
        committed.push_back(historyTextSegment("New " + std::to_string(index)));
    check("a new session longer than the last one");
}

}  // namespace
}  // namespace lumenvale
