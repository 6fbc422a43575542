// A live partial that grows word by word, each step cut and frozen the way the caption core does it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Core/Caption/HeuristicBoundaryEngine.hpp"
#include "Core/Caption/SentencePipeline.hpp"

namespace lumenvale {
namespace {

// Builds a list of partial texts, each one word or character longer than the last, and feeds them
// to the boundary engine or the sentence pipeline on a simulated clock, which moves 0.06 s per
// step without any sleeping. Two of the benchmarks do the growth untimed and then time repeated
// steps at full length; the third times the whole growth and the final. All share one text
// generator and one context builder, so their figures cover the same input. Steps must go in order
// on one instance, with time only rising.
constexpr double kFlushInterval = 0.06;

// The two English scripts take the same words in the same order, so only the marks differ between
// their texts.
enum class Script { punctuatedEnglish, unpunctuatedEnglish, chinese };

// The hypothesis after `count` words, as a recogniser would send it: the whole utterance so far.
std::vector<std::string> growingPartials(Script script, int count) {
    static const char* const words[] = {"the",   "weather", "was",    "cold",  "so",     "we",   "stayed",
                                        "inside", "and",    "talked", "about", "plans",  "for",  "next",
                                        "week",  "because", "nobody", "knew",  "what",   "Dr.",  "Smith"};
    static const char* const hanzi[] = {"我", "们", "今", "天", "去", "公", "园", "散", "步", "了"};
    std::vector<std::string> partials;
    std::string text;
    for (int i = 1; i <= count; ++i) {
        switch (script) {
            case Script::punctuatedEnglish:
                if (!text.empty()) text += ' ';
                text += words[(i * 7) % std::size(words)];
                // The order decides where multiples meet: word 55 gets a question mark and not a
                // comma, word 65 a full stop.
                if (i % 13 == 0) text += '.';
                else if (i % 11 == 0) text += '?';
                else if (i % 5 == 0) text += ',';
                break;
            case Script::unpunctuatedEnglish:
                if (!text.empty()) text += ' ';
                text += words[(i * 7) % std::size(words)];
                break;
            case Script::chinese:
                // No space goes between characters, so text without marks has no separator at all.
                text += hanzi[i % std::size(hanzi)];
                if (i % 17 == 0) text += "。";
                else if (i % 6 == 0) text += "，";
                break;
        }
        partials.push_back(text);
    }
    return partials;
}

BoundaryContext liveContext(Script script) {
    BoundaryContext context;
    context.segment = true;
    context.freeze = true;
    context.clauseLevel = false;
    context.softClauseLevel = true;
    // At 0.06 s a step this is about ten steps of simulated time.
    context.freezeStableSeconds = 0.6;
    if (script == Script::chinese) {
        // The limit below is then counted in characters, not in words; English keeps the context's
        // default for both.
        context.boundaryUnit = BoundaryUnit::characters;
        context.maxUnpunctuatedWords = 48;
    }
    return context;
}

// One step at the partial's full length, after the partial has grown there word by word.
void engineStep(benchmark::State& state, Script script) {
    const auto partials = growingPartials(script, static_cast<int>(state.range(0)));
    const BoundaryContext context = liveContext(script);
    HeuristicBoundaryEngine engine;
    double now = 0;
    // Stops one short of the full text, which is left for the timed loop. Writing i + 1 keeps the
    // unsigned comparison from wrapping on an empty list.
    for (std::size_t i = 0; i + 1 < partials.size(); ++i) engine.ingestPartial(partials[i], context, now += kFlushInterval);
    for (auto _ : state) {
        // The text stays the same while the clock still advances, so each timed step is a repeat
        // of the full-length partial on the state the earlier steps left.
        benchmark::DoNotOptimize(engine.ingestPartial(partials.back(), context, now += kFlushInterval));
    }
    // Bytes, not words: in UTF-8, 50 Chinese steps make 50 characters and 10 marks, 180 bytes.
    state.counters["bytes"] = static_cast<double>(partials.back().size());
}

void pipelineStep(benchmark::State& state, Script script) {
    const auto partials = growingPartials(script, static_cast<int>(state.range(0)));
    const BoundaryContext context = liveContext(script);
    SentencePipeline pipeline(context.freezeStableSeconds);
    auto ingest = [&](const std::string& text, double now) {
        // The four flags are literals, so a change to the matching switches in liveContext does
        // not reach this benchmark; only the limit, the unit and the stable time come from there.
        return pipeline.ingestPartial(text, true, true, false, false, context.maxUnpunctuatedWords,
                                      context.boundaryUnit, now);
    };
    double now = 0;
    for (std::size_t i = 0; i + 1 < partials.size(); ++i) ingest(partials[i], now += kFlushInterval);
    for (auto _ : state) benchmark::DoNotOptimize(ingest(partials.back(), now += kFlushInterval));
}

// The whole growth from one word to the final length, then the utterance's final; time per step.
void growWordByWord(benchmark::State& state, Script script) {
    const auto partials = growingPartials(script, static_cast<int>(state.range(0)));
    const BoundaryContext context = liveContext(script);
    HeuristicBoundaryEngine engine;
    for (auto _ : state) {
        // The clock restarts at zero in each iteration, so the engine must drop the previous
        // utterance first.
        engine.reset();
        double now = 0;
        for (const std::string& partial : partials) {
            benchmark::DoNotOptimize(engine.ingestPartial(partial, context, now += kFlushInterval));
        }
        benchmark::DoNotOptimize(engine.ingestFinal(partials.back(), context));
    }
    // Rate and invert together give seconds per step: 400 partials and one final make 401 steps,
    // so an iteration of 40.1 ms shows as 100 microseconds.
    state.counters["perStep"] = benchmark::Counter(static_cast<double>(state.iterations()) *
                                                       static_cast<double>(partials.size() + 1),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void lengths(benchmark::internal::Benchmark* benchmark) {
    // Each length doubles the one before, so a step whose time also doubles grows linearly with
    // the text.
    for (int words : {50, 100, 200, 400}) benchmark->Arg(words);
    benchmark->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
}

BENCHMARK_CAPTURE(engineStep, punctuatedEnglish, Script::punctuatedEnglish)->Apply(lengths);
BENCHMARK_CAPTURE(engineStep, unpunctuatedEnglish, Script::unpunctuatedEnglish)->Apply(lengths);
BENCHMARK_CAPTURE(engineStep, chinese, Script::chinese)->Apply(lengths);
BENCHMARK_CAPTURE(pipelineStep, punctuatedEnglish, Script::punctuatedEnglish)->Apply(lengths);
BENCHMARK_CAPTURE(pipelineStep, chinese, Script::chinese)->Apply(lengths);
BENCHMARK_CAPTURE(growWordByWord, punctuatedEnglish, Script::punctuatedEnglish)
    ->Arg(400)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace lumenvale
