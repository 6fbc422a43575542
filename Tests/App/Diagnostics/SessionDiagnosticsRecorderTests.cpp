/*
 * Follows diagnostic runs from the choice of folder name through start, finish and late refresh to
 * discard, and reads the files back after each stage. A core run keeps three files, while a full
 * run opens event logs, starts the sampler and exports a timeline, performance figures and a
 * manifest. Finish moves a run from current to last finished, which is what a late transcript
 * refresh looks for; closing the lifecycle log is a separate step after it. The remaining tests
 * cover linked folders, broken manifests, non-finite numbers and a file size limit.
 */
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <limits>

#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Replay/ArenaTimelineExport.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Tests/App/Diagnostics/RecorderTestSupport.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;
using RunPhase = RunLifecycleObservation::Phase;

class SessionDiagnosticsRecorderTests : public RecorderFixture {
protected:
    // A caption engine with nothing committed, for finishing runs that recorded no speech.
    CaptionCore idleCore{[] { return CaptionCore::Config{}; }, [] { return EngineCapabilities{}; },
                         [this] { return clock.wallNow(); }, [](double, std::function<void()>) {}};

    // The defaults describe a short run with one counter and no recording. The snapshot's second
    // text is the bilingual one, empty by default.
    void finishRun(std::map<std::string, double> enginePerf = {{"partials", 3}},
                   std::optional<Uuid> recordingID = std::nullopt, std::optional<std::string> audioPath = std::nullopt,
                   LiveSessionTranscriptSnapshot snapshot = LiveSessionTranscriptSnapshot::of("Hello.", "")) {
        recorder->finish(idleCore, recordingID, audioPath, snapshot, enginePerf);
    }

    std::vector<nlohmann::json> lifecycleLines(const fs::path& run) {
        std::vector<nlohmann::json> lines;
        for (const auto& line : TemporaryFolder::readLines(run / "events/lifecycle.ndjson")) {
            // Throws on a malformed line, so a damaged log fails the calling test.
            lines.push_back(nlohmann::json::parse(line));
        }
        return lines;
    }
};

TEST_F(SessionDiagnosticsRecorderTests, RunFoldersAreNamedAfterTheStartAndTakeASuffixWhenTaken) {
    EXPECT_EQ(SessionDiagnosticsRecorder::runFolderName(clock.wallNow()), "Live-2026-03-07-21-04-00");
    const fs::path diagnostics = base.path() / "Diagnostics";
    startRun(false);
    EXPECT_EQ(recorder->runDir(), diagnostics / "Live-2026-03-07-21-04-00");
    startRun(false);  // the same second
    // The clock has not moved, so the plain name is taken and counting begins at 2.
    EXPECT_EQ(recorder->runDir(), diagnostics / "Live-2026-03-07-21-04-00-2");
    // Takes the numbers 3 to 99; with 2 in use already, no number up to 99 is free and the next
    // run gets an eight-character suffix instead.
    for (int n = 3; n <= 99; ++n) fs::create_directories(diagnostics / ("Live-2026-03-07-21-04-00-" + std::to_string(n)));
    startRun(false);
    EXPECT_EQ(recorder->runDir(), diagnostics / "Live-2026-03-07-21-04-00-00000000");
    // Each start abandoned the run before it and said so.
    ASSERT_EQ(posted.size(), 5u);
    EXPECT_EQ(posted[1], diagnostics / "Live-2026-03-07-21-04-00");
}

