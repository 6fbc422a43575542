// A new user's first session on system audio: the application as shipped, captioning a spoken clip played into the
// default output with its Spanish translation, then stopping and finding the recording in the history's catalog.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <atomic>
#include <cctype>
#include <set>
#include <sstream>

#include "App/Preferences/AppSettings.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingIndexFile.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Subtitle/Views/ListeningPill.hpp"
#include "App/Subtitle/Views/LiveCaptionList.hpp"
#include "App/Subtitle/Views/SubtitleCaptionContent.hpp"
#include "App/Subtitle/Views/SubtitleStoppingPill.hpp"
#include "App/Subtitle/Views/SubtitleToolbar.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Tests/App/EndToEnd/Support/EndToEndApp.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale::testing {
namespace {

// Three sentences read one after the other. Recognised text comes without punctuation, so a translation unit
// closes on its length (CommittedTranslationUnitPlanner): one sentence alone would be translated only at the stop.
constexpr const char* clipFolder = "/usr/share/pocketsphinx/test/data/librivox/";
// Played in this order. The transcription below covers all three, so the names and the text must
// change together.
constexpr const char* clipNames[] = {"sense_and_sensibility_01_austen_64kb-0870",
                                     "sense_and_sensibility_01_austen_64kb-0880",
                                     "sense_and_sensibility_01_austen_64kb-0890"};
constexpr const char* clipTranscription =
    "and mister john dashwood had then leisure to consider how much there might be prudently in his power to do for "
    "them he was not an ill disposed young man unless to be rather cold hearted and rather selfish is to be ill "
    "disposed";

// Goes through unsigned char because std::tolower is undefined for negative values, which UTF-8
// bytes can be in a plain char. It works byte by byte, so it does not fold multi-byte letters.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::set<std::string> wordsOf(const std::string& text) {
    std::set<std::string> words;
    std::string word;
    // The added space ends the last word, which would otherwise never be inserted.
    for (const char c : lowered(text) + " ") {
        // Bytes with the high bit set count as letters, which keeps accented words whole: "El
        // año." gives "el" and "año".
        if (std::isalpha(static_cast<unsigned char>(c)) || (c & 0x80) != 0) {
            word += c;
        } else if (!word.empty()) {
            words.insert(word);
            word.clear();
        }
    }
    return words;
}

// The words of the clip's transcription longer than three letters that the caption lines show.
std::set<std::string> transcriptionWordsShown(const std::vector<std::string>& lines) {
    std::set<std::string> shown;
    for (const auto& line : lines) {
        for (const auto& word : wordsOf(line)) {
            // Short words such as "had" or "not" would match too easily. The result is a set, so
            // "rather", spoken twice, counts once.
            if (word.size() > 3 && wordsOf(clipTranscription).count(word) != 0) shown.insert(word);
        }
    }
    return shown;
}

// A translation the session made (not its English source), shown as a caption line of its own.
std::optional<std::string> shownTranslation(const LiveTranscriptStore& store, const std::vector<std::string>& lines) {
    for (const auto& segment : store.visibleSourceSegments()) {
        const std::string translated = segment.translatedText.value_or("");
        if (translated.empty() || lowered(translated) == lowered(segment.sourceText)) continue;
        for (const auto& line : lines) {
            // The line may hold more than the translation, but not be the source itself. If the
            // source were "sin" and its translation "si", the line "sin" would contain the
            // translation and still not count.
            if (line.find(translated) != std::string::npos && lowered(line) != lowered(segment.sourceText)) {
                return translated;
            }
        }
    }
    return std::nullopt;
}

std::string joined(const std::vector<std::string>& lines) {
    std::ostringstream out;
    for (const auto& line : lines) out << "[" << line << "] ";
    return out.str();
}

// The suite shares one application. A failed start leaves the pointer null, and the assertion in
// SetUp then reports the reason and keeps the test body from running.
class SystemAudioRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The sound server option keeps its default of true, which this test needs for its
        // playback.
        app = EndToEndApp::start({.defaults = {{"translationBackend", "苹果"}, {"translationTargetLanguage", "es"}}});
    }
    void SetUp() override { ASSERT_NE(app, nullptr) << EndToEndApp::startFailure(); }

    static inline EndToEndApp* app = nullptr;
};

