/*
 * Declares how two structs map to JSON and checks the mapping in both directions. Shape contains
 * Points in a list and as an optional member, so encoding and decoding Shape also goes through
 * Point's own field map. Decoding is strict: the first table entry that fails yields no record at
 * all, only an error text that starts with the path to the value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Json/JsonFieldMap.hpp"
#include "Core/Runtime/Json/JsonTextCodec.hpp"

namespace lumenvale {
namespace {

enum class Shade { light, dark };

std::string_view shadeText(Shade shade) { return shade == Shade::light ? "light" : "dark"; }
// An unknown text gives nullopt, which the codec reports as "expected a shade", using the
// description passed beside these two functions.
std::optional<Shade> shadeFromText(std::string_view text) {
    if (text == "light") return Shade::light;
    if (text == "dark") return Shade::dark;
    return std::nullopt;
}

struct Point {
    std::string name;
    double start = 0;
    std::optional<std::int32_t> count;

    // The map is a function-local static, built on the first call and shared after that. The order
    // of its entries is the order of the keys in the encoded text.
    static const JsonFieldMap<Point>& jsonFields() {
        static const JsonFieldMap<Point> fields(Json::field("name", &Point::name), Json::field("start", &Point::start),
                                                Json::field("count", &Point::count));
        return fields;
    }
    friend bool operator==(const Point&, const Point&) = default;
};

struct Shape {
    // The initial value 2 differs on purpose from the fallback 1 in the field map, so a test can
    // tell which of the two was applied.
    int version = 2;
    Shade shade = Shade::light;
    std::vector<Point> points;
    std::optional<Point> anchor;
    std::vector<std::string> tags;

    static const JsonFieldMap<Shape>& jsonFields() {
        static const JsonFieldMap<Shape> fields(
            Json::defaulted("version", &Shape::version, 1),
            Json::field("shade", &Shape::shade, JsonTextCodec{shadeText, shadeFromText, "a shade"}),
            Json::field("points", &Shape::points), Json::field("anchor", &Shape::anchor),
            Json::defaulted("tags", &Shape::tags, {}));
        return fields;
    }
    friend bool operator==(const Shape&, const Shape&) = default;
};

// Covers a set and an unset count, a name with a slash and an empty tag list. The empty list is
// still written as [], while an unset optional loses its key.
const Shape sample{3, Shade::dark, {{"a", 0.5, 7}, {"b/c", 1.0, std::nullopt}}, Point{"z", -2, std::nullopt}, {}};

TEST(JsonFieldMapTests, EncodesFieldsInListOrderLeavingOutUnsetOptionals) {
    const auto ordered = Shape::jsonFields().encode(sample);
    EXPECT_EQ(Json::encodeCompact(ordered),
              R"({"version":3,"shade":"dark","points":[{"name":"a","start":0.5,"count":7},{"name":"b/c","start":1.0}],)"
              R"("anchor":{"name":"z","start":-2.0},"tags":[]})");
    // nlohmann::json orders the keys itself; the values are the same.
    const auto sorted = Shape::jsonFields().encode<nlohmann::json>(sample);
    EXPECT_EQ(sorted.dump(), nlohmann::json(ordered).dump());
    EXPECT_EQ(Shape::jsonFields().decode(sorted), sample);
}

TEST(JsonFieldMapTests, AbsentOrNullKeysReadAsTheirPresenceSays) {
    const auto minimal = Shape::jsonFields().tryDecode(*Json::parse(R"({"shade":"light","points":[],"tags":null})"));
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->version, 1);  // the fallback, not the member's initial value
    EXPECT_EQ(minimal->anchor, std::nullopt);
    EXPECT_TRUE(minimal->tags.empty());

    // The integer 1 is accepted for a double, a null optional stays unset, and the unknown key "x"
    // is ignored.
    const auto withNulls = Point::jsonFields().tryDecode(*Json::parse(R"({"name":"n","start":1,"count":null,"x":{}})"));
    EXPECT_EQ(withNulls, (Point{"n", 1.0, std::nullopt}));
}

TEST(JsonFieldMapTests, AFailingValueFailsTheRecordAndNamesItsPath) {
    // Paths grow from the outside in: the second point's bad start reads "points[1].start", with
    // indexes counted from 0. The count 2147483648 is one past the largest 32-bit signed integer,
    // and 1.0 is refused because it is written as a floating-point number. A wrong top-level type
    // has no path, so its message stands alone.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"shade":"light"})", "points: missing"},
        {R"({"shade":"light","points":null})", "points: missing"},
        {R"({"shade":"grey","points":[]})", "shade: expected a shade"},
        {R"({"shade":1,"points":[]})", "shade: expected a string, found number"},
        {R"({"shade":"dark","points":{}})", "points: expected an array, found object"},
        {R"({"shade":"dark","points":[{"name":"a","start":1},{"name":"b","start":"2"}]})",
         "points[1].start: expected a number, found string"},
        {R"({"shade":"dark","points":[{"name":"a","start":1,"count":2147483648}]})", "points[0].count: out of range"},
        {R"({"shade":"dark","points":[{"name":"a","start":1,"count":1.0}]})",
         "points[0].count: expected an integer, found number"},
        {R"({"shade":"dark","points":[[]]})", "points[0]: expected an object, found array"},
        {R"({"shade":"dark","points":[],"anchor":{"start":1}})", "anchor.name: missing"},
        {R"({"shade":"dark","points":[],"tags":["a",2]})", "tags[1]: expected a string, found number"},
        {R"({"shade":"dark","points":[],"version":"3"})", "version: expected an integer, found string"},
        {R"([1])", "expected an object, found array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(Shape::jsonFields().tryDecode(*Json::parse(c.text), &error), std::nullopt);
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace lumenvale