TEST_F(SessionDiagnosticsRecorderTests, ACoreRunHoldsExactlyThreeFiles) {
    setLevel(DiagnosticsLevel::core);
    startRun(false);
    const fs::path run = *recorder->runDir();
    // Without full diagnostics the sampler is not started and the writer accessors return null, so
    // callers have to check them.
    EXPECT_FALSE(recorder->isFullDiagnosticsRunning());
    EXPECT_EQ(sampler.starts, 0);
    EXPECT_EQ(recorder->eventWriter(), nullptr);
    EXPECT_EQ(recorder->liveCaptionWriter(), nullptr);
    // A core run writes no recording.json; the id and path go into the manifest, and the file name
    // is derived from the path.
    finishRun({{"partials", 3}}, *Uuid::parse("00000000-0000-4000-8000-0000000000AA"), "/audio/a.m4a");
    recorder->closeLifecycle();

    // An exact set, so an extra file fails the test as much as a missing one.
    EXPECT_EQ(filesBelow(run), (std::set<std::string>{"events/lifecycle.ndjson", "manifest.json", "settings.json"}));
    const auto manifest = readJSON(run / "manifest.json");
    EXPECT_EQ(manifest["kind"], "liveSessionCoreDiagnosticsManifest");
    EXPECT_EQ(manifest["capturesFullDiagnostics"], false);
    // Two entries for three files, because the manifest does not list itself.
    EXPECT_EQ(manifest["files"].size(), 2u);
    EXPECT_EQ(manifest["files"][1]["name"], "lifecycleEvents");
    EXPECT_EQ(manifest["summary"].size(), 7u);
    EXPECT_EQ(manifest["recording"],
              (nlohmann::json{{"recordingID", "00000000-0000-4000-8000-0000000000AA"},
                              {"audioPath", "/audio/a.m4a"},
                              {"audioFile", "a.m4a"}}));
    for (const char* absent : {"boundary", "display", "performance", "analysisCommandsDisabledReason"}) {
        EXPECT_FALSE(manifest.contains(absent)) << absent;
    }
    std::vector<std::string> names;
    for (const auto& line : lifecycleLines(run)) names.push_back(line["name"]);
    // The order shows the finish entry on both sides of the manifest step, and the closing entry
    // last.
    EXPECT_EQ(names, (std::vector<std::string>{"session.start", "diagnostics.finish", "diagnostics.finish.manifest",
                                               "diagnostics.finish", "session.lifecycle.close"}));
    // By now the run has moved from current to last finished; the late refresh depends on that.
    EXPECT_EQ(recorder->lastFinishedRunDir(), run);
    EXPECT_FALSE(recorder->runDir());
}

TEST_F(SessionDiagnosticsRecorderTests, TheLevelDecidesWhichRecogniserWritersAFullRunOpens) {
    struct Case {
        DiagnosticsLevel level;
        bool summary;
        bool raw;
    };
    for (const auto& c : {Case{DiagnosticsLevel::standard, true, false}, Case{DiagnosticsLevel::trace, true, true}}) {
        // Set before the start, which is when the level is turned into open writers. Both passes
        // start in the same virtual second, so the second folder gets a suffix.
        setLevel(c.level);
        startRun(true);
        const fs::path run = *recorder->runDir();
        EXPECT_TRUE(recorder->isFullDiagnosticsRunning());
        EXPECT_EQ(sampler.directory, run);
        recorder->stopWithoutExport();
        // The test appends nothing itself, so a recogniser log that is present shows that its
        // writer was opened.
        const auto files = filesBelow(run);
        EXPECT_EQ(files.count("events/apple_summary.ndjson"), c.summary ? 1u : 0u);
        EXPECT_EQ(files.count("events/apple_raw.ndjson"), c.raw ? 1u : 0u);
        for (const char* always : {"events/English_(American).ndjson", "events/boundary.ndjson",
                                   "events/correction.ndjson", "events/live_caption.ndjson",
                                   "events/display_units.ndjson", "events/apple_reconcile.ndjson",
                                   "events/lifecycle.ndjson", "settings.json"}) {
            EXPECT_EQ(files.count(always), 1u) << always;
        }
        // Stopping without an export must still stop the sampler that the full run started.
        EXPECT_FALSE(sampler.running);
    }
}

TEST_F(SessionDiagnosticsRecorderTests, EveryCatalogueTitleGivesOnePlainFileName) {
    for (const auto& option : ModelCatalog::recognitionOptions()) {
        const std::string name = SessionDiagnosticsRecorder::recogniserEventFileName(option.title);
        // A name that equals its own last path component cannot lead into another folder.
        EXPECT_EQ(fs::path(name).filename().string(), name) << option.title;
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_EQ(name.find(' '), std::string::npos);
        EXPECT_NE(name, "..");
    }
    EXPECT_EQ(SessionDiagnosticsRecorder::recogniserEventFileName("English (American)"), "English_(American).ndjson");
    // Slashes become hyphens and spaces underscores: "../a b/c" turns into "..-a_b-c". The leading
    // dots stay, but without a slash they no longer mean the parent folder.
    EXPECT_EQ(SessionDiagnosticsRecorder::recogniserEventFileName("../a b/c"), "..-a_b-c.ndjson");
}

