#include "App/History/Views/HistoryWordStatsPanel.hpp"

#include <gtest/gtest.h>

#include <QApplication>

#include "App/History/Views/HistoryDetailView.hpp"
#include "App/History/Views/HistoryTranscriptContent.hpp"
#include "App/History/Views/HistoryWindowView.hpp"
#include "App/History/Views/TimestampPlaybackChip.hpp"
#include "Core/Runtime/ManualTimerService.hpp"
#include "Core/Runtime/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioOutput.hpp"
#include "Tests/App/History/HistoryViewCollaborators.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

// The history window whose detail panes carry the transcript and the statistics panel as the application wires
// them, with a statistics builder that finds every "river".
class HistoryWordStatsPanelTests : public ::testing::Test {
protected:
    ~HistoryWordStatsPanelTests() override {
        window.reset();
        model.reset();
        env.main.runUntilIdle();
    }

    void makeWindow() {
        model = std::make_unique<HistoryView>(with.environment(env));
        window = std::make_unique<HistoryWindowView>(HistoryWindowView::Environment{
            .view = *model,
            .makeDetail = [this](const HistoryItem& row, HistoryView& view, QWidget* parent) -> QWidget* {
                return new HistoryDetailView(
                    {
                        .detail = {.mainExecutor = env.main,
                                   .timers = playTimers,
                                   .clock = playClock,
                                   .outputs = FakeAudioOutput::factory(playTimers, output),
                                   .worker = worker,
                                   .catalog = env.catalog,
                                   .notifications = NotificationCenter::shared(),
                                   .events = with.events,
                                   .buildWordStats = riverStats,
                                   .wordStatsCache = &cache},
                        .view = view,
                        .makeTranscriptContent =
                            [this](HistoryDetail& detail, QWidget* area) -> QWidget* {
                            return HistoryTranscriptContent::forDetail(
                                detail,
                                {.model = {.mainExecutor = env.main,
                                           .clock = playClock,
                                           .events = with.events,
                                           .audio = detail.audio()},
                                 .timers = playTimers},
                                area);
                        },
                        .makeWordStatsPanel =
                            [&view](HistoryDetail& detail, QWidget* area) -> QWidget* {
                            return HistoryWordStatsPanel::forDetail(
                                detail, [&view] { view.setWordStatsInspectorPresented(false); }, area);
                        },
                    },
                    row, parent);
            },
        });
        window->setWindowTitle(QStringLiteral("历史记录"));
        window->resize(1100, 640);
        window->show();
        settle();
        with.timers.advance(0.2);
        settle();
    }

    void settle() {
        do {
            ASSERT_TRUE(testing::processEventsUntil([&] {
                return env.main.runUntilIdle() + worker.runUntilIdle() == 0 && !model->isBusy();
            }));
            QApplication::processEvents();
        } while (env.main.runUntilIdle() + worker.runUntilIdle() > 0);
    }

    void record(int n) {
        ASSERT_FALSE(env.catalog.prepareDirectoriesBlocking());
        RecordingMetadata entry;
        entry.id = HistoryTestEnvironment::uuid(n);
        entry.startedAt = 1741352645 + n;
        entry.endedAt = entry.startedAt + 30;
        entry.duration = 30;
        entry.filePath = (env.catalog.recordingsDirectory() / (entry.id.uuidString() + ".wav")).string();
        testing::writeWav(entry.filePath, testing::sineAtLevel(-20, 30, 16000), 16000);
        ASSERT_TRUE(env.run(env.catalog.upsert(entry)));
        HistoryTestEnvironment::write(env.catalog.transcriptURL(entry.id), source);
        HistoryTestEnvironment::write(env.catalog.bilingualTranscriptURL(entry.id), bilingual);
        HistoryWordTimeline timeline;
        timeline.timingKind = "audioWord";
        for (int i = 0; i < 4; ++i) timeline.sentences.push_back({"", 1.0 + 6 * i, 5.0 + 6 * i, std::nullopt, ""});
        HistoryTestEnvironment::write(env.catalog.wordTimelineURL(entry.id), timeline.toJSON().dump());
    }

