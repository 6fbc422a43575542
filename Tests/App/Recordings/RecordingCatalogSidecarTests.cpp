/*
 * Exercises the text files the catalog keeps beside each recording: the source transcript, the
 * bilingual transcript and the word timeline as JSON. Plain saves act without consulting the index
 * and return a bool. Refined saves first depend on whether the index lists the recording, then
 * write several files and announce one transcript update. The tests run each save to completion
 * through the fixture, then compare the result with the files on disk, the logged events and the
 * announced updates.
 */
#include <gtest/gtest.h>

#include <functional>

#include "App/Recordings/RecordingCatalog.hpp"
#include "Tests/App/Support/CatalogTest.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// The paths and log texts below spell this identifier out, so a change here must be made in those
// literals too.
const Uuid recordingID = *Uuid::parse("8F0C2A4E-1B3D-4C5E-9F70-A1B2C3D4E5F6");

// Holds both a word and a sentence, so saving it writes a file; a timeline with neither removes
// the file instead.
HistoryWordTimeline timeline() {
    HistoryWordTimeline value;
    value.recognitionOptionID = "apple-analyzer-en";
    value.timingKind = "audioWord";
    value.words = {{"hello", 0.5, std::nullopt}};
    value.sentences = {{"hello", 0.5, 0.9, std::nullopt, "audioWord"}};
    return value;
}

// Upserting this makes `recordingID` known to the index, which the refined saves need. The audio
// file it names is never created here.
RecordingMetadata recording() {
    RecordingMetadata record;
    record.id = recordingID;
    record.startedAt = 100;
    record.filePath = "/tmp/a.wav";
    return record;
}

class RecordingCatalogSidecarTests : public CatalogTest {
protected:
    fs::path source() const { return env.base() / "Transcripts" / "8F0C2A4E-1B3D-4C5E-9F70-A1B2C3D4E5F6.txt"; }
    fs::path bilingual() const {
        return env.base() / "Transcripts" / "8F0C2A4E-1B3D-4C5E-9F70-A1B2C3D4E5F6.bilingual.txt";
    }
    fs::path words() const { return env.base() / "Transcripts" / "8F0C2A4E-1B3D-4C5E-9F70-A1B2C3D4E5F6.words.json"; }
};

TEST_F(RecordingCatalogSidecarTests, PlainSavesWriteTrimRemoveAndCreateTheFolder) {
    EXPECT_EQ(catalog.paths().bilingualTranscriptURL(recordingID), bilingual());
    // An empty source transcript is stored as an empty file, and other source text is kept byte
    // for byte. The bilingual text differs on both counts.
    EXPECT_TRUE(run(catalog.saveTranscript("", recordingID)));
    EXPECT_EQ(env.read(source()), "");
    EXPECT_TRUE(run(catalog.saveTranscript(" Hello world.\n", recordingID)));
    EXPECT_EQ(env.read(source()), " Hello world.\n");

    // Only the ends are trimmed: the outer line breaks and the space before "Hello." go, while the
    // line break between the two languages stays.
    EXPECT_TRUE(run(catalog.saveBilingualTranscript("\n Hello.\n你好。\n\n", recordingID)));
    EXPECT_EQ(env.read(bilingual()), "Hello.\n你好。");
    // Text that trims to nothing removes the file already there.
    EXPECT_TRUE(run(catalog.saveBilingualTranscript(" \n\t\n", recordingID)));
    EXPECT_FALSE(fs::exists(bilingual()));
    EXPECT_TRUE(run(catalog.saveBilingualTranscript("  ", recordingID)));  // nothing to remove

    EXPECT_TRUE(run(catalog.saveWordTimeline(timeline(), recordingID)));
    EXPECT_EQ(HistoryWordTimeline::fromJSON(nlohmann::json::parse(env.read(words()))), timeline());
    // The option and timing kind are still set, so it is the lack of words and sentences that
    // makes a timeline count as empty.
    auto empty = timeline();
    empty.words.clear();
    empty.sentences.clear();
    EXPECT_TRUE(run(catalog.saveWordTimeline(empty, recordingID)));
    EXPECT_FALSE(fs::exists(words()));
    // The file is already gone, and a removal with nothing to remove still succeeds.
    EXPECT_TRUE(run(catalog.saveWordTimeline(std::nullopt, recordingID)));

    // Plain saves neither check the index nor announce anything.
    EXPECT_TRUE(env.transcriptUpdates().empty());
    EXPECT_EQ(env.catalogChanges(), 0);
}