TEST_F(SessionDiagnosticsRecorderTests, AFullRunFinishesWithTheWholeFileTable) {
    setLevel(DiagnosticsLevel::standard);
    startRun(true);
    const fs::path run = *recorder->runDir();
    recorder->noteAudioBuffer(48000);
    // The first rate noted is the one kept: the timeline and the summary must say 48000, and a
    // single event reports it.
    recorder->noteAudioBuffer(16000);
    // The fields of this entry are copied to the manifest's stop section, with numbers rounded to
    // three decimals: 12.34567 becomes 12.346.
    recorder->recordLifecycle("listen.stop.requested", RunPhase::instant, std::nullopt,
                              {{"trigger", "user"}, {"elapsed", 12.34567}});
    // The run's length comes from the clock, so this becomes the 90 wall seconds in perf.json.
    clock.advance(90);
    const Uuid recordingID = *Uuid::parse("00000000-0000-4000-8000-0000000000AA");
    // A leftover from earlier. The snapshot has no bilingual text, so the finish has to remove the
    // file; otherwise the run would show a translation that does not belong to it.
    TemporaryFolder::writeAll(run / "bilingual-transcript.txt", "stale");
    finishRun({{"partials", 3}, {"latencyMS", 12.5}}, recordingID, "/audio/rec.m4a");

    EXPECT_FALSE(fs::exists(run / "bilingual-transcript.txt"));
    EXPECT_EQ(TemporaryFolder::readAll(run / "transcript.txt"), "Hello.");
    EXPECT_EQ(readJSON(run / "recording.json"),
              (nlohmann::json{{"recordingID", "00000000-0000-4000-8000-0000000000AA"}, {"audioPath", "/audio/rec.m4a"}}));
    const auto perf = readJSON(run / "perf.json");
    EXPECT_EQ(perf.size(), 13u);
    EXPECT_DOUBLE_EQ(perf["wallSeconds"].get<double>(), 90);
    EXPECT_EQ(perf["engines"][0]["stats"]["latencyMS"], 12.5);

    const auto timeline = ArenaTimelineExport::decode(TemporaryFolder::readAll(run / "timeline.json"));
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->run.audioFile, "rec.m4a");
    EXPECT_EQ(timeline->run.importMode, "live");
    EXPECT_EQ(timeline->run.sampleRate, 48000);

    const auto manifest = readJSON(run / "manifest.json");
    EXPECT_EQ(manifest["kind"], "liveSessionDiagnosticsManifest");
    // The commands are absent and a fixed reason is given in their place; the text is compared
    // word for word.
    EXPECT_FALSE(manifest.contains("analysisCommands"));
    EXPECT_EQ(manifest["analysisCommandsDisabledReason"],
              "internal tools disabled; release builds must not scan for the developer repository while stopping a "
              "live session");
    EXPECT_EQ(manifest["stop"], (nlohmann::json{{"trigger", "user"}, {"elapsed", 12.346}}));
    EXPECT_EQ(manifest["summary"]["sampleRate"], 48000);
    EXPECT_EQ(manifest["recognition"]["title"], "English (American)");
    EXPECT_EQ(manifest["recognition"]["engine"], "appleAnalyzer(localeIdentifier: \"en-US\")");
    // This path comes from the fixture's callback and points to the app's transcripts, not into
    // the run folder.
    EXPECT_EQ(manifest["recording"]["bilingualTranscriptPath"],
              (base.path() / "Transcripts/00000000-0000-4000-8000-0000000000AA.bilingual.txt").string());

    const auto& files = manifest["files"];
    // The table has a fixed length and order, absent files included, because other checks address
    // entries by index. Inserting a name shifts every index after it.
    ASSERT_EQ(files.size(), 28u);
    const std::vector<std::string> names = {
        "settings", "timeline", "transcript", "bilingualTranscript", "liveWindowStopSnapshot",
        "liveWindowStopSource", "liveWindowStopBilingual", "perfSamples", "perfThreads", "perfPipeline",
        "perfSummary", "idleMemorySentinel", "idleMemoryAlarms", "asrEvents", "appleSummaryResults",
        "appleRawResults", "appleFinalReconcile", "boundaryEvents", "translationEvents", "liveCaptionEvents",
        "displayUnitEvents", "refineLifecycleEvents", "refineAppleSummary", "refineSegments", "refineTranslation",
        "lifecycleEvents", "reportMarkdown", "reportJSON"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& entry = files[i];
        EXPECT_EQ(entry["name"], names[i]);
        // The path is relative to the run folder. A missing file keeps its entry with exists set
        // to false and has no bytes field.
        const bool exists = fs::exists(run / entry["path"].get<std::string>());
        EXPECT_EQ(entry["exists"], exists) << names[i];
        EXPECT_EQ(entry.contains("bytes"), exists) << names[i];
        EXPECT_EQ(fs::path(entry["path"].get<std::string>()).is_relative(), true);
    }
    EXPECT_EQ(files[13]["path"], "events/English_(American).ndjson");
    EXPECT_EQ(files[1]["exists"], true);
    // No sentinel is attached to this run, so its log is listed as absent.
    EXPECT_EQ(files[11]["exists"], false);
    EXPECT_EQ(files[15]["exists"], false);  // no raw results at "standard"
    EXPECT_EQ(files[7]["exists"], false);   // the sampler of this build writes no files yet

    // Finished: writers closed but the lifecycle and live caption logs, the depth kept.
    EXPECT_FALSE(recorder->isFullDiagnosticsRunning());
    EXPECT_TRUE(recorder->capturesFullDiagnostics());
    // The accessor for the recogniser log is null after the finish, while the live caption log can
    // still take entries.
    EXPECT_EQ(recorder->eventWriter(), nullptr);
    EXPECT_NE(recorder->liveCaptionWriter(), nullptr);
    EXPECT_EQ(sampler.stops, 1);
    const auto rateEvents = eventsNamed("diagnostics.audio.sampleRateObserved");
    ASSERT_EQ(rateEvents.size(), 1u);
    for (const char* step : {"diagnostics.finish.timelineWritten", "diagnostics.finish.filesWritten",
                             "diagnostics.finish.manifestWritten"}) {
        const auto found = eventsNamed(step);
        ASSERT_EQ(found.size(), 1u) << step;
        // The three steps report success as a flag plus an error text, which is empty when all
        // went well.
        EXPECT_EQ(found[0].fields["ok"], true) << step;
        EXPECT_EQ(found[0].fields["error"], "") << step;
    }
    // A second finish does nothing.
    const auto postedBefore = posted.size();
    // The run is already finished, so not even a notification may be sent.
    finishRun();
    EXPECT_EQ(posted.size(), postedBefore);
}