TEST_F(SystemAudioRoad, CaptionsAClipWithItsSpanishTranslationThenSavesTheRecording) {
    LiveTranscriptStore& store = app->store();
    // Declared before the subscription whose callback refers to it, so it is destroyed after it.
    // Observing starts before the session does, so no update of this recording can be missed.
    std::atomic<int> transcriptUpdates = 0;
    Subscription observer = NotificationCenter::shared().addObserver(
        "recordingTranscriptDidUpdate", [&transcriptUpdates](const std::any&) { ++transcriptUpdates; });

    auto* toolbar = app->widget<SubtitleToolbar>();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->pill()->labelText().toStdString(), "点击开始");
    ASSERT_TRUE(app->pressListeningPill());
    // Playback must wait for this phase: playIntoSink() plays each clip once, and speech from
    // before the capture would be lost.
    ASSERT_TRUE(EndToEndApp::waitUntil([&] { return store.sessionPhase.get() == LiveSessionPhase::listening; }, 60))
        << "phase " << toString(store.sessionPhase.get()) << ", status " << store.statusMessage.get();

    // The lyrics layout: the source column and the translation column.
    AppSettings::shared().subtitleLayoutMode.set(SubtitleLayoutMode::lyrics);
    for (const char* clip : clipNames) ASSERT_TRUE(app->playIntoSink(std::string(clipFolder) + clip + ".wav"));
    auto* content = app->widget<SubtitleCaptionContent>();
    ASSERT_NE(content, nullptr);
    // These lambdas read the widgets afresh on each call, as the polling below needs. The same
    // content widget is used again after the layout changes.
    const auto sourceColumn = [&] { return EndToEndApp::captionLines(content->sourceList()); };
    const auto translationColumn = [&] { return EndToEndApp::captionLines(content->translationList()); };
    // Three matching words are enough, since recognition need not reproduce the clip word for
    // word. The translation must be visible in its own column, not merely present in the store.
    const bool captioned = EndToEndApp::waitUntil(
        [&] {
            return transcriptionWordsShown(sourceColumn()).size() >= 3 &&
                   shownTranslation(store, translationColumn()).has_value();
        },
        120);
    ASSERT_TRUE(captioned) << "source column: " << joined(sourceColumn())
                           << "translation column: " << joined(translationColumn());
    // No events are processed between the end of the wait and this line, so the widgets still show
    // what the condition saw. The text is kept to be found again in the comparison layout and in
    // the saved file.
    const std::string translation = *shownTranslation(store, translationColumn());
    EXPECT_TRUE(EndToEndApp::screenshot(app->subtitleWindow(), "EndToEnd-SystemAudio-Lyrics").has_value());
    // apertium's Spanish: words of its own, not the English ones.
    std::set<std::string> spanishOnly;
    const auto englishWords = wordsOf(clipTranscription);
    for (const auto& word : wordsOf(translation)) {
        if (englishWords.count(word) == 0) spanishOnly.insert(word);
    }
    // Names that pass through translation unchanged, such as "john", are in the English set and do
    // not count.
    EXPECT_GE(spanishOnly.size(), 3u) << translation;

    // The bilingual comparison: one list, each row its source over its translation.
    AppSettings::shared().subtitleLayoutMode.set(SubtitleLayoutMode::bilingualCompare);
    const auto compared = [&] { return EndToEndApp::captionLines(content->compareList()); };
    ASSERT_TRUE(EndToEndApp::waitUntil(
        [&] {
            const auto lines = compared();
            // An empty source column shows that the lyrics layout is gone, because captionLines()
            // returns nothing for a hidden list. The translation must be the very one seen before,
            // so a different one keeps the wait going.
            return sourceColumn().empty() && transcriptionWordsShown(lines).size() >= 3 &&
                   shownTranslation(store, lines) == translation;
        },
        30))
        << "compared rows: " << joined(compared());
    EXPECT_TRUE(EndToEndApp::screenshot(app->subtitleWindow(), "EndToEnd-SystemAudio-Bilingual").has_value());

    // Stopping: the capsule says so while the session is finished and saved, then the session is idle again.
    bool stoppingShown = false;
    ASSERT_TRUE(app->pressListeningPill());
    ASSERT_TRUE(EndToEndApp::waitUntil(
        [&] {
            for (auto* pill : EndToEndApp::widgets<SubtitleStoppingPill>(app->subtitleWindow())) {
                if (pill->isVisible() && pill->text() == QStringLiteral("收尾保存中")) stoppingShown = true;
            }
            return stoppingShown;
        },
        30));
    ASSERT_TRUE(EndToEndApp::waitUntil([&] { return store.sessionPhase.get() == LiveSessionPhase::idle; }, 60));
    EXPECT_TRUE(EndToEndApp::waitUntil([&] { return toolbar->pill()->labelText() == QStringLiteral("点击开始"); }, 10))
        << toolbar->pill()->labelText().toStdString();
    // The files below are read only after the session is idle and an update has been announced;
    // reading sooner could find them unwritten.
    ASSERT_TRUE(EndToEndApp::waitUntil([&] { return transcriptUpdates.load() > 0; }, 60));

    const RecordingCatalog& catalog = RecordingCatalog::shared();
    const auto index = RecordingIndexFile::read(catalog.paths().indexURL());
    // The home folder is new and this is its only session, so exactly one entry is expected.
    ASSERT_EQ(index.entries.size(), 1u);
    const RecordingMetadata& recording = index.entries.front();
    ASSERT_TRUE(recording.endedAt.has_value());
    EXPECT_GT(*recording.endedAt, recording.startedAt);
    EXPECT_EQ(std::filesystem::path(recording.filePath).extension(), ".wav");
    EXPECT_TRUE(catalog.paths().isInRecordingsDirectory(recording.filePath));
    // The bound is 44,000 bytes, so a WAV file with a header and no samples fails.
    EXPECT_GT(std::filesystem::file_size(recording.filePath), 44u * 1000);
    const std::string transcript = TemporaryFolder::readAll(catalog.paths().transcriptURL(recording.id));
    EXPECT_GE(transcriptionWordsShown({transcript}).size(), 3u) << transcript;
    const std::string bilingual = TemporaryFolder::readAll(catalog.paths().bilingualTranscriptURL(recording.id));
    EXPECT_NE(bilingual.find(translation), std::string::npos) << bilingual;
    // With exceptions turned off, malformed text yields a discarded value instead of a throw. Both
    // checks below are needed, since empty() is false for a discarded value.
    const auto timeline =
        nlohmann::json::parse(TemporaryFolder::readAll(catalog.paths().wordTimelineURL(recording.id)), nullptr, false);
    EXPECT_FALSE(timeline.is_discarded());
    EXPECT_FALSE(timeline.empty());
}

}  // namespace
}  // namespace lumenvale::testing
