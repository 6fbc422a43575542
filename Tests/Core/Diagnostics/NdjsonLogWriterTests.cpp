/*
 * Exercises the line-per-record log writers through their shared pattern: open on a path, append
 * records, close, then read the file back. It checks that opening discards old content, that a
 * writer carries its own queue label, and that a record JSON cannot hold is skipped without
 * harming its neighbours. Records appended from several threads must arrive complete and in the
 * order of their own thread.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Core/Caption/Logs/ASREventLog.hpp"
#include "Core/Caption/Logs/BoundaryObservationLog.hpp"
#include "Core/Caption/Logs/CorrectionObservationLog.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Speech/RecogniserFinalReconcileLog.hpp"
#include "Core/Speech/RecogniserRawResultLog.hpp"
#include "Core/Speech/RecogniserSummaryLog.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

// Sets a few fields and leaves the rest at their defaults, so two calls with the same sequence
// give equal records. The round-trip check below depends on that.
RecogniserSummaryRecord summary(std::int64_t sequence) {
    RecogniserSummaryRecord record;
    record.sequence = sequence;
    record.receivedAt = 1700000000.5;
    record.localeIdentifier = "en-US";
    record.textHash = "cbf29ce484222325";
    return record;
}

TEST(NdjsonLogWriterTests, EachLogHasItsQueueAndEmptiesItsFileAtOpen) {
    TemporaryFolder folder;
    // Old content is planted first, so that an empty file at the end proves that opening cleared
    // it.
    for (const char* name : {"apple_raw.ndjson", "apple_summary.ndjson", "apple_reconcile.ndjson"}) {
        TemporaryFolder::writeAll(folder / name, "stale line\n");
    }
    auto raw = RecogniserRawResultLog::Writer::open(folder / "apple_raw.ndjson");
    auto summaries = RecogniserSummaryLog::Writer::open(folder / "apple_summary.ndjson");
    auto decisions = RecogniserFinalReconcileLog::Writer::open(folder / "apple_reconcile.ndjson");
    ASSERT_TRUE(raw && summaries && decisions);
    EXPECT_EQ(raw->queueLabel(), "Lumenvale.AppleSpeechAnalyzerRawResultLog.Writer");
    EXPECT_EQ(summaries->queueLabel(), "Lumenvale.AppleSpeechAnalyzerSummaryLog.Writer");
    EXPECT_EQ(decisions->queueLabel(), "Lumenvale.AppleFinalReconcileLog.Writer");
    EXPECT_EQ(ASREventLog::Writer::open(folder / "asr.ndjson")->queueLabel(), "Lumenvale.ASREventLog.Writer");
    EXPECT_EQ(BoundaryObservationLog::Writer::open(folder / "boundary.ndjson")->queueLabel(),
              "Lumenvale.BoundaryObservationLog.Writer");
    EXPECT_EQ(CorrectionObservationLog::Writer::open(folder / "correction.ndjson")->queueLabel(),
              "Lumenvale.CorrectionObservationLog.Writer");

    summaries->append(summary(1));
    // Closing comes before reading, so that appended lines have reached the file. The raw and
    // reconcile logs got no record and must stay empty.
    raw->close();
    summaries->close();
    decisions->close();
    EXPECT_EQ(TemporaryFolder::readAll(folder / "apple_raw.ndjson"), "");
    EXPECT_EQ(TemporaryFolder::readAll(folder / "apple_reconcile.ndjson"), "");
    const auto lines = TemporaryFolder::readLines(folder / "apple_summary.ndjson");
    ASSERT_EQ(lines.size(), 1u);
    // Compact, in field order, absent values left out.
    EXPECT_TRUE(lines[0].starts_with(
        R"({"schemaVersion":1,"kind":"appleSpeechTranscriberResultSummary","sequence":1,"receivedAt":1700000000.5,"localeIdentifier":"en-US","isFinal":false,"characterCount":0,)"))
        << lines[0];
    EXPECT_EQ(lines[0].find("minConfidence"), std::string::npos);
    EXPECT_EQ(lines[0].find("mappedStartEpochSeconds"), std::string::npos);
    // Reading the line back must give an equal record, including the optional values that were
    // left out of the text.
    EXPECT_EQ(RecogniserSummaryRecord::fromJSON(*Json::parse(lines[0])), summary(1));
}

TEST(NdjsonLogWriterTests, UnopenableFileGivesNoWriter) {
    TemporaryFolder folder;
    // The folder is missing, so opening yields a null writer that callers have to check for.
    EXPECT_EQ(RecogniserFinalReconcileLog::Writer::open(folder / "missing-folder" / "apple_reconcile.ndjson"), nullptr);
}

TEST(NdjsonLogWriterTests, NonFiniteRecordIsDroppedAndLinesKeepCallOrder) {
    TemporaryFolder folder;
    auto writer = RecogniserSummaryLog::Writer::open(folder / "apple_summary.ndjson");
    ASSERT_NE(writer, nullptr);
    auto broken = summary(0);
    broken.avgConfidence = std::numeric_limits<double>::quiet_NaN();
    writer->append(broken);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The sequence encodes thread and position: 2049 is item 49 of thread 2. The checks below
        // take it apart again with division and remainder.
        threads.emplace_back([&writer, t] {
            for (int i = 0; i < 50; ++i) writer->append(summary(t * 1000 + i));
        });
    }
    // The threads finish before the close, so no append can race with it.
    for (auto& thread : threads) thread.join();
    writer->close();
    const auto lines = TemporaryFolder::readLines(folder / "apple_summary.ndjson");
    // Four threads times 50 records make 200; a 201st line would be the record with the NaN.
    ASSERT_EQ(lines.size(), 200u);
    // Lines of different threads may interleave freely, so the expected position is counted for
    // each thread by itself.
    std::vector<int> nextOfThread(4, 0);
    for (const auto& line : lines) {
        const auto record = RecogniserSummaryRecord::fromJSON(*Json::parse(line));
        ASSERT_TRUE(record) << line;
        const int thread = static_cast<int>(record->sequence / 1000);
        EXPECT_EQ(record->sequence % 1000, nextOfThread[thread]++);
    }
}

}  // namespace
}  // namespace lumenvale
