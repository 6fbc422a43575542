/*
 * Checks the frame a history window gets when first shown and the test that decides between its
 * two sizes. The size depends on whether the index holds a decodable recording. The frame is then
 * shrunk to fit the visible area and centred in it.
 */
#include "App/History/HistoryWindowLayout.hpp"

#include <gtest/gtest.h>

#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using HistoryWindowLayout::Frame;

TEST(HistoryWindowLayoutTests, FirstShowFrameScalesDownToTheVisibleFrameAndCentres) {
    struct Case {
        bool hasRecordings;
        Frame visible;
        Frame expected;
    };
    // The full size is 1216 by 940 with recordings and 758 by 680 without. For 1440 by 875 the
    // scale is 0.9309, the width 1131.91 and x (1440 - 1131.91) / 2 = 154.04. A visible area with
    // zero width is not scaled to, only centred on: 100 + 0 / 2 - 608 = -508.
    const Case cases[] = {
        // s = 875 / 940
        {true, {0, 25, 1440, 875}, {154.0425531914893, 25, 1131.914893617021, 875}},
        {true, {0, 0, 1216, 940}, {0, 0, 1216, 940}},
        // s = 1000 / 1216
        {true, {0, 0, 1000, 2000}, {0, 613.4868421052631, 1000, 773.0263157894736}},
        {true, {100, 50, 0, 800}, {-508, -20, 1216, 940}},
        {false, {0, 0, 1920, 1080}, {581, 200, 758, 680}},
        {false, {0, 0, 0, 0}, {-379, -340, 758, 680}},
    };
    for (const auto& c : cases) {
        const Frame frame = HistoryWindowLayout::firstShowFrame(c.hasRecordings, c.visible);
        EXPECT_NEAR(frame.x, c.expected.x, 1e-6);
        EXPECT_NEAR(frame.y, c.expected.y, 1e-6);
        EXPECT_NEAR(frame.width, c.expected.width, 1e-6);
        EXPECT_NEAR(frame.height, c.expected.height, 1e-6);
    }
}

TEST(HistoryWindowLayoutTests, AnyDecodedEntryCountsAsRecordings) {
    TemporaryFolder base;
    EXPECT_FALSE(HistoryWindowLayout::hasRecordings(base.path()));
    // An index that is no JSON counts as no recordings instead of raising an error.
    TemporaryFolder::writeAll(base.path() / "recordings.json", "not json");
    EXPECT_FALSE(HistoryWindowLayout::hasRecordings(base.path()));
    // The audio file is gone; the entry still counts.
    TemporaryFolder::writeAll(base.path() / "recordings.json",
                              R"([{"id":"00000000-0000-4000-8000-000000000001","startedAt":"2025-03-07T13:04:05Z",)"
                              R"("filePath":"/nowhere/a.wav","duration":1,"byteCount":1}])");
    EXPECT_TRUE(HistoryWindowLayout::hasRecordings(base.path()));
    // Entries that do not decode before it do not hide it; they alone count as none.
    TemporaryFolder::writeAll(base.path() / "recordings.json",
                              R"([{"id":"bad"},7,{"id":"00000000-0000-4000-8000-000000000001",)"
                              R"("startedAt":"2025-03-07T13:04:05Z","filePath":"/nowhere/a.wav","duration":1,"byteCount":1}])");
    EXPECT_TRUE(HistoryWindowLayout::hasRecordings(base.path()));
    // Without a single decodable entry the array is as good as empty, although it has two
    // elements.
    TemporaryFolder::writeAll(base.path() / "recordings.json", R"([{"id":"bad"},7])");
    EXPECT_FALSE(HistoryWindowLayout::hasRecordings(base.path()));
}

}  // namespace
}  // namespace lumenvale