TEST_F(RecordingCatalogSidecarTests, SidecarsAreReadOnlyAsRegularFilesOfARealTranscriptsFolder) {
    TemporaryFolder outside;
    env.write(outside / "secret.txt", "outside text");
    // Reading a regular file first shows that the path itself works, so the refusals below come
    // from the links.
    env.write(source(), "own text");
    EXPECT_EQ(RecordingCatalog::readSidecar(source()), "own text");

    fs::remove(source());
    fs::create_symlink(outside / "secret.txt", source());
    EXPECT_EQ(RecordingCatalog::readSidecar(source()), std::nullopt);

    // Here the file behind the path is a regular one and only its folder is a link, so checking
    // the file alone would not be enough.
    fs::remove_all(env.base() / "Transcripts");
    env.write(outside / "Transcripts" / source().filename().string(), "outside text");
    fs::create_directory_symlink(outside / "Transcripts", env.base() / "Transcripts");
    EXPECT_EQ(RecordingCatalog::readSidecar(source()), std::nullopt);
}

TEST_F(RecordingCatalogSidecarTests, APlainSaveThatFailsIsReported) {
    LumenvaleLog::setLevel(DiagnosticsLevel::core);  // an important event is written from the lowest level on
    env.write(env.base() / "Transcripts", "a file where the folder should be");
    EXPECT_FALSE(run(catalog.saveTranscript("text", recordingID)));
    const auto failures = env.events().named("recording.transcript.source.saveFailed");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0]["recordingID"], "8F0C2A4E-1B3D-4C5E-9F70-A1B2C3D4E5F6");
    EXPECT_EQ(failures[0]["kind"], "source");
    // A plain save reports the file it could not write; a refined save reports the Transcripts
    // folder.
    EXPECT_EQ(failures[0]["path"], source().string());
    EXPECT_TRUE(env.logged("Lumenvale failed to save source transcript sidecar for 8F0C2A4E"));
}

TEST_F(RecordingCatalogSidecarTests, NoWriterGoesThroughATranscriptsFolderLinkedElsewhere) {
    // Without this entry the refined saves would end as skippedDeleted, which is also not `saved`,
    // and the test would pass without ever reaching the link.
    run(catalog.upsert(recording()));
    TemporaryFolder outside;
    // The two existing files reveal an overwrite or a removal through the link. The source file is
    // left out, so its mere appearance would reveal a write.
    env.write(outside / bilingual().filename(), "kept outside");
    env.write(outside / words().filename(), "kept outside");
    fs::create_directory_symlink(outside.path(), env.base() / "Transcripts");
    const struct {
        const char* what;
        std::function<bool()> save;
    } writers[] = {
        {"source", [&] { return run(catalog.saveTranscript("secret", recordingID)); }},
        {"bilingual", [&] { return run(catalog.saveBilingualTranscript("secret\n秘密", recordingID)); }},
        {"bilingual removal", [&] { return run(catalog.saveBilingualTranscript(" ", recordingID)); }},
        {"word timeline", [&] { return run(catalog.saveWordTimeline(timeline(), recordingID)); }},
        {"word timeline removal", [&] { return run(catalog.saveWordTimeline(std::nullopt, recordingID)); }},
        {"refined",
         [&] {
             return run(catalog.saveRefinedTranscript("secret", "secret\n秘密", timeline(), recordingID)) ==
                    RecordingTranscriptSaveOutcome::saved;
         }},
        {"refined source",
         [&] {
             return run(catalog.saveRefinedSourceTranscript("secret", timeline(), recordingID)) ==
                    RecordingTranscriptSaveOutcome::saved;
         }},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.what);
        EXPECT_FALSE(writer.save());
        EXPECT_FALSE(fs::exists(outside / source().filename()));
        EXPECT_EQ(env.read(outside / bilingual().filename()), "kept outside");
        EXPECT_EQ(env.read(outside / words().filename()), "kept outside");
    }
    // The link must also survive: a save may not replace it with a real folder to get its way.
    EXPECT_TRUE(fs::is_symlink(env.base() / "Transcripts"));
    EXPECT_TRUE(env.transcriptUpdates().empty());
}

