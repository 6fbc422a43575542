/*
 * Writes sentence-boundary observations as JSON lines and checks the exact text, the behaviour of
 * the writer and the decoding of a single record. An observation pairs the input text with the
 * decision made on it; its record is a flat object with eight keys. Unlike the recognition event
 * log, nothing is left out when empty, and decoding relies on that by refusing a record with a
 * missing key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Caption/Logs/BoundaryObservationLog.hpp"
#include "Core/Caption/Logs/BoundaryObservationRecord.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using Lines = std::vector<std::string>;
using BoundaryPhase = BoundaryObservation::Phase;

TEST(BoundaryObservationLogTests, EveryKeyIsWrittenEvenForAnEmptyDecision) {
    TemporaryFolder folder;
    // Content left from before shows that opening empties the file, ahead of the first append.
    TemporaryFolder::writeAll(folder / "boundary.ndjson", "stale\n");
    auto writer = BoundaryObservationLog::Writer::open(folder / "boundary.ndjson");
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(TemporaryFolder::readAll(folder / "boundary.ndjson"), "");

    // A default decision has empty lists and an empty tail, yet its line still carries all eight
    // keys.
    writer->append(BoundaryObservation{BoundaryPhase::partial, 10.0, "", BoundaryDecision{}});
    BoundaryDecision settled;
    settled.hardPieces = {"Good morning."};
    // Reasons are written as their diagnostic strings, so punctuation(".") becomes "punctuation:."
    // in the line.
    settled.reasons = {BoundaryReason::engineFinal(), BoundaryReason::punctuation(".")};
    writer->append(BoundaryObservation{BoundaryPhase::final, 11.25, "Good morning.", settled});
    BoundaryDecision capped;
    capped.softPieces = {"I went to the store,"};
    capped.leading = {"one two three"};
    capped.tail = "and then \"I\"";
    capped.reasons = {BoundaryReason::clausePunctuation(","), BoundaryReason::maxWords(28)};
    writer->append(BoundaryObservation{BoundaryPhase::partial, 12.0, "one two three I went to the store, and then", capped});
    writer->close();

    EXPECT_EQ(
        TemporaryFolder::readLines(folder / "boundary.ndjson"),
        (Lines{
            R"({"t":10.0,"phase":"partial","inputText":"","softPieces":[],"hardPieces":[],"leading":[],"tail":"","reasons":[]})",
            R"({"t":11.25,"phase":"final","inputText":"Good morning.","softPieces":[],"hardPieces":["Good morning."],"leading":[],"tail":"","reasons":["engineFinal","punctuation:."]})",
            R"({"t":12.0,"phase":"partial","inputText":"one two three I went to the store, and then","softPieces":["I went to the store,"],"hardPieces":[],"leading":["one two three"],"tail":"and then \"I\"","reasons":["clausePunctuation:,","maxWords:28"]})",
        }));
}

TEST(BoundaryObservationLogTests, NoWriterWithoutItsFolder) {
    TemporaryFolder folder;
    // The missing "events" folder is not created; the result is null.
    EXPECT_EQ(BoundaryObservationLog::Writer::open(folder / "events/boundary.ndjson"), nullptr);
}

TEST(BoundaryObservationLogTests, AppendCopiesTheObservationBeforeReturning) {
    TemporaryFolder folder;
    auto writer = BoundaryObservationLog::Writer::open(folder / "boundary.ndjson");
    ASSERT_NE(writer, nullptr);
    BoundaryObservation observation{BoundaryPhase::partial, 1.0, "first", BoundaryDecision{}};
    for (int n = 0; n < 1000; ++n) {
        writer->append(observation);
        observation.inputText = "changed " + std::to_string(n);
    }
    writer->close();
    const Lines lines = TemporaryFolder::readLines(folder / "boundary.ndjson");
    // Nothing may be dropped, and the count must be right before lines[999] is read.
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_NE(lines[0].find(R"("inputText":"first")"), std::string::npos);
    EXPECT_NE(lines[999].find(R"("inputText":"changed 998")"), std::string::npos);
}

TEST(BoundaryObservationLogTests, RecordDecodingNeedsAllEightKeys) {
    BoundaryDecision decision;
    decision.leading = {"a."};
    decision.reasons = {BoundaryReason::localAgreement()};
    const BoundaryObservationRecord record(BoundaryObservation{BoundaryPhase::final, 3.0, "a.", decision});
    // Parsing the dumped text gives a plain object that can be edited below and checks the form
    // that is really written.
    nlohmann::json json = nlohmann::json::parse(record.toJSON().dump());
    // The unedited object has to decode first, or the refusals below would prove nothing.
    ASSERT_EQ(BoundaryObservationRecord::fromJSON(json), record);
    for (const char* key : {"t", "phase", "inputText", "softPieces", "hardPieces", "leading", "tail", "reasons"}) {
        // A fresh copy each round, so exactly one key is missing at a time.
        nlohmann::json missing = json;
        missing.erase(key);
        EXPECT_EQ(BoundaryObservationRecord::fromJSON(missing), std::nullopt) << key;
    }
    // The braces make the JSON array ["a.", 3]. One item that is not a string refuses the whole
    // record; it is not skipped.
    json["leading"] = {"a.", 3};
    EXPECT_EQ(BoundaryObservationRecord::fromJSON(json), std::nullopt);
    EXPECT_EQ(boundaryObservationPhaseFromString("final"), BoundaryPhase::final);
    // Phase names are matched with case.
    EXPECT_EQ(boundaryObservationPhaseFromString("Final"), std::nullopt);
}

}  // namespace
}  // namespace lumenvale
