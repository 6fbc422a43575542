// The subtitle window's captions with 500 committed rows while a partial sentence grows word by word, offscreen on
// the GUI thread. One update = publish a display frame, let the stage render the rows, run the follow sync, and
// paint the window into an image. Reported per update: mean (the benchmark's time), median and p99 in
// microseconds; goal: p99 under 4 ms.
// - SourceColumn: translation off, the source column alone.
// - Comparison: translation on, the bilingual comparison with a committed translation on every row.
// - SourceColumnCommitting, ComparisonCommitting: as SourceColumn and Comparison, the partial committed as a new row
//   every tenth update as a session goes on, from the argument's committed rows: a longer session's update should
//   cost no more.
// - SourceColumnUnpainted, ComparisonUnpainted: as the Committing cases without the paint, which costs the rows in
//   view however long the session: the update's own work at 10 and at 1,000 rows, which should be the same.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "App/Session/Display/LiveCaptionDisplayStore.hpp"
#include "App/Subtitle/Views/SubtitleCaptionContent.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/App/Subtitle/SubtitleCaptionFixtures.hpp"

namespace lumenvale {
namespace {

constexpr int kCommittedRows = 500;
using testing::captionFixtureSegment;

QApplication& captionsBenchApplication() {
    static int argc = 1;
    static char name[] = "SubtitleCaptionsBench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// The window's caption area at 900 × 520 on virtual time, with 500 committed rows.
struct CaptionsRig {
    VirtualClock clock;
    ManualTimerService timers{clock};
    ManualExecutor main;
    NotificationCenter notifications;
    LiveCaptionDisplayStore display{clock, notifications};
    std::unique_ptr<SubtitleCaptionContent> content;
    SubtitleCaptionSettingsViewState settings;
    LiveCaptionDisplayFrame frame;
    QImage image{874, 520, QImage::Format_ARGB32_Premultiplied};
    std::vector<std::string> words;
    int revision = 0;

    explicit CaptionsRig(bool translation, int committedRows = kCommittedRows) {
        captionsBenchApplication();
        settings = testing::captionFixtureSettings(translation);
        static const char* const vocabulary[] = {"river", "people", "morning", "water", "city",  "bridge",
                                                 "light", "history", "market", "voice", "school", "garden"};
        for (int i = 0; i < 400; ++i) words.emplace_back(vocabulary[(i * 7) % 12]);
        for (int i = 0; i < committedRows; ++i) {
            std::string sentence = "Sentence " + std::to_string(i);
            for (int w = 0; w < 8; ++w) sentence += " " + words[(i + w) % words.size()];
            frame.sourceTextTail.push_back(captionFixtureSegment(sentence + ".", "这是第" + std::to_string(i) + "句的译文。",
                                                        CaptionSegmentState::final));
        }
        frame.livePartialRow = captionFixtureSegment("And", "", CaptionSegmentState::partial);
        frame.sessionPhase = LiveSessionPhase::listening;
        content = std::make_unique<SubtitleCaptionContent>(SubtitleCaptionContent::Environment{
            main, timers, clock, notifications, {}, {}, nullptr, [](std::string_view, const nlohmann::json&, bool) {},
            [](const std::string&) {}});
        content->setAttribute(Qt::WA_DontShowOnScreen);
        content->resize(image.size());
        content->show();
        update(0);
    }

    bool paints = true;

    void update(int step) {
        frame.livePartialRow->sourceText += " " + words[static_cast<std::size_t>(step) % words.size()];
        frame.sourceRevision = ++revision;
        display.update(frame);
        const LiveCaptionDisplayFrame& published = display.frame.get();
        content->render(published, settings,
                        settings.translationEnabled ? SubtitleCaptionStageModel::CaptionShape::bilingualCompare
                                                    : SubtitleCaptionStageModel::CaptionShape::sourceOnly,
                        revision);
        main.runUntilIdle();
        if (!paints) return;
        QPainter painter(&image);
        content->QWidget::render(&painter);
    }
};

void runUpdates(benchmark::State& state, bool translation, int committedRows = kCommittedRows,
                bool committing = false, bool paints = true) {
    CaptionsRig rig(translation, committedRows);
    rig.paints = paints;
    std::vector<double> micros;
    int step = 1;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rig.update(step++);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        // Words keep arriving at a speaking pace; the reveal and heal timers run between updates, outside the time.
        rig.timers.advance(0.3);
        rig.main.runUntilIdle();
        if (committing && step % 10 == 0) {
            auto committed = *rig.frame.livePartialRow;
            committed.sourceText += ".";
            committed.state = CaptionSegmentState::final;
            rig.frame.sourceTextTail.push_back(std::move(committed));
            rig.frame.livePartialRow = captionFixtureSegment("And", "", CaptionSegmentState::partial);
        } else if (step % 30 == 0) {
            rig.frame.livePartialRow->sourceText = "And";
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["medianMicros"] = micros[micros.size() / 2];
    state.counters["p99Micros"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["rows"] = static_cast<double>(rig.frame.sourceTextTail.size());
}

void SourceColumn(benchmark::State& state) { runUpdates(state, false); }
BENCHMARK(SourceColumn)->Unit(benchmark::kMicrosecond)->Iterations(600)->UseRealTime();

void Comparison(benchmark::State& state) { runUpdates(state, true); }
BENCHMARK(Comparison)->Unit(benchmark::kMicrosecond)->Iterations(600)->UseRealTime();

// Sessions of these many committed rows.
void committedRows(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(10)->Arg(50)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond)->Iterations(300)->UseRealTime();
}

void SourceColumnCommitting(benchmark::State& state) {
    runUpdates(state, false, static_cast<int>(state.range(0)), true);
}
BENCHMARK(SourceColumnCommitting)->Apply(committedRows);

void ComparisonCommitting(benchmark::State& state) { runUpdates(state, true, static_cast<int>(state.range(0)), true); }
BENCHMARK(ComparisonCommitting)->Apply(committedRows);

void SourceColumnUnpainted(benchmark::State& state) {
    runUpdates(state, false, static_cast<int>(state.range(0)), true, false);
}
BENCHMARK(SourceColumnUnpainted)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond)->Iterations(600)->UseRealTime();

void ComparisonUnpainted(benchmark::State& state) {
    runUpdates(state, true, static_cast<int>(state.range(0)), true, false);
}
BENCHMARK(ComparisonUnpainted)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond)->Iterations(600)->UseRealTime();

}  // namespace
}  // namespace lumenvale

