/*
 * Drives a diagnostics session over a temporary run folder and checks what it leaves on disk: logs
 * with one JSON object per line under events, and a status block, counters and file entries in
 * manifest.json. The fixture writes a starting manifest, a test makes a session, feeds it records
 * and closes it, then reads the files back. Logs are read only after close, while the manifest
 * already shows a running status once the session is made. Events the session reports go to a list
 * in the fixture, which has to outlive the session.
 */
#include "App/Refinement/HistoryRefinementDiagnosticsSession.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;
using Session = HistoryRefinementDiagnosticsSession;

// The count is in pieces, not bytes: 260 times "é" is 260 characters but 520 bytes in UTF-8, which
// the preview limits below depend on.
std::string repeated(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

class HistoryRefinementDiagnosticsSessionTests : public ::testing::Test {
protected:
    HistoryRefinementDiagnosticsSessionTests() {
        // Creates the run folder along with events, so the manifest can be written straight after.
        fs::create_directories(run / "events");
        // One entry has no path and one has a stale path, so a test can tell an entry replaced in
        // place from one appended or left alone.
        writeManifest({{"capturesFullDiagnostics", true},
                       {"files", nlohmann::json::array({{{"name", "settings"}},
                                                        {{"name", "refineSegments"}, {"path", "old"}}})}});
    }

    void writeManifest(const nlohmann::json& manifest) {
        TemporaryFolder::writeAll(run / "manifest.json", manifest.dump());
    }
    std::shared_ptr<Session> make(std::optional<fs::path> directory) {
        // The log callback captures this fixture, so a session must not outlive the test body that
        // made it.
        return Session::make(request, directory,
                             {clock, [this](std::string_view name, const nlohmann::json& fields, bool,
                                            std::source_location) {
                                 // The writers' queues report failed writes from their own threads.
                                 std::lock_guard guard(eventsMutex);
                                 events.emplace_back(name, fields);
                             }});
    }
    std::vector<nlohmann::json> lines(const std::string& name) const {
        std::vector<nlohmann::json> parsed;
        // parse throws on a malformed line, so a cut or merged record fails the test rather than
        // being skipped.
        for (const auto& line : TemporaryFolder::readLines(run / "events" / name)) {
            parsed.push_back(nlohmann::json::parse(line));
        }
        return parsed;
    }
    nlohmann::json manifest() const { return nlohmann::json::parse(TemporaryFolder::readAll(run / "manifest.json")); }

    HistoryRefinementService::Request request{*Uuid::parse("8F0C2A4E-1B3D-4C5E-9F70-A1B2C3D4E5F6"), "/a/talk.wav",
                                              "apple-analyzer-en", "en-US", "苹果", "es"};
    TemporaryFolder folder;
    // Built from folder, so it has to stay declared after it.
    fs::path run = folder.path() / "Diagnostics" / "Live-2026-03-07-21-04-00";
    VirtualClock clock{1000};
    std::mutex eventsMutex;
    std::vector<std::pair<std::string, nlohmann::json>> events;
};

// Without a run folder the caller gets null instead of a session, and the single event still names
// the recording.
TEST_F(HistoryRefinementDiagnosticsSessionTests, AMissingRunGivesOnlyTheRoutineEvent) {
    EXPECT_EQ(make(std::nullopt), nullptr);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "history.refine.diagnostics.missingRun");
    EXPECT_EQ(events[0].second["recordingID"], "8F0C2A4E-1B3D-4C5E-9F70-A1B2C3D4E5F6");
}

