/*
 * Feeds JSON text to a reader that enforces limits on depth, built size and top-level shape while
 * it parses. The first test pairs texts with the failure they must give, the second compares an
 * accepted document with nlohmann's own parse, and the third streams list elements through a
 * callback. That callback receives the list's member name, the element and a problem code, and its
 * return value decides whether reading goes on.
 */
#include "Core/Runtime/Json/JsonBoundedReader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Runtime/Json/Json.hpp"

namespace lumenvale {
namespace {

using Failure = JsonBoundedReader::Failure;
using Problem = JsonBoundedReader::ElementProblem;

// Writes the first zero before the loop, so the text is 2 * count + 1 characters long: zeros(3) is
// "[0,0,0]", and zeros(8000) is 16,001 characters.
std::string zeros(std::size_t count) {
    std::string text = "[0";
    for (std::size_t i = 1; i < count; ++i) text += ",0";
    return text + "]";
}

// Holds one callback call. The member name arrives as a string_view, so it is copied into a string
// to outlive the call.
struct Handed {
    std::string member;
    nlohmann::json element;
    Problem problem;
};

TEST(JsonBoundedReaderTests, RefusesWhatIsTooDeepTooLargeOrOfAnotherShape) {
    const JsonBoundedReader::Options small{.maxDepth = 4, .maxBuiltBytes = 64 * 1024};
    const JsonBoundedReader::Options array{.shape = JsonBoundedReader::Shape::streamedArray};
    const JsonBoundedReader::Options object{.shape = JsonBoundedReader::Shape::streamedObject};
    struct Case {
        const char* name;
        std::string text;
        JsonBoundedReader::Options options;
        std::optional<Failure> failure;
    };
    const Case cases[] = {
        {"four levels", "[[[[1]]]]", small, std::nullopt},
        {"five levels", "[[[[[1]]]]]", small, Failure::tooDeep},
        {"an unclosed nest of brackets", std::string(100000, '['), small, Failure::tooDeep},
        // 4,000 numbers fit in 64 KB of values; 8,000 do not, though their text is 16 KB.
        {"a list within the budget", zeros(1000), small, std::nullopt},
        {"a list past the budget", zeros(8000), small, Failure::tooLarge},
        {"a long text past the budget", "\"" + std::string(70000, 'x') + "\"", small, Failure::tooLarge},
        {"keys past the budget", [] {
             // The keys hold 2,890 digits in total, and the whole text is under 8 KB. It still
             // breaks the 64 KB limit, because the budget counts what is built and not the input
             // read.
             std::string text = "{";
             for (int i = 0; i < 1000; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":1";
             return text + "}";
         }(), small, Failure::tooLarge},
        {"trailing bytes", "[] x", small, Failure::syntax},
        {"an object where an array belongs", "{\"a\":1}", array, Failure::wrongShape},
        {"a number where an array belongs", "42", array, Failure::wrongShape},
        {"an array where an object belongs", "[]", object, Failure::wrongShape},
    };
    for (const auto& c : cases) {
        const auto result = JsonBoundedReader::read(c.text, c.options);
        EXPECT_EQ(result.failure, c.failure) << c.name;
        // A result holds either a document or a failure, never both and never neither.
        EXPECT_EQ(result.document.has_value(), !c.failure) << c.name;
    }
    const auto cut = JsonBoundedReader::read("[1, 2", small);
    EXPECT_EQ(cut.failure, Failure::syntax);
    EXPECT_GT(cut.syntaxPosition, 0u);
    EXPECT_FALSE(cut.syntaxMessage.empty());
}

TEST(JsonBoundedReaderTests, BuildsTheSameDocumentAsTheLibrary) {
    // The key "a" appears twice, and the later value must win as it does in nlohmann's parser. The
    // number under "e" is the largest unsigned 64-bit integer, which a signed or floating-point
    // reading would not keep.
    const std::string text = R"({"a":[1,-2,3.5,"x",true,null,{"b":{}},[]],"a":"last","c":{"d":[{"e":18446744073709551615}]}})";
    const auto result = JsonBoundedReader::read(text, {});
    ASSERT_TRUE(result.document);
    EXPECT_EQ(*result.document, nlohmann::json::parse(text));
    EXPECT_EQ(Json::parse(text), nlohmann::json::parse(text));
}

// Each element of a streamed list is handed on as it completes and never kept: the list stays empty in the
// document, the budget holds for each element alone, and one element too large or too deep costs only itself.
TEST(JsonBoundedReaderTests, HandsOnEachElementOfAStreamedListAndBoundsEachAlone) {
    const std::string big = zeros(5000);
    // The nested element has five levels of its own, which maxDepth 5 would allow by itself. It is
    // refused because the object and the list around it count too, making seven.
    const std::string text = R"({"v":2,"words":[{"w":"a"},)" + big + R"(,[[[[[1]]]]],7,{"w":"b"}],"other":[1,2],"sentences":"no"})";
    std::vector<Handed> handed;
    const JsonBoundedReader::Options options{.shape = JsonBoundedReader::Shape::streamedObject,
                                             .streamedMembers = {"words", "sentences"},
                                             .maxDepth = 5,
                                             .maxBuiltBytes = 64 * 1024};
    const auto result = JsonBoundedReader::read(text, options, [&](std::string_view member, nlohmann::json&& element,
                                                                   Problem problem) {
        handed.push_back({std::string(member), std::move(element), problem});
        return true;
    });
    ASSERT_TRUE(result.document) << static_cast<int>(*result.failure);
    // "sentences" is named as a streamed member but holds a string, so it is kept as a plain
    // value. "other" is a list but is not named, so it is built in full.
    EXPECT_EQ(*result.document, nlohmann::json::parse(R"({"v":2,"words":[],"other":[1,2],"sentences":"no"})"));
    ASSERT_EQ(handed.size(), 5u);
    EXPECT_EQ(handed[0].element, nlohmann::json::parse(R"({"w":"a"})"));
    EXPECT_EQ(handed[0].member, "words");
    EXPECT_EQ(handed[1].problem, Problem::tooLarge);
    EXPECT_TRUE(handed[1].element.is_discarded());
    EXPECT_EQ(handed[2].problem, Problem::tooDeep);
    EXPECT_EQ(handed[3].element, 7);
    EXPECT_EQ(handed[4].element, nlohmann::json::parse(R"({"w":"b"})"));
    EXPECT_EQ(handed[4].problem, Problem::none);

    // A reader that refuses an element ends the read there.
    int seen = 0;
    // The callback returns true for 1 and false for 2, so 3 is never handed over.
    const auto stopped = JsonBoundedReader::read("[1,2,3]", {.shape = JsonBoundedReader::Shape::streamedArray},
                                                 [&](std::string_view, nlohmann::json&&, Problem) { return ++seen < 2; });
    EXPECT_EQ(stopped.failure, Failure::stopped);
    EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace lumenvale