    HistoryDetailView& pane() { return *dynamic_cast<HistoryDetailView*>(window->detailPane()); }

    const std::string source =
        "We walked along the river this morning.\nThe water was cold and clear.\n"
        "Later the River flooded the old road.\nEvery river finds the sea.\n";
    const std::string bilingual =
        "We walked along the river this morning.\n今天早上我们沿着河边散步。\n\n"
        "The water was cold and clear.\n水又冷又清。\n\n"
        "Later the River flooded the old road.\n后来河水淹没了旧路。\n\n"
        "Every river finds the sea.\n每条河都流向大海。";
    HistoryWordStatsInspectorModel::Builder riverStats = [](std::string_view, std::optional<int> sentences,
                                                            std::optional<double> duration) {
        HistoryWordStats stats;
        stats.languageCode = "en";
        stats.tokenCount = 27;
        stats.sentenceCount = sentences.value_or(0);
        stats.durationSeconds = duration;
        HistoryWordStats::VocabularyEntry river;
        river.lemma = "river";
        river.count = 3;
        river.occurrences = {{0, 4, "river"}, {2, 2, "river"}, {3, 1, "river"}};
        stats.vocabularyEntries.push_back(river);
        return stats;
    };

    ScopedEnvironment zone{"TZ", "Asia/Shanghai"};
    QApplication& application = testing::qtTestApplication();
    HistoryTestEnvironment env;
    HistoryViewCollaborators with;
    ManualExecutor worker;
    VirtualClock playClock;
    ManualTimerService playTimers{playClock};
    std::shared_ptr<FakeAudioOutput::Record> output = std::make_shared<FakeAudioOutput::Record>();
    HistoryWordStatsMemoryCache cache;
    std::unique_ptr<HistoryView> model;
    std::unique_ptr<HistoryWindowView> window;
};

TEST_F(HistoryWordStatsPanelTests, ThePanelsNavigationMovesTheTranscriptFromOccurrenceToOccurrence) {
    record(1);
    makeWindow();
    model->setWordStatsInspectorPresented(true);
    with.timers.advance(0.3);
    settle();
    HistoryDetailView& detail = pane();
    auto* panel = detail.inspectorColumn().findChild<HistoryWordStatsPanel*>();
    auto* transcript = detail.transcriptArea().findChild<HistoryTranscriptContent*>();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(transcript, nullptr);
    const auto& arguments = panel->currentArguments();
    ASSERT_TRUE(arguments.stats);
    EXPECT_FALSE(arguments.isLoading);
    EXPECT_TRUE(arguments.hasSourceText);
    EXPECT_EQ(arguments.stats->sentenceCount, 4);  // the timeline's count reached the build
    EXPECT_EQ(transcript->rowCount(), 4);          // bilingual blocks, each with its chip
    ASSERT_NE(transcript->builtRow(0)->chip(), nullptr);
    EXPECT_TRUE(transcript->builtRow(0)->chip()->isEnabled());

    const auto river = arguments.stats->vocabularyEntries.front();
    arguments.onVocabularyNavigate(river, HistoryWordStatsNavigationDirection::next);
    arguments.onVocabularyNavigate(river, HistoryWordStatsNavigationDirection::next);
    settle();
    EXPECT_EQ(panel->currentArguments().activeNavigationKey, "vocabulary:river");
    EXPECT_EQ(panel->currentArguments().activeNavigationCursor, 1);
    HistoryTranscriptRowView* row = transcript->builtRow(2);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->state().isActive);
    EXPECT_EQ(row->state().focusedRange, (std::pair{10, 15}));  // "River" in "Later the River flooded …"
    testing::processEventsUntil([] { return false; }, 300);
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-transcript-pane"));

    panel->currentArguments().onVocabularyClear(river);
    settle();
    EXPECT_EQ(panel->currentArguments().activeNavigationKey, std::nullopt);
    EXPECT_FALSE(transcript->builtRow(2)->state().isActive);
    EXPECT_EQ(transcript->builtRow(2)->state().focusedRange, std::nullopt);

    panel->currentArguments().onClose();
    settle();
    EXPECT_FALSE(model->isWordStatsInspectorPresented());
}

}  // namespace
}  // namespace lumenvale