TEST_F(HistoryRefinementDiagnosticsSessionTests, RecordsPreviewsCountersAndTheManifestBlock) {
    auto session = make(run);
    ASSERT_TRUE(session);
    // Nothing has been recorded yet, so the block must have been written while the session was
    // being made.
    EXPECT_EQ(manifest()["refinementDiagnostics"]["status"], "running");

    SpeechAnalyzerFileResultSummary summary;
    summary.localeIdentifier = "en-GB";
    summary.isFinal = true;
    summary.textPreview = "Hello";
    auto callbacks = session->fileTranscriberDiagnostics();
    callbacks.onResult(summary);
    // The same summary is sent again as a partial result, now with a start time. The first record
    // was sent without one and must leave the key out instead of writing a default.
    summary.isFinal = false;
    summary.audioStartSeconds = 0.5;
    callbacks.onResult(summary);

    SpeechAnalyzerFileSplitObservation piece;
    // One character over the 220 kept for split previews. The end lies before the start, so 1 - 2
    // = -1 must be logged as a duration of 0.
    piece.text = repeated("a", 221);
    piece.startSeconds = 2;
    piece.endSeconds = 1;
    callbacks.onSplit(piece);

    // Exactly 260 characters, the limit for final segments, so it must come through uncut although
    // it takes 520 bytes. The next one has 261 and is cut, and its duration of 2 - 3 is raised to
    // 0.
    SpeechAnalyzerFileTranscriptionResult::Segment exact{repeated("é", 260), 1, 2, {}};
    SpeechAnalyzerFileTranscriptionResult::Segment over{repeated("b", 261), 3, 2, {{"b", 3, 3}}};
    session->recordFinalSegments({exact, over});
    session->recordTranslationStart(0, "Hello/world", "en", "es");
    // The elapsed time has four decimals to show the rounding to milliseconds: 0.1234 is logged as
    // 0.123.
    session->recordTranslationSuccess(0, "Hello/world", "Hola", "en", "es", 0.1234);
    session->recordTranslationFailure(1, "Bye", "en", "es", "失败", 0.5);
    session->recordSourceSaved(2, "wordRuns");
    session->close("finished");

    const auto apple = lines("refine_apple_summary.ndjson");
    ASSERT_EQ(apple.size(), 2u);
    EXPECT_EQ(apple[0]["localeIdentifier"], "en-GB");
    EXPECT_EQ(apple[0]["recordingID"], "8F0C2A4E-1B3D-4C5E-9F70-A1B2C3D4E5F6");
    EXPECT_EQ(apple[0]["textPreview"], "Hello");
    EXPECT_FALSE(apple[0].contains("audioStartSeconds"));
    EXPECT_EQ(apple[1]["audioStartSeconds"], 0.5);

    const auto segments = lines("refine_segments.ndjson");
    // One split candidate and two final segments share this log, in the order they were recorded.
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0]["event"], "segment.splitCandidate");
    EXPECT_EQ(segments[0]["textPreview"], repeated("a", 220) + "…");
    EXPECT_EQ(segments[0]["durationSeconds"], 0);
    EXPECT_EQ(segments[1]["textPreview"], repeated("é", 260));
    EXPECT_EQ(segments[1]["characterCount"], 260);
    EXPECT_EQ(segments[2]["textPreview"], repeated("b", 260) + "…");
    EXPECT_EQ(segments[2]["durationSeconds"], 0);
    EXPECT_EQ(segments[2]["wordTimelineCount"], 1);

    const auto translation = lines("refine_translation.ndjson");
    ASSERT_EQ(translation.size(), 3u);
    EXPECT_EQ(translation[1]["elapsedSeconds"], 0.123);
    EXPECT_EQ(translation[1]["translatedPreview"], "Hola");
    EXPECT_EQ(translation[2]["error"], "失败");
    EXPECT_FALSE(translation[2].contains("translatedHash"));

    const auto lifecycle = lines("refine_lifecycle.ndjson");
    // Only the saved source wrote here; results, segments and translations go to their own logs.
    ASSERT_EQ(lifecycle.size(), 1u);
    EXPECT_EQ(lifecycle[0]["phase"], "instant");
    EXPECT_EQ(lifecycle[0]["fields"]["timelineKind"], "wordRuns");

    const auto document = manifest();
    const auto& block = document["refinementDiagnostics"];
    // An exact key count, so adding a field to the block means changing this number too.
    EXPECT_EQ(block.size(), 8u);
    EXPECT_EQ(block["status"], "finished");
    EXPECT_EQ(block["counters"]["appleResultCount"], 2);
    // Each result is counted once as final or partial, so 1 + 1 gives the total of 2 above.
    EXPECT_EQ(block["counters"]["appleFinalCount"], 1);
    EXPECT_EQ(block["counters"]["applePartialCount"], 1);
    EXPECT_EQ(block["counters"]["finalSegmentCount"], 2);
    EXPECT_EQ(block["counters"]["translationFailureCount"], 1);
    EXPECT_EQ(block["counters"]["sourceSaved"], true);
    EXPECT_EQ(block["counters"]["bilingualSaved"], false);
    const auto& files = document["files"];
    ASSERT_EQ(files.size(), 5u);  // settings, refineSegments replaced in place, three appended
    EXPECT_EQ(files[0]["name"], "settings");
    EXPECT_EQ(files[1]["name"], "refineSegments");
    EXPECT_EQ(files[1]["path"], "events/refine_segments.ndjson");
    EXPECT_EQ(files[1]["exists"], true);
    // The size must match the closed file, so the entry has to be measured after the last line is
    // written.
    EXPECT_EQ(files[1]["bytes"], fs::file_size(run / "events/refine_segments.ndjson"));

    // The transcriber's late callbacks find no session.
    session.reset();
    // No expectation follows: the check is that the call returns although the session is
    // destroyed.
    callbacks.onResult(summary);
}