TEST_F(RecordingCatalogSidecarTests, RefinedSaveOfAKnownRecordingWritesAllAndAnnouncesOnce) {
    run(catalog.upsert(recording()));
    EXPECT_EQ(run(catalog.saveRefinedTranscript("Hello.", " Hello.\n你好。 ", timeline(), recordingID)),
              RecordingTranscriptSaveOutcome::saved);
    EXPECT_EQ(env.read(source()), "Hello.");
    EXPECT_EQ(env.read(bilingual()), "Hello.\n你好。");
    EXPECT_TRUE(fs::exists(words()));
    EXPECT_EQ(env.transcriptUpdates(), std::vector{recordingID});

    // Passing no timeline removes the stored one, so the earlier timings do not remain beside the
    // new text.
    EXPECT_EQ(run(catalog.saveRefinedSourceTranscript("Again.", std::nullopt, recordingID)),
              RecordingTranscriptSaveOutcome::saved);
    EXPECT_EQ(env.read(source()), "Again.");
    EXPECT_FALSE(fs::exists(words()));
    EXPECT_TRUE(fs::exists(bilingual()));  // the source-only save leaves the bilingual text alone
    EXPECT_EQ(env.transcriptUpdates().size(), 2u);
}

TEST_F(RecordingCatalogSidecarTests, RefinedSaveOfADeletedRecordingRemovesItsSidecars) {
    // The index must exist and be readable but list only another recording; that is what makes
    // `recordingID` count as deleted.
    run(catalog.upsert([] {
        auto other = recording();
        other.id = Uuid::random();
        return other;
    }()));
    // Plain saves do not check the index, so they can create files for a recording it does not
    // list.
    run(catalog.saveTranscript("live", recordingID));
    run(catalog.saveBilingualTranscript("live", recordingID));
    run(catalog.saveWordTimeline(timeline(), recordingID));

    EXPECT_EQ(run(catalog.saveRefinedTranscript("refined", "refined", timeline(), recordingID)),
              RecordingTranscriptSaveOutcome::skippedDeleted);
    EXPECT_FALSE(fs::exists(source()));
    EXPECT_FALSE(fs::exists(bilingual()));
    EXPECT_FALSE(fs::exists(words()));
    EXPECT_TRUE(env.transcriptUpdates().empty());
    EXPECT_TRUE(env.logged("Lumenvale refinement skipped: recording 8F0C2A4E-1B3D-4C5E-9F70-A1B2C3D4E5F6 was deleted"));

    // A missing index means the recording is gone too.
    fs::remove(env.base() / "recordings.json");
    EXPECT_EQ(run(catalog.saveRefinedSourceTranscript("refined", std::nullopt, recordingID)),
              RecordingTranscriptSaveOutcome::skippedDeleted);
    EXPECT_TRUE(env.logged("Lumenvale source refinement skipped: recording 8F0C2A4E"));
}

TEST_F(RecordingCatalogSidecarTests, RefinedSaveWithAnUnreadableIndexFailsAndKeepsTheSidecars) {
    run(catalog.saveTranscript("live", recordingID));
    // The second index is valid JSON and even names this recording, but its entry lacks the other
    // fields and cannot be decoded.
    for (const std::string index : {"not json", "[{\"id\": \"8F0C2A4E-1B3D-4C5E-9F70-A1B2C3D4E5F6\"}]"}) {
        env.write(env.base() / "recordings.json", index);
        // The outcome must be `failed` and not skippedDeleted: treating a damaged index as a
        // deletion would remove the transcript of a recording that may still exist.
        EXPECT_EQ(run(catalog.saveRefinedTranscript("refined", "", std::nullopt, recordingID)),
                  RecordingTranscriptSaveOutcome::failed)
            << index;
        EXPECT_EQ(env.read(source()), "live");
    }
    const auto failures = env.events().named("recording.transcript.refined.saveFailed");
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0]["path"], (env.base() / "Transcripts").string());
    EXPECT_TRUE(env.transcriptUpdates().empty());
}

TEST_F(RecordingCatalogSidecarTests, RefinedSaveStopsAtTheFirstFailedWrite) {
    run(catalog.upsert(recording()));
    // With a timeline on disk, the save below would remove it if it got that far, since it passes
    // none.
    run(catalog.saveWordTimeline(timeline(), recordingID));
    const auto before = env.read(words());
    fs::create_directories(source());  // the source write cannot replace a folder
    EXPECT_EQ(run(catalog.saveRefinedSourceTranscript("refined", std::nullopt, recordingID)),
              RecordingTranscriptSaveOutcome::failed);
    // Unchanged bytes show the order: the source is written first, and its failure ends the save
    // before the timeline is touched.
    EXPECT_EQ(env.read(words()), before);
    const auto failures = env.events().named("recording.transcript.refinedSource.saveFailed");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0]["kind"], "refinedSource");
    EXPECT_EQ(failures[0]["path"], (env.base() / "Transcripts").string());
    EXPECT_TRUE(env.transcriptUpdates().empty());
}

}  // namespace
}  // namespace lumenvale
