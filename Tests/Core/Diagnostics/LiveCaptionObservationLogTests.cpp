/*
 * Pins how loosely typed diagnostic fields become lines of sorted JSON. The first test runs single
 * values through the cleaning step; the second sends whole events through a writer on a temporary
 * file, closes it and compares the lines read back.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Core/Diagnostics/LiveCaptionObservationLog.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using Value = DiagnosticsFieldValue;

TEST(LiveCaptionObservationLogTests, CleanerTable) {
    const auto inf = std::numeric_limits<double>::infinity();
    // Fractions are rounded to three places, so 12.34567 becomes 12.346. Infinity has no JSON
    // form: its key is dropped from a map and its element from a list. A list of mixed types and a
    // nested map are turned into descriptive text.
    const std::vector<std::pair<Value, std::string>> cases = {
        {Value(12.34567), R"({"v":12.346})"},
        {Value(3), R"({"v":3})"},
        {Value(true), R"({"v":true})"},
        {Value(inf), R"({})"},
        {Value(Value::List{1.23456, inf, 2.0}), R"({"v":[1.235,2.0]})"},
        {Value(Value::List{"a", "b/c"}), R"({"v":["a","b/c"]})"},
        {Value(Value::List{1, 2}), R"({"v":[1,2]})"},
        {Value(Value::List{}), R"({"v":[]})"},
        {Value(Value::List{1, "a"}), R"({"v":"[1, \"a\"]"})"},
        {Value(DiagnosticsFieldMap{{"a", 1}}), R"({"v":"[\"a\": 1]"})"},
        {Value(Value::Date{0}), R"({"v":"1970-01-01 00:00:00 +0000"})"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(LiveCaptionObservationLog::cleaned({{"v", value}}).dump(), expected) << expected;
    }
}

TEST(LiveCaptionObservationLogTests, EventAndTimeOverrideFieldsAndANonFiniteTimeWritesNothing) {
    TemporaryFolder folder;
    TemporaryFolder::writeAll(folder / "live_caption.ndjson", "stale\n");
    auto writer = LiveCaptionObservationLog::Writer::open(folder / "live_caption.ndjson");
    ASSERT_NE(writer, nullptr);
    // The name and time arguments win over the fields "event" and "t". The time is not rounded to
    // three places as field values are.
    writer->append("frame.refresh", 1700000000.123456,
                   {{"t", 5}, {"event", "other"}, {"reason", "asr.partial"}, {"ratio", 0.5}});
    writer->append("lost", std::numeric_limits<double>::quiet_NaN(), {{"a", 1}});
    writer->append("display.settingChanged", 1700000001.5, {{"path", std::filesystem::path("/a")}});
    writer->close();
    EXPECT_EQ(TemporaryFolder::readLines(folder / "live_caption.ndjson"),
              (std::vector<std::string>{
                  R"({"event":"frame.refresh","ratio":0.5,"reason":"asr.partial","t":1700000000.123456})",
                  R"({"event":"display.settingChanged","path":"\/a","t":1700000001.5})",
              }));
    // The parent folder does not exist, and opening does not create it.
    EXPECT_EQ(LiveCaptionObservationLog::Writer::open(folder / "missing/live_caption.ndjson"), nullptr);
}

}  // namespace
}  // namespace lumenvale