TEST_F(HistoryRefinementDiagnosticsSessionTests, ACoreRunKeepsHashesAndCountsWithoutTexts) {
    // Replaces the fixture's manifest before the session is made, because the session already
    // answers whether it writes previews right after that.
    writeManifest({{"kind", "liveSessionCoreDiagnosticsManifest"}, {"capturesFullDiagnostics", false}});
    auto session = make(run);
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->writesPreviews());
    SpeechAnalyzerFileResultSummary summary;
    summary.textPreview = "secret words";
    summary.textHash = "0123456789abcdef";
    session->recordRecogniserResult(summary);
    session->recordFinalSegments({{"secret words", 0, 1, {}}});
    session->recordTranslationSuccess(0, "secret words", "palabras", "en", "es", 0.1);
    session->close("finished");
    for (const auto* name : {"refine_apple_summary.ndjson", "refine_segments.ndjson", "refine_translation.ndjson"}) {
        const auto text = TemporaryFolder::readAll(run / "events" / name);
        EXPECT_EQ(text.find("secret"), std::string::npos) << name;
        EXPECT_EQ(text.find("palabras"), std::string::npos) << name;
        // Shows that records were written at all; an empty log would pass both searches above.
        EXPECT_NE(text.find("Hash"), std::string::npos) << name;
    }
}

TEST_F(HistoryRefinementDiagnosticsSessionTests, AnUnreadableManifestIsLeftAloneAndTheSkipLoggedOnce) {
    // An array cut short, which does not parse.
    TemporaryFolder::writeAll(run / "manifest.json", "[1, 2");
    auto session = make(run);
    ASSERT_TRUE(session);
    session->recordLifecycle("history.refine", "start", std::nullopt, {{"audioByteCount", 3}});
    session->close("failed");
    // Compared as text, so even a rewrite with equivalent content would fail. The logs do not
    // depend on the manifest and are still written.
    EXPECT_EQ(TemporaryFolder::readAll(run / "manifest.json"), "[1, 2");
    EXPECT_EQ(lines("refine_lifecycle.ndjson").size(), 1u);
    int skips = 0;
    // The comparison adds 0 or 1. Making and closing the session both have a manifest update to
    // skip, yet only one event may come.
    for (const auto& [name, fields] : events) skips += name == "history.refine.diagnostics.manifestSkipped";
    EXPECT_EQ(skips, 1);
}

TEST_F(HistoryRefinementDiagnosticsSessionTests, ASecondRefinementStartsTheLogsAfreshAndUpdatesTheBlockInPlace) {
    for (const char* status : {"failed", "finished"}) {
        auto session = make(run);
        ASSERT_TRUE(session);
        session->recordTranslationStart(0, "Hi", "en", "es");
        session->close(status);
    }
    // Each round records one start, so two lines here would mean the second session appended to
    // the first one's log.
    EXPECT_EQ(lines("refine_translation.ndjson").size(), 1u);
    const auto document = manifest();
    EXPECT_EQ(document["refinementDiagnostics"]["status"], "finished");
    EXPECT_EQ(document["refinementDiagnostics"]["counters"]["translationStartCount"], 1);
    // The first round grows the list from 2 to 5; the second must find its entries by name and not
    // append them again.
    EXPECT_EQ(document["files"].size(), 5u);
}

TEST_F(HistoryRefinementDiagnosticsSessionTests, AFullDiskKeepsWholeLinesAndReportsEachFileOnce) {
    auto session = make(run);
    ASSERT_TRUE(session);
    struct sigaction ignore {
    }, previousAction{};
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
    // write fail with an error that the session can report.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previousAction), 0);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // The limit holds for each file the process writes. Only the soft limit is lowered, so it can
    // be raised again afterwards. Twenty records would fit in 700 bytes only at 35 bytes each, so
    // both logs run into it partway.
    limited.rlim_cur = 700;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    for (int n = 0; n < 20; ++n) {
        session->recordTranslationStart(n, "Hello there.", "en", "es");
        session->recordLifecycle("tick", "instant", std::nullopt, {{"n", n}});
    }
    // Closed while the limit still holds, so the final manifest update meets it as well.
    session->close("finished");
    // The limit goes back before the signal action; the other way round, a write past the limit in
    // between could end the process.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_EQ(sigaction(SIGXFSZ, &previousAction, nullptr), 0);

    std::map<std::string, int> failedFiles;
    for (const auto& [name, fields] : events) {
        if (name == "diagnostics.write.failed") ++failedFiles[fields["file"]];
    }
    EXPECT_EQ(failedFiles["events/refine_translation.ndjson"], 1);
    EXPECT_EQ(failedFiles["events/refine_lifecycle.ndjson"], 1);
    // Covers any other file that reported a failure too, since the two lookups above check only
    // the logs.
    for (const auto& [file, count] : failedFiles) EXPECT_EQ(count, 1) << file;
    for (const auto* name : {"refine_translation.ndjson", "refine_lifecycle.ndjson"}) {
        const auto written = TemporaryFolder::readLines(run / "events" / name);
        EXPECT_FALSE(written.empty()) << name;
        // Fewer than 20 lines proves the limit was reached, and a log that is not empty proves
        // writing worked before that. Each remaining line must parse, so no half record may stay
        // at the end.
        EXPECT_LT(written.size(), 20u) << name;
        for (const auto& line : written) EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    }
    // The manifest is whole: the old one or the new one, never a cut one.
    EXPECT_TRUE(nlohmann::json::accept(TemporaryFolder::readAll(run / "manifest.json")));
}

}  // namespace
}  // namespace lumenvale
