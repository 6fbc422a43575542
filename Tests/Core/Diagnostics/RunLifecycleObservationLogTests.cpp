/*
 * Covers the two steps between a lifecycle event and its log line: turning loosely typed fields
 * into plain text, and writing the record as JSON in a fixed key order. The first is checked value
 * by value, the second through a writer on a temporary file that is closed before it is read.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Core/Diagnostics/RunLifecycleFields.hpp"
#include "Core/Diagnostics/RunLifecycleObservationLog.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using RunPhase = RunLifecycleObservation::Phase;
using Value = DiagnosticsFieldValue;

TEST(RunLifecycleObservationLogTests, StringifyTable) {
    const Uuid id = *Uuid::parse("0a1b2c3d-0000-4000-8000-00000000abcd");
    // Whole doubles keep their fraction, so 3.0 stays apart from the integer 3, and infinity can
    // pass as text. A UUID comes out in upper case. A string is bare at the top level but quoted
    // inside a nested map.
    const std::vector<std::pair<Value, std::string>> cases = {
        {Value(true), "true"},
        {Value(false), "false"},
        {Value(3), "3"},
        {Value(-12), "-12"},
        {Value(2.5), "2.5"},
        {Value(3.0), "3.0"},
        {Value(0.1), "0.1"},
        {Value(1e-5), "1e-05"},
        {Value(std::numeric_limits<double>::infinity()), "inf"},
        {Value(id), "0A1B2C3D-0000-4000-8000-00000000ABCD"},
        {Value(std::filesystem::path("/runs/Live-1")), "/runs/Live-1"},
        {Value("text"), "text"},
        {Value(DiagnosticsFieldMap{{"a", 1}, {"b", "x"}}), R"(["a": 1, "b": "x"])"},
    };
    for (const auto& [value, expected] : cases) {
        const auto text = RunLifecycleFields::stringify({{"k", value}});
        EXPECT_EQ(text.at("k"), expected) << expected;
    }
}

TEST(RunLifecycleObservationLogTests, LinesKeepTheRecordsOrderAndDropNonFiniteTimes) {
    TemporaryFolder folder;
    auto writer = RunLifecycleObservationLog::Writer::open(folder / "lifecycle.ndjson");
    ASSERT_NE(writer, nullptr);
    // Without an elapsed time the key is left out, whereas an empty field map is still written as
    // an empty object.
    writer->append(RunLifecycleObservation{1700000000.125, "session.start", RunPhase::instant, std::nullopt, {}});
    // The NaN time costs this record its line, and the next one is still written.
    writer->append(RunLifecycleObservation{std::numeric_limits<double>::quiet_NaN(), "lost", RunPhase::instant,
                                           std::nullopt, {}});
    writer->append(RunLifecycleObservation{1700000001.0, "diagnostics.finish", RunPhase::finish, 0.25,
                                           {{"dir", "/runs/Live-1"}}});
    writer->close();
    EXPECT_EQ(TemporaryFolder::readLines(folder / "lifecycle.ndjson"),
              (std::vector<std::string>{
                  R"({"t":1700000000.125,"name":"session.start","phase":"instant","fields":{}})",
                  R"({"t":1700000001.0,"name":"diagnostics.finish","phase":"finish","elapsedSeconds":0.25,)"
                  R"("fields":{"dir":"\/runs\/Live-1"}})",
              }));
}

}  // namespace
}  // namespace lumenvale
