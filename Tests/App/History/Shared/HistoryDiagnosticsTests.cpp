#include "App/History/Shared/HistoryDiagnostics.hpp"

#include <gtest/gtest.h>

#include "Tests/App/Support/HistoryTestEnvironment.hpp"

namespace lumenvale {
namespace {

TEST(HistoryDiagnosticsTests, ItemFieldsDescribeARowOrItsAbsence) {
    // The second argument is the prefix of the keys, and a null row yields the Exists flag alone.
    EXPECT_EQ(HistoryDiagnostics::itemFields(nullptr, "row"), (nlohmann::json{{"rowExists", false}}));
    HistoryItem item;
    item.id = HistoryTestEnvironment::uuid(1);
    item.dur = "00:05";
    item.byteCount = 1234;
    item.startedAt = 1741352645;
    // A path that is set but empty still counts as present, so targetHasFilePath is true below.
    item.filePath = "";
    item.note = "e\u0301t\u00e9";  // three characters, one of them two code points
    const auto fields = HistoryDiagnostics::itemFields(&item, "target");
    // The total catches a field added or dropped, since only six of the ten are compared by value.
    EXPECT_EQ(fields.size(), 10u);
    EXPECT_EQ(fields["targetID"], "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(fields["targetRecordingID"], "");
    EXPECT_EQ(fields["targetHasFilePath"], true);
    EXPECT_EQ(fields["targetNoteCharacters"], 3);
    EXPECT_EQ(fields["targetByteCount"], 1234);
    EXPECT_EQ(fields["targetDurationText"], "00:05");
}

TEST(HistoryDiagnosticsTests, ListAndSelectionFields) {
    EXPECT_EQ(HistoryDiagnostics::listFields({}),
              (nlohmann::json{{"itemCount", 0}, {"liveItemCount", 0}, {"bilingualItemCount", 0}, {"totalByteCount", 0}}));
    HistoryItem live;
    live.live = true;
    // Larger than a signed 32-bit integer can hold, so the total of 3,000,000,005 also shows that
    // the sum is kept in a wider type.
    live.byteCount = 3'000'000'000;
    HistoryItem bilingual;
    bilingual.hasBilingualTranscript = true;
    bilingual.byteCount = 5;
    EXPECT_EQ(HistoryDiagnostics::listFields({live, bilingual})["totalByteCount"], 3'000'000'005LL);

    // The IDs go in with B first and the other in lower case; they come out in upper case and
    // ascending order. A missing selection becomes an empty string, not null.
    const auto fields = HistoryDiagnostics::selectedIDFields(
        std::nullopt, HistoryTestEnvironment::uuid(2),
        {*Uuid::parse("B0000000-0000-4000-8000-000000000000"), *Uuid::parse("a0000000-0000-4000-8000-000000000000")});
    EXPECT_EQ(fields["selectedID"], "");
    EXPECT_EQ(fields["detailID"], "00000000-0000-4000-8000-000000000002");
    EXPECT_EQ(fields["multiSelectedCount"], 2);
    EXPECT_EQ(fields["multiSelectedIDs"], (nlohmann::json{"A0000000-0000-4000-8000-000000000000",
                                                          "B0000000-0000-4000-8000-000000000000"}));
}

}  // namespace
}  // namespace lumenvale