TEST_F(SessionDiagnosticsRecorderTests, ANonFiniteCounterIsLeftOutAndNamed) {
    setLevel(DiagnosticsLevel::standard);
    startRun(true);
    const fs::path run = *recorder->runDir();
    // JSON cannot hold NaN or infinity. The finish drops those two counters and keeps the finite
    // one, so the manifest and perf.json are still written.
    finishRun({{"partials", 3}, {"rate", std::numeric_limits<double>::quiet_NaN()},
               {"peak", std::numeric_limits<double>::infinity()}},
              Uuid::random(), "/a.m4a");
    EXPECT_EQ(readJSON(run / "manifest.json")["summary"]["enginePerf"], (nlohmann::json{{"partials", 3.0}}));
    EXPECT_EQ(readJSON(run / "perf.json")["engines"][0]["stats"], (nlohmann::json{{"partials", 3.0}}));
    EXPECT_TRUE(fs::exists(run / "recording.json"));
    const auto start = eventsNamed("diagnostics.finish.start");
    ASSERT_EQ(start.size(), 1u);
    // The dropped names come in alphabetical order, peak before rate, not in the order given
    // above.
    EXPECT_EQ(start[0].fields["droppedCounters"], (nlohmann::json{"peak", "rate"}));
}

TEST_F(SessionDiagnosticsRecorderTests, SettingsJsonMatchesTheGoldenDocument) {
    setLevel(DiagnosticsLevel::trace);
    // Values other than the defaults, so the comparison shows that the current settings are read.
    settings->sourceFontColorHex = 0x123456u;
    windowSystem.addWindow("竞技场", true);
    // The option id matches no known option and the title contains a slash, which covers the
    // fallback in the document and the cleaned file name.
    recorder->start("unknown-option", "My/Engine", AudioSource::microphone(7), "USB Mic",
                    LiveAudioInactivityAutoStopConfiguration::forMinutes(10), 0, true);
    auto document = readJSON(*recorder->runDir() / "settings.json");
    // The size is checked before the two sections are removed, so a new top-level key is noticed
    // at once.
    ASSERT_EQ(document.size(), 43u);
    EXPECT_EQ(document["app"].size(), 13u);
    EXPECT_GE(document["host"].size(), 7u);
    // These sections depend on the build and the machine, so they are checked by size and left out
    // of the comparison. The host may have more than 7 keys, the app section must have 13.
    document.erase("app");
    document.erase("host");
    const auto golden = Json::parse(TemporaryFolder::readAll(fs::path(LUMENVALE_FIXTURES_DIR) /
                                                             "diagnostics-settings-golden.json"));
    ASSERT_TRUE(golden);
    EXPECT_EQ(document, *golden) << document.dump(2);
    EXPECT_TRUE(fs::exists(*recorder->runDir() / "events/My-Engine.ndjson"));
    // The live caption log's first line is the display settings.
    recorder->stopWithoutExport();
}

