/*
 * Pins down the exact text the JSON writers produce and what the parser and the strict field
 * readers accept. The writers are compared character by character, in pretty, sorted and
 * insertion-order forms, and nlohmann's own output serves as the reference for string quoting.
 * Encoding and parsing report failure through an empty optional, while the require and optional
 * readers throw JsonDecodeError, which decodeRecord turns into an empty result with a message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Core/Runtime/Json/Json.hpp"

namespace lumenvale {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Keys are inserted out of order, so the expected text proves the sorting at both levels. Empty
// containers stay on one line, and a space stands on both sides of the colon.
TEST(JsonTests, PrettySortedLayout) {
    ordered_json value;
    value["zeta"] = 1;
    value["alpha"] = {{"y", true}, {"b", nullptr}};
    value["list"] = {1, 2.5, "x"};
    value["empty"] = json::object();
    value["none"] = json::array();
    const std::string expected =
        "{\n"
        "  \"alpha\" : {\n"
        "    \"b\" : null,\n"
        "    \"y\" : true\n"
        "  },\n"
        "  \"empty\" : {},\n"
        "  \"list\" : [\n"
        "    1,\n"
        "    2.5,\n"
        "    \"x\"\n"
        "  ],\n"
        "  \"none\" : [],\n"
        "  \"zeta\" : 1\n"
        "}";
    EXPECT_EQ(Json::encodePrettySorted(value), expected);
    EXPECT_EQ(Json::encodePrettySorted(json(value)), expected);
}

TEST(JsonTests, CompactFormsSortAtEveryLevelOrKeepInsertionOrder) {
    ordered_json value;
    value["b"] = {{"z", 1}, {"a", {{"d", 1}, {"c", 2}}}};
    // The list starts with 3, which is not a key and value pair, so nlohmann builds an array here.
    // The lists made only of pairs that start with a string become objects.
    value["a"] = {3, {{"y", 0}, {"x", 0}}};
    EXPECT_EQ(Json::encodeCompactSorted(value), R"({"a":[3,{"x":0,"y":0}],"b":{"a":{"c":2,"d":1},"z":1}})");
    EXPECT_EQ(Json::encodeCompactSorted(json(value)), R"({"a":[3,{"x":0,"y":0}],"b":{"a":{"c":2,"d":1},"z":1}})");
    EXPECT_EQ(Json::encodeCompact(value), R"({"b":{"z":1,"a":{"d":1,"c":2}},"a":[3,{"y":0,"x":0}]})");
}

TEST(JsonTests, NumbersAndStrings) {
    ordered_json value;
    value["int"] = -42;
    value["big"] = std::numeric_limits<std::uint64_t>::max();
    // One third has no exact decimal form. The writer must give enough digits for the parser to
    // return the identical double, which the last line checks with an exact comparison.
    value["third"] = 1.0 / 3.0;
    value["tenth"] = 0.1;
    value["text"] = "引号\"\\\n\t\x01 é";
    EXPECT_EQ(Json::encodeCompact(value),
              "{\"int\":-42,\"big\":18446744073709551615,\"third\":0.3333333333333333,\"tenth\":0.1,"
              "\"text\":\"引号\\\"\\\\\\n\\t\\u0001 é\"}");
    const auto reread = Json::parse(*Json::encodeCompact(value));
    ASSERT_TRUE(reread);
    EXPECT_EQ((*reread)["third"].get<double>(), 1.0 / 3.0);
}

// The writers escape texts themselves; every text, well-formed UTF-8 or not, comes out as nlohmann spells it.
TEST(JsonTests, TextsAreQuotedAsNlohmannQuotesThem) {
    const std::vector<std::string> texts = {
        "",
        "plain ascii",
        "\"\\\b\f\n\r\t\x01\x1f\x7f",
        "a/b//c",
        "引号 é 🎉 \U0010FFFF",
        "\xff\xfe bad",
        "cut \xe4\xb8",
        "\xc0\xaf overlong",
        "\xed\xa0\x80 surrogate",
        "\xf4\x90\x80\x80 past the last code point",
        "\xe0\x9f\xbf overlong three",
        "\xf0\x8f\xbf\xbf overlong four",
        "mixed \xe4\xb8\xad\x80/\x05",
    };
    for (const auto& text : texts) {
        // The replace handler turns ill-formed UTF-8 into the replacement character. With the
        // default strict handler, dump would throw on the broken texts in the list.
        const std::string nlohmannForm = json(text).dump(-1, ' ', false, json::error_handler_t::replace);
        std::string slashed;
        // nlohmann leaves slashes bare, so the expected escaped form is made by putting a
        // backslash before each one.
        for (char c : nlohmannForm) {
            if (c == '/') slashed += '\\';
            slashed += c;
        }
        // Starting from "x" shows that the text is appended and what was there stays.
        std::string quoted = "x";
        Json::appendQuoted(quoted, text);
        EXPECT_EQ(quoted, "x" + nlohmannForm) << text;
        std::string escaped;
        Json::appendQuoted(escaped, text, {.escapeSlashes = true});
        EXPECT_EQ(escaped, slashed) << text;
    }
    std::string numbers;
    EXPECT_TRUE(Json::appendNumber(numbers, 2.0));
    // The refused NaN adds nothing to the output, so the result is "2.0" followed directly by
    // "-7". The whole double keeps its ".0" and the integer has none.
    EXPECT_FALSE(Json::appendNumber(numbers, std::nan("")));
    Json::appendNumber(numbers, std::int64_t{-7});
    EXPECT_EQ(numbers, "2.0-7");
}

TEST(JsonTests, SlashesAreEscapedOnlyWhenAsked) {
    const json value = {{"url/key", "https://example.org/a"}};
    EXPECT_EQ(Json::encodeCompactSorted(value), R"({"url/key":"https://example.org/a"})");
    // The option applies to keys as well as values.
    EXPECT_EQ(Json::encodeCompactSorted(value, {.escapeSlashes = true}), R"({"url\/key":"https:\/\/example.org\/a"})");
    EXPECT_EQ(Json::encodePrettySorted(value, {.escapeSlashes = true}),
              "{\n  \"url\\/key\" : \"https:\\/\\/example.org\\/a\"\n}");
}

TEST(JsonTests, NonFiniteNumbersRefuseToEncode) {
    for (double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        // The bad number sits three containers deep, so the failure has to travel up through the
        // list and both objects. nlohmann's own dump would write null in its place.
        const ordered_json nested = {{"ok", 1}, {"deep", {{"list", {1.0, bad}}}}};
        EXPECT_EQ(Json::encodePrettySorted(nested), std::nullopt);
        EXPECT_EQ(Json::encodeCompactSorted(nested), std::nullopt);
        EXPECT_EQ(Json::encodeCompact(nested), std::nullopt);
        EXPECT_EQ(Json::encodeCompact(ordered_json(bad)), std::nullopt);
    }
}

TEST(JsonTests, ParseRejectsBrokenDocuments) {
    EXPECT_TRUE(Json::parse(R"({"a":[1,2]})"));
    EXPECT_FALSE(Json::parse(R"({"a":)"));
    EXPECT_FALSE(Json::parse(R"({"a":1} trailing)"));
    EXPECT_FALSE(Json::parse(""));
}

TEST(JsonTests, ParseRefusesDocumentsNestedBeyondTheLimit) {
    // Wraps inner in the given number of levels: depth 2 with square brackets and "1" gives [[1]],
    // and with braces each level opens as {"k": so that the text stays valid JSON.
    const auto nested = [](int depth, char open, char close, const std::string& inner) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += open == '{' ? std::string("{\"k\":") : std::string(1, open);
        text += inner;
        text.append(depth, close);
        return text;
    };
    EXPECT_TRUE(Json::parse(nested(Json::maxParseDepth, '[', ']', "1")));
    EXPECT_TRUE(Json::parse(nested(Json::maxParseDepth, '{', '}', "\"[[[[\"")));
    // The string holds an escaped backslash, then an escaped quote, then brackets. Taking that
    // quote for the end of the string would count the brackets as nesting and refuse a document
    // that is exactly at the limit.
    EXPECT_TRUE(Json::parse(nested(Json::maxParseDepth, '[', ']', R"("\\\"[[[[{{")")));
    EXPECT_FALSE(Json::parse(nested(Json::maxParseDepth + 1, '[', ']', "")));
    EXPECT_FALSE(Json::parse(nested(Json::maxParseDepth + 1, '{', '}', "{}")));
    EXPECT_FALSE(Json::parse(nested(100000, '[', ']', "")));
}

struct Record {
    std::string name;
    std::optional<std::int64_t> count;
    std::optional<double> score;
    bool operator==(const Record&) const = default;
};

std::optional<Record> decode(const json& object, std::string* error = nullptr) {
    // The braced initialiser evaluates its readers from left to right, so name is checked before
    // count and score, and the first reader to throw decides the error.
    return Json::decodeRecord(
        [&] {
            return Record{Json::requireString(object, "name"), Json::optionalInt(object, "count"),
                          Json::optionalDouble(object, "score")};
        },
        error);
}

TEST(JsonTests, StrictDecoding) {
    struct Case {
        const char* text;
        std::optional<Record> expected;
    };
    // An integer is accepted where a double is wanted, so score 2 becomes 2.0, but 3.0 is not
    // accepted as an integer. The 20-digit count is past the signed 64-bit range and fails instead
    // of wrapping.
    const Case cases[] = {
        {R"({"name":"a","count":3,"score":2})", Record{"a", 3, 2.0}},
        {R"({"name":"a","score":2.5})", Record{"a", std::nullopt, 2.5}},
        {R"({"name":"a","count":null,"score":null})", Record{"a", std::nullopt, std::nullopt}},
        {R"({"name":"a","count":"3"})", std::nullopt},   // present with the wrong type
        {R"({"name":"a","count":3.0})", std::nullopt},   // a double is not an integer
        {R"({"name":"a","score":true})", std::nullopt},  // a bool is not a number
        {R"({"name":"a","count":18446744073709551615})", std::nullopt},
        {R"({"name":null})", std::nullopt},
        {R"({"count":1})", std::nullopt},
        {R"(["name"])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decode(*Json::parse(c.text)), c.expected);
    }
    std::string error;
    EXPECT_FALSE(decode(*Json::parse(R"({"name":"a","count":"3"})"), &error));
    EXPECT_NE(error.find("\"count\""), std::string::npos) << error;
}

// For the optional readers, a null and a missing key both give a null pointer, while a value of
// another type throws. The require readers treat null as an error.
TEST(JsonTests, OptionalContainersAreAbsentOrTyped) {
    const json object = *Json::parse(R"({"list":[1],"map":{"k":1},"gone":null})");
    EXPECT_EQ(Json::requireArray(object, "list").size(), 1u);
    EXPECT_EQ(Json::optionalObject(object, "gone"), nullptr);
    EXPECT_EQ(Json::optionalArray(object, "missing"), nullptr);
    EXPECT_NE(Json::optionalObject(object, "map"), nullptr);
    EXPECT_THROW(Json::optionalObject(object, "list"), JsonDecodeError);
    EXPECT_THROW(Json::requireObject(object, "gone"), JsonDecodeError);
}

}  // namespace
}  // namespace lumenvale
