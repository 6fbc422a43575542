// A recorded recogniser event log replayed through the caption engine into a trace run, as the live session feeds
// the recorder, and every file of the run read back.
#include "Core/Diagnostics/RunLifecycleObservation.hpp"
#include "Core/Caption/Logs/ASREventLog.hpp"
#include "Core/Replay/ArenaTimelineExport.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Tests/App/Diagnostics/RecorderTestSupport.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

using SessionDiagnosticsRecorderReplayTests = RecorderFixture;

// The engine's callbacks and the loop below count what they append, and after the finish the line
// count of each log is held against those counters. The fixture's virtual clock carries the
// recorded times, so no real waiting is involved.
TEST_F(SessionDiagnosticsRecorderReplayTests, ARecordedSessionReplayedIntoATraceRunReadsBack) {
    const auto log = ASREventLog::read(fs::path(LUMENVALE_FIXTURES_DIR) / "replay-session.ndjson");
    ASSERT_FALSE(log.error);
    ASSERT_FALSE(log.records.empty());
    // The run starts a second before the first record, which keeps the replayed times after the
    // run's start.
    clock.setWallNow(log.records.front().t - 1);

    // Must come before the start, since the level then decides which writers open; trace adds the
    // raw result log.
    setLevel(DiagnosticsLevel::trace);
    startRun(true);
    const fs::path run = *recorder->runDir();
    recorder->noteAudioBuffer(16000);

    // Built on the fixture's clock, so advancing it moves the recorder's time and fires the
    // engine's scheduled work together.
    ManualTimerService timers(clock);
    CaptionCore::Config config;
    config.segment = true;
    config.freeze = true;
    CaptionCore core([&] { return config; }, [] { return EngineCapabilities{}; }, [&] { return clock.wallNow(); },
                     CaptionCore::scheduler(timers));
    int boundaryLines = 0;
    int correctionLines = 0;
    // The engine calls this while it ingests events or runs timers, both of which happen before
    // the finish, while the full run's writers are open.
    core.onBoundaryDecision = [&](const BoundaryObservation& observation) {
        recorder->boundaryWriter()->append(observation);
        ++boundaryLines;
    };
    core.onCorrection = [&](const CorrectionObservation& observation) {
        recorder->correctionWriter()->append(observation);
        ++correctionLines;
    };

    int frames = 0;
    for (const auto& record : log.records) {
        // Time only moves forward. A record less than 0.1 s after the previous one is already due
        // because of the advance below, and is fed at the current time.
        if (record.t > clock.wallNow()) timers.advance(record.t - clock.wallNow());
        const auto event = record.asEvent();
        // A record that gives no event is not logged, so the later equal record counts also
        // require that every record of the fixture converts.
        if (!event) continue;
        // Logged with the recorded time, not the clock's, and before the engine sees the event.
        recorder->eventWriter()->append(record.t, *event);
        core.ingest(*event);
        // Gives work the engine has scheduled a chance to run before its state is sampled.
        timers.advance(0.1);

        // The tail is the committed segments followed by the live leading sentences, so the newest
        // text is at its end.
        std::vector<CaptionSegment> tail = core.committedSegments.get().toVector();
        for (const auto& live : core.liveLeadingSentences.get()) tail.push_back(live);
        DisplayUnitObservation frame;
        frame.t = clock.wallNow();
        frame.reason = record.kind == "final" ? "asr.final" : "asr.partial";
        // Frames are numbered from 1, and the final value is also the expected line count of the
        // display unit log.
        frame.publishedFrameIndex = ++frames;
        frame.sourceTailCount = static_cast<int>(tail.size());
        frame.committedCount = static_cast<int>(core.committedSegments.get().size());
        // Must equal the limit passed to tailUnits on the next line, or the record would misstate
        // how its units were sampled.
        frame.sampledUnitLimit = 8;
        frame.units = DisplayUnitObservationLog::tailUnits(tail, 8);
        recorder->displayUnitWriter()->append(std::move(frame));
        recorder->liveCaptionWriter()->append("frame.refresh", clock.wallNow(), {{"frame", frames}});
    }
    // A last second lets delayed engine work finish before the committed segments are counted.
    timers.advance(1);
    ASSERT_GT(core.committedSegments.get().size(), 0u);

    // The trigger given here is what the manifest's stop section has to show after the finish.
    recorder->recordLifecycle("listen.stop.requested", RunLifecycleObservation::Phase::instant, std::nullopt,
                              {{"trigger", "user"}});
    std::string source;
    // A newline follows the last sentence as well, and transcript.txt must match this text
    // exactly.
    for (const auto& segment : core.committedSegments.get()) source += segment.sourceText + "\n";
    const Uuid recordingID = Uuid::random();
    recorder->finish(core, recordingID, "/recordings/session.m4a", LiveSessionTranscriptSnapshot::of(source, ""),
                     {{"partials", 9}});
    // Comes after finish, because the lifecycle log stays open during it and still receives the
    // closing entry.
    recorder->closeLifecycle();

    // The recogniser events read back as they were logged.
    const auto events = ASREventLog::read(run / "events/English_(American).ndjson");
    ASSERT_FALSE(events.error);
    EXPECT_EQ(events.records.size(), log.records.size());
    EXPECT_EQ(events.records.back().text, log.records.back().text);
    EXPECT_EQ(TemporaryFolder::readLines(run / "events/boundary.ndjson").size(),
              static_cast<std::size_t>(boundaryLines));
    EXPECT_EQ(TemporaryFolder::readLines(run / "events/correction.ndjson").size(),
              static_cast<std::size_t>(correctionLines));
    EXPECT_EQ(TemporaryFolder::readLines(run / "events/display_units.ndjson").size(),
              static_cast<std::size_t>(frames));
    EXPECT_EQ(TemporaryFolder::readLines(run / "events/live_caption.ndjson").size(),
              static_cast<std::size_t>(frames + 1));  // and the display settings at start
    for (const char* file : {"events/display_units.ndjson", "events/live_caption.ndjson", "events/lifecycle.ndjson",
                             "events/boundary.ndjson"}) {
        // Parsed line by line, since each log holds one JSON document per line and not one array.
        for (const auto& line : TemporaryFolder::readLines(run / file)) {
            ASSERT_TRUE(nlohmann::json::accept(line)) << file << ": " << line;
        }
    }

    // The timeline holds the committed sentences with times after the run's start.
    const auto timeline = ArenaTimelineExport::decode(TemporaryFolder::readAll(run / "timeline.json"));
    ASSERT_TRUE(timeline);
    ASSERT_EQ(timeline->engines.size(), 1u);
    EXPECT_EQ(timeline->engines[0].segments.size(), core.committedSegments.get().size());
    EXPECT_EQ(timeline->engines[0].segments[0].text, core.committedSegments.get()[0].sourceText);
    // Taken from the audio buffer noted at the start of the run.
    EXPECT_EQ(timeline->run.sampleRate, 16000);
    EXPECT_EQ(TemporaryFolder::readAll(run / "transcript.txt"), source);

    // The manifest measures every file it lists as it is on disk.
    const auto manifest = readJSON(run / "manifest.json");
    EXPECT_EQ(manifest["summary"]["committedSegmentCount"], core.committedSegments.get().size());
    EXPECT_EQ(manifest["stop"]["trigger"], "user");
    for (const auto& entry : manifest["files"]) {
        const fs::path file = run / entry["path"].get<std::string>();
        const bool exists = fs::exists(file);
        if (entry["name"] == "lifecycleEvents") continue;  // still being written when the manifest was built
        EXPECT_EQ(entry["exists"], exists) << entry["name"];
        // The size is compared just for files that exist; for the others the exists flag alone is
        // checked.
        if (exists) {
            EXPECT_EQ(entry["bytes"], fs::file_size(file)) << entry["name"];
        }
    }
    // Entries sit at fixed positions in the table, and 15 is the raw result log.
    EXPECT_EQ(manifest["files"][15]["exists"], true);  // raw results at "trace"
    EXPECT_EQ(readJSON(run / "settings.json")["diagnosticsLevel"], "trace");
    EXPECT_EQ(readJSON(run / "recording.json")["recordingID"], recordingID.uuidString());

    std::vector<std::string> names;
    for (const auto& line : TemporaryFolder::readLines(run / "events/lifecycle.ndjson")) {
        names.push_back(nlohmann::json::parse(line)["name"]);
    }
    EXPECT_EQ(names.front(), "session.start");
    EXPECT_EQ(names.back(), "session.lifecycle.close");
    // The finish logs this name twice, once before the manifest step and once after it.
    EXPECT_EQ(std::count(names.begin(), names.end(), "diagnostics.finish"), 2);
}

}  // namespace
}  // namespace lumenvale