TEST_F(SessionDiagnosticsRecorderTests, TheLateRefreshRewritesOnlyTheRunTheLastStopFinished) {
    setLevel(DiagnosticsLevel::standard);
    startRun(true);
    const fs::path first = *recorder->runDir();
    finishRun();
    // Moves the clock past the finish, so the update time in the manifest can be told from the
    // finish time.
    clock.advance(5);
    recorder->refreshFinishedRunTranscripts(LiveSessionTranscriptSnapshot::of("Hello there.", "Hello there.\n你好。"));
    auto manifest = readJSON(first / "manifest.json");
    // "Hello there." has 12 characters. The summary, the update time, the file table and the
    // bilingual file must all follow the refreshed text.
    EXPECT_EQ(manifest["summary"]["transcriptCharacters"], 12);
    EXPECT_EQ(manifest["summary"]["hasBilingualTranscript"], true);
    EXPECT_DOUBLE_EQ(manifest["transcriptUpdatedAfterFinishWall"].get<double>(), clock.wallNow());
    EXPECT_EQ(manifest["files"][3]["exists"], true);
    EXPECT_EQ(TemporaryFolder::readAll(first / "bilingual-transcript.txt"), "Hello there.\n你好。");

    // A manifest without the bilingual entry gets it appended.
    for (auto it = manifest["files"].begin(); it != manifest["files"].end(); ++it) {
        if ((*it)["name"] == "bilingualTranscript") {
            // Erasing invalidates the iterator, so the loop has to end right here.
            manifest["files"].erase(it);
            break;
        }
    }
    TemporaryFolder::writeAll(first / "manifest.json", manifest.dump());
    // Given the folder directly, this works without asking which run was finished last.
    recorder->refreshManifestTranscriptSummary(first, LiveSessionTranscriptSnapshot::of("a", "b"));
    EXPECT_EQ(readJSON(first / "manifest.json")["files"].back()["name"], "bilingualTranscript");

    // The next session runs at level "off": no run of its own, so nothing names the earlier one.
    recorder->stopWithoutExport();
    // Stopping without an export clears the last finished run, so the refresh that follows finds
    // nothing to rewrite and the manifest stays identical byte for byte.
    EXPECT_FALSE(recorder->lastFinishedRunDir());
    const auto before = TemporaryFolder::readAll(first / "manifest.json");
    recorder->refreshFinishedRunTranscripts(LiveSessionTranscriptSnapshot::of("changed", ""));
    EXPECT_EQ(TemporaryFolder::readAll(first / "manifest.json"), before);

    // A later core run is what the last stop finished: a full run's refresh does not reach into it.
    setLevel(DiagnosticsLevel::core);
    clock.advance(2);
    startRun(false);
    const fs::path second = *recorder->runDir();
    finishRun();
    // The refresh now has a target, but a core run keeps no transcript, so none may be added to
    // it.
    EXPECT_EQ(recorder->lastFinishedRunDir(), second);
    recorder->refreshFinishedRunTranscripts(LiveSessionTranscriptSnapshot::of("changed", ""));
    EXPECT_FALSE(fs::exists(second / "transcript.txt"));
    EXPECT_EQ(TemporaryFolder::readAll(first / "manifest.json"), before);
}

