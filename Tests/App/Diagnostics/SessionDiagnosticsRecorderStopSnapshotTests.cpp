/*
 * Checks what a stop snapshot of the live caption window leaves behind, by building one, handing
 * it to the recorder and reading the run folder. In a full run it becomes a JSON document and two
 * text files, and it is noted in the live caption log, the lifecycle log and a runtime event.
 * Without a run, or in a core run, it must leave no trace. The translation log is checked here
 * too, from open writer to closed file.
 */
#include <cmath>
#include <limits>

#include "Core/Caption/Logs/LiveCaptionStopSnapshotLog.hpp"
#include "Tests/App/Diagnostics/RecorderTestSupport.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

class SessionDiagnosticsRecorderStopSnapshotTests : public RecorderFixture {
protected:
    // Builds the texts with the same functions the log code offers, so they agree with the units.
    static LiveCaptionStopSnapshot snapshot(std::vector<LiveCaptionStopSnapshot::Unit> units) {
        LiveCaptionStopSnapshot s;
        s.capturedAt = 1'772'917'500.5;
        s.reason = "listen.stop.afterTranslationDrain";
        s.completedTranslations = true;
        s.sourceTailCount = static_cast<int>(units.size());
        s.sourceText = LiveCaptionStopSnapshotLog::sourceText(units);
        s.translationText = LiveCaptionStopSnapshotLog::translationText(units);
        s.bilingualText = LiveCaptionStopSnapshotLog::bilingualText(units);
        // Moved last: the count and the three texts above read the units first.
        s.units = std::move(units);
        return s;
    }
};

TEST_F(SessionDiagnosticsRecorderStopSnapshotTests, AnEmptyWindowWritesThreeFilesAndThreeRecords) {
    startRun(true);
    const fs::path run = *recorder->runDir();
    // No units still counts as a snapshot: the JSON holds an empty array, not null, and the text
    // files exist with no content.
    recorder->writeLiveCaptionStopSnapshot(snapshot({}));
    // The log files are read after this call, which ends the lifecycle log.
    recorder->closeLifecycle();

    const auto json = readJSON(run / "live-window-stop-snapshot.json");
    EXPECT_EQ(json["units"], nlohmann::json::array());
    EXPECT_EQ(json["kind"], "liveCaptionStopSnapshot");
    EXPECT_EQ(json.size(), 32u);
    EXPECT_TRUE(fs::exists(run / "live-window-stop-source.txt"));
    EXPECT_EQ(TemporaryFolder::readAll(run / "live-window-stop-source.txt"), "");
    EXPECT_EQ(TemporaryFolder::readAll(run / "live-window-stop-bilingual.txt"), "");

    const auto live = TemporaryFolder::readAll(run / "events/live_caption.ndjson");
    EXPECT_NE(live.find(R"("event":"stop.snapshot")"), std::string::npos) << live;
    EXPECT_NE(live.find(R"("bilingualCharacters":0)"), std::string::npos) << live;
    const auto lifecycle = TemporaryFolder::readAll(run / "events/lifecycle.ndjson");
    EXPECT_NE(lifecycle.find(R"("name":"liveCaption.stopSnapshot","phase":"finish")"), std::string::npos);
    // Lifecycle fields are stored as text, hence "true" in quotes and not a JSON boolean.
    EXPECT_NE(lifecycle.find(R"("completedTranslations":"true")"), std::string::npos) << lifecycle;
    const auto written = eventsNamed("diagnostics.liveCaption.stopSnapshot.written");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(written[0].fields["elapsedMS"].is_number_integer());
    EXPECT_EQ(written[0].fields["runID"], run.filename().string());
    EXPECT_FALSE(written[0].important);
}

TEST_F(SessionDiagnosticsRecorderStopSnapshotTests, ANonFiniteNumberLeavesOnlyTheTwoTexts) {
    startRun(true);
    const fs::path run = *recorder->runDir();
    CaptionSegment segment;
    segment.sourceText = "Hello.";
    segment.translatedText = "Hola.";
    // One unit with a translation: the source text is "Hello." and the bilingual text puts the
    // translation on the line below it.
    auto broken = snapshot({LiveCaptionStopSnapshotLog::unit(0, segment)});
    // JSON has no notation for NaN, so the document is not written at all, while both texts and
    // the runtime event still are.
    broken.captionFramePublishes = std::numeric_limits<double>::quiet_NaN();
    recorder->writeLiveCaptionStopSnapshot(broken);

    EXPECT_FALSE(fs::exists(run / "live-window-stop-snapshot.json"));
    EXPECT_EQ(TemporaryFolder::readAll(run / "live-window-stop-source.txt"), "Hello.");
    EXPECT_EQ(TemporaryFolder::readAll(run / "live-window-stop-bilingual.txt"), "Hello.\nHola.");
    EXPECT_EQ(eventsNamed("diagnostics.liveCaption.stopSnapshot.written").size(), 1u);
}

TEST_F(SessionDiagnosticsRecorderStopSnapshotTests, ACoreRunOrNoRunWritesNothing) {
    // Called before any run has started, which must be harmless.
    recorder->writeLiveCaptionStopSnapshot(snapshot({}));
    setLevel(DiagnosticsLevel::core);
    startRun(false);
    const fs::path run = *recorder->runDir();
    // The file list is compared before and after, so a new file of whatever name would be noticed.
    const auto before = filesBelow(run);
    recorder->writeLiveCaptionStopSnapshot(snapshot({}));
    EXPECT_EQ(filesBelow(run), before);
    EXPECT_TRUE(eventsNamed("diagnostics.liveCaption.stopSnapshot.written").empty());
}

TEST_F(SessionDiagnosticsRecorderStopSnapshotTests, AFullRunOpensTheTranslationLogBetweenBoundaryAndCorrection) {
    startRun(true);
    ASSERT_NE(recorder->translationWriter(), nullptr);
    TranslationObservation ghost;
    ghost.scope = TranslationObservation::Scope::ghost;
    ghost.segmentID = Uuid::random();
    recorder->translationWriter()->append(ghost);
    // The path is taken while the run is still current; stopping then closes the writer, and the
    // accessor returns null.
    const fs::path run = *recorder->runDir();
    recorder->stopWithoutExport();
    EXPECT_EQ(recorder->translationWriter(), nullptr);
    // The line appended before the stop must be in the file once the writer is closed.
    EXPECT_EQ(TemporaryFolder::readLines(run / "events/translation.ndjson").size(), 1u);
}

}  // namespace
}  // namespace lumenvale
