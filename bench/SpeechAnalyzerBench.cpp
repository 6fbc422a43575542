// The on-device analyser on the five librivox clips of Debian's pocketsphinx test data: speed when fed as live
// buffers, and word error rate of live (streaming) decoding against the decoder's own whole-clip decoding.
#include <benchmark/benchmark.h>
#include <pocketsphinx.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Speech/PocketSphinxSpeechAnalyzer.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"

namespace lumenvale {
namespace {

struct Clip {
    std::string id;
    std::vector<std::int16_t> samples;
    std::vector<std::string> reference;
};

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> list;
    for (std::string word; in >> word;) list.push_back(word);
    return list;
}

// "<s> words </s> (id)" per line.
const std::vector<Clip>& clips() {
    static const std::vector<Clip> all = [] {
        std::vector<Clip> list;
        std::ifstream in(std::string(testing::librivoxDir()) + "transcription");
        for (std::string line; std::getline(in, line);) {
            const auto open = line.rfind('(');
            const auto close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos) continue;
            Clip clip;
            clip.id = line.substr(open + 1, close - open - 1);
            for (auto& word : words(line.substr(0, open))) {
                if (word != "<s>" && word != "</s>") clip.reference.push_back(word);
            }
            clip.samples = testing::readWavSamples(std::string(testing::librivoxDir()) + clip.id + ".wav");
            list.push_back(std::move(clip));
        }
        return list;
    }();
    return all;
}

// Word-level Levenshtein distance: substitutions, insertions and deletions.
std::size_t wordErrors(const std::vector<std::string>& reference, const std::vector<std::string>& hypothesis) {
    std::vector<std::size_t> previous(hypothesis.size() + 1), current(hypothesis.size() + 1);
    for (std::size_t j = 0; j <= hypothesis.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= reference.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= hypothesis.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1);
            current[j] = std::min({substitution, previous[j] + 1, current[j - 1] + 1});
        }
        std::swap(previous, current);
    }
    return previous[hypothesis.size()];
}

std::exception_ptr await(const std::function<void(SpeechAnalyzer::Completion)>& call) {
    std::promise<std::exception_ptr> promise;
    auto future = promise.get_future();
    call([&promise](std::exception_ptr error) { promise.set_value(error); });
    return future.get();
}

// Feeds the clip in buffers of `chunk` samples as capture would and returns the words of every final result.
std::vector<std::string> streamClip(const Clip& clip, std::size_t chunk) {
    SpeechTranscriberConfiguration configuration;
    configuration.localeIdentifier = "en-US";
    configuration.volatileResults = true;
    configuration.fastResults = true;
    configuration.audioTimeRange = true;
    // Its own pool: live sessions carry the decoder's channel estimates from one clip to the next, never from a
    // batch decoding.
    static PocketSphinxDecoderPool livePool(1);
    PocketSphinxSpeechAnalyzer analyzer(configuration, *SpeechModelTable::modelFor("en-US"), livePool);
    auto input = std::make_shared<AnalyzerInputStream>();
    auto results = analyzer.results();
    std::mutex mutex;
    std::vector<std::string> finals;
    std::function<void()> pull = [&] {
        results->next([&](SpeechResultStream::Element element) {
            if (!element.value) return;
            if (element.value->isFinal) {
                std::lock_guard lock(mutex);
                for (auto& word : words(element.value->plainText())) finals.push_back(word);
            }
            pull();
        });
    };
    pull();
    await([&](auto done) { analyzer.prepareToAnalyze(std::nullopt, done); });
    await([&](auto done) { analyzer.start(input, done); });
    for (std::size_t offset = 0; offset < clip.samples.size(); offset += chunk) {
        AnalyzerInput batch;
        batch.format = PocketSphinxSpeechAnalyzer::audioFormat();
        const auto end = std::min(clip.samples.size(), offset + chunk);
        batch.samples.assign(clip.samples.begin() + static_cast<std::ptrdiff_t>(offset),
                             clip.samples.begin() + static_cast<std::ptrdiff_t>(end));
        input->yield(std::move(batch));
    }
    input->finish();
    await([&](auto done) { analyzer.finalizeAndFinishThroughEndOfInput(done); });
    std::lock_guard lock(mutex);
    return finals;
}

// The decoder's own whole-clip decoding, as a batch recogniser would do it.
std::vector<std::string> batchClip(const Clip& clip) {
    static PocketSphinxDecoderPool batchPool(1);
    auto lease = batchPool.acquire(*SpeechModelTable::modelFor("en-US"));
    ps_decoder_t* decoder = lease->decoder();
    ps_start_stream(decoder);
    ps_start_utt(decoder);
    ps_process_raw(decoder, clip.samples.data(), clip.samples.size(), FALSE, TRUE);
    ps_end_utt(decoder);
    std::int32_t score = 0;
    const char* hypothesis = ps_get_hyp(decoder, &score);
    return words(hypothesis ? hypothesis : "");
}

void liveRealTimeFactor(benchmark::State& state) {
    const auto chunk = static_cast<std::size_t>(state.range(0));
    double audioSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        for (const auto& clip : clips()) {
            const auto begin = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(streamClip(clip, chunk));
            wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            audioSeconds += static_cast<double>(clip.samples.size()) / 16000.0;
        }
    }
    state.counters["rtf"] = wallSeconds / audioSeconds;
    state.counters["audioSeconds"] = audioSeconds;
}
BENCHMARK(liveRealTimeFactor)->Arg(160)->Arg(1360)->Unit(benchmark::kMillisecond)->Iterations(3);

void wordErrorRate(benchmark::State& state) {
    std::size_t referenceWords = 0, streamingErrors = 0, batchErrors = 0;
    for (auto _ : state) {
        referenceWords = streamingErrors = batchErrors = 0;
        for (const auto& clip : clips()) {
            referenceWords += clip.reference.size();
            streamingErrors += wordErrors(clip.reference, streamClip(clip, 1360));
            batchErrors += wordErrors(clip.reference, batchClip(clip));
        }
    }
    state.counters["referenceWords"] = static_cast<double>(referenceWords);
    state.counters["werStreamingPercent"] = 100.0 * static_cast<double>(streamingErrors) / referenceWords;
    state.counters["werBatchPercent"] = 100.0 * static_cast<double>(batchErrors) / referenceWords;
}
BENCHMARK(wordErrorRate)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lumenvale