TEST_F(SessionDiagnosticsRecorderTests, AnUnreadableManifestIsLeftAsItIsAndReported) {
    TemporaryFolder::writeAll(base / "run/manifest.json", "{ not json");
    // Overwriting a manifest that cannot be parsed would destroy what is left of it. The text
    // stays, and one event names the folder.
    recorder->refreshManifestTranscriptSummary(base / "run", LiveSessionTranscriptSnapshot::of("a", ""));
    EXPECT_EQ(TemporaryFolder::readAll(base / "run/manifest.json"), "{ not json");
    const auto reported = eventsNamed("diagnostics.manifest.unreadable");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].fields["runID"], "run");
}

TEST_F(SessionDiagnosticsRecorderTests, DiscardDeletesOnlyItsOwnRunFolder) {
    startRun(true);
    fs::path run = *recorder->runDir();
    recorder->discardCurrentRun();
    EXPECT_FALSE(fs::exists(run));
    // Deleting a run posts its path too, so observers can drop it from their lists.
    EXPECT_EQ(posted.back(), run);
    const auto count = posted.size();
    // There is no current run any more, so this deletes nothing and posts nothing.
    recorder->discardCurrentRun();
    EXPECT_EQ(posted.size(), count);

    // A run folder swapped for a link to somewhere else: the link's target survives.
    startRun(false);
    run = *recorder->runDir();
    // Keeps the real folder under another name and puts a link in its old place. Following the
    // link while deleting would empty the renamed folder, so its settings file must survive.
    fs::rename(run, base / "elsewhere");
    fs::create_directory_symlink(base / "elsewhere", run);
    recorder->discardCurrentRun();
    EXPECT_TRUE(fs::exists(base / "elsewhere/settings.json"));
}

TEST_F(SessionDiagnosticsRecorderTests, ALinkedDiagnosticsFolderGetsNoRunAndSaysSoOnce) {
    TemporaryFolder outside;
    // The link exists before the start, so the recorder meets it when it looks for a place to put
    // the run.
    fs::create_directory_symlink(outside.path(), base / "Diagnostics");
    setLevel(DiagnosticsLevel::verbose);
    startRun(true);
    EXPECT_FALSE(recorder->runDir().has_value());
    // The calls from here to the close have no run to work on. They must neither fail nor write
    // through the link.
    recorder->recordLifecycle("listen.stop.requested", RunPhase::instant, std::nullopt, {{"trigger", "hotkey"}});
    finishRun({{"partials", 3}}, std::nullopt, std::nullopt, LiveSessionTranscriptSnapshot::of("A secret.", ""));
    recorder->refreshFinishedRunTranscripts(LiveSessionTranscriptSnapshot::of("A secret, refined.", ""));
    recorder->closeLifecycle();

    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_EQ(sampler.starts, 0);
    int refusals = 0;
    for (const auto& entry : log.backend().entries()) {
        if (entry.message.find("not a real folder") != std::string::npos) ++refusals;
    }
    // One entry for the whole sequence, although several of the calls above would have had
    // something to write.
    EXPECT_EQ(refusals, 1);
}

