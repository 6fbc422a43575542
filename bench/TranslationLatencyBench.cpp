// One English sentence to Spanish through apertium: a cold start per call (what running the `apertium` wrapper
// per sentence costs) against the kept pipeline, bare and through the whole translator.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "App/Translation/ApertiumTranslator.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Platform/Translation/ApertiumRunner.hpp"
#include "Platform/Translation/ApertiumTranslationPlatform.hpp"
#include "Tests/Support/ApertiumEnglishSpanish.hpp"

namespace lumenvale {
namespace {

constexpr const char* kSentence = "The weather was cold, so we stayed inside and talked about our plans for next week.";

void translateOrSkip(benchmark::State& state, ApertiumRunner& runner) {
    auto result = runner.translate(kSentence);
    if (auto* failure = std::get_if<ApertiumRunner::Failure>(&result)) state.SkipWithError(failure->detail.c_str());
    benchmark::DoNotOptimize(result);
}

// A fresh pipeline for every sentence: nothing is kept.
void BM_ColdPipelinePerSentence(benchmark::State& state) {
    ApertiumRunner runner(testing::englishToSpanishStages(), std::chrono::seconds(15), 0);
    for (auto _ : state) translateOrSkip(state, runner);
}
BENCHMARK(BM_ColdPipelinePerSentence)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The kept, null-flushed pipeline after warm-up.
void BM_WarmPipeline(benchmark::State& state) {
    ApertiumRunner runner(testing::englishToSpanishStages(), std::chrono::seconds(15));
    runner.warmUp();
    for (auto _ : state) translateOrSkip(state, runner);
}
BENCHMARK(BM_WarmPipeline)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The translator as the live runtime calls it: hop to a worker, back to the main executor, normalise.
void BM_TranslatorAfterWarmUp(benchmark::State& state) {
    ManualExecutor main;
    auto translator = ApertiumTranslator::make(main, ApertiumTranslationPlatform::shared());
    auto await = [&](auto task) {
        auto handle = spawn(main, std::move(task));
        while (!handle.isDone()) {
            if (main.runUntilIdle() == 0) std::this_thread::yield();
        }
        return handle;
    };
    try {
        await(translator->prepareLanguages("en", "es")).result();
        await(translator->translate(kSentence, "en", "es")).result();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(await(translator->translate(kSentence, "en", "es")).result());
}
BENCHMARK(BM_TranslatorAfterWarmUp)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace lumenvale