TEST_F(SessionDiagnosticsRecorderTests, StopRequestFieldsAndThePipelineProbe) {
    // Sent before there is a run. It must not be carried into the next one, whose manifest has an
    // empty stop object.
    recorder->recordLifecycle("listen.stop.requested", RunPhase::instant, std::nullopt, {{"trigger", "hotkey"}});
    setLevel(DiagnosticsLevel::standard);
    startRun(true);
    recorder->updatePipelineMetrics({{"frames", 4}});
    ASSERT_TRUE(sampler.provider);
    // The sampler holds a callback, not a copy, and so reads the metrics that were set after it
    // was started.
    EXPECT_EQ(sampler.provider(), (PerfPipelineSnapshotProbe::Metrics{{"frames", 4}}));
    EXPECT_DOUBLE_EQ(sampler.interval, settings->perfSampleIntervalSeconds.get());
    const fs::path run = *recorder->runDir();
    finishRun();
    EXPECT_EQ(readJSON(run / "manifest.json")["stop"], nlohmann::json::object());
    recorder->closeLifecycle();
    const auto lines = lifecycleLines(run);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()["fields"]["optionTitle"], "English (American)");
    // Lifecycle fields are text, so the flag reads "true" in quotes.
    EXPECT_EQ(lines.front()["fields"]["capturesFullDiagnostics"], "true");
    EXPECT_EQ(lines.back()["name"], "session.lifecycle.close");
    const auto live = TemporaryFolder::readLines(run / "events/live_caption.ndjson");
    // The display settings written at the start are the single line, as no caption was logged.
    ASSERT_EQ(live.size(), 1u);
    const auto display = nlohmann::json::parse(live[0]);
    EXPECT_EQ(display["event"], "diagnostics.start");
    EXPECT_EQ(display.size(), 17u);
}

// A file size limit stands in for a full disk: each file's first failure is reported once and the finish steps
// say what they could not write.
TEST_F(SessionDiagnosticsRecorderTests, AFullDiskIsReportedOncePerFileAndInTheFinishSteps) {
    setLevel(DiagnosticsLevel::standard);
    startRun(true);
    const fs::path run = *recorder->runDir();

    struct sigaction ignore {
    }, previousAction{};
    // By default this signal ends the process when a write passes the limit. When it is ignored,
    // the write fails with an error that the recorder can report.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previousAction), 0);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // Lowers the soft limit to 300 bytes and leaves the hard one alone, so the test can raise it
    // again afterwards. It applies to the whole process and to each file separately.
    limited.rlim_cur = 300;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Twenty entries are more than 300 bytes, so the lifecycle log fails early and several later
    // appends fail as well; they must not be reported again.
    for (int n = 0; n < 20; ++n) recorder->recordLifecycle("tick", RunPhase::instant, std::nullopt, {{"n", n}});
    finishRun();
    recorder->closeLifecycle();
    // The limit is lifted before the signal's old action returns, so no write can meet both. The
    // files are examined after that.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_EQ(sigaction(SIGXFSZ, &previousAction, nullptr), 0);

    std::map<std::string, int> failedFiles;
    // Counts reports per file; the log that failed repeatedly and the files written once must each
    // end at 1.
    for (const auto& event : eventsNamed("diagnostics.write.failed")) ++failedFiles[event.fields["file"]];
    EXPECT_EQ(failedFiles["events/lifecycle.ndjson"], 1);
    EXPECT_EQ(failedFiles["timeline.json"], 1);
    EXPECT_EQ(failedFiles["manifest.json"], 1);
    for (const auto& [file, count] : failedFiles) EXPECT_EQ(count, 1) << file;
    const auto manifestStep = eventsNamed("diagnostics.finish.manifestWritten");
    ASSERT_EQ(manifestStep.size(), 1u);
    // The finish still runs to its last step and reports the failure there, with a non-empty error
    // text.
    EXPECT_EQ(manifestStep[0].fields["ok"], false);
    EXPECT_NE(manifestStep[0].fields["error"], "");
    // A manifest that did not fit must not be left behind in part, as a reader would take it for a
    // finished one.
    EXPECT_FALSE(fs::exists(run / "manifest.json"));
    // Whole lines only, up to the limit.
    for (const auto& line : TemporaryFolder::readLines(run / "events/lifecycle.ndjson")) {
        // Appending has to stop at a line boundary: a line cut off at byte 300 would not parse.
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    }
}

}  // namespace
}  // namespace lumenvale
