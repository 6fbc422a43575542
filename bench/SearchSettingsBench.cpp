// What each search setting that searches less buys on the clips, when a recogniser that falls behind asks for a
// cheaper search: the librivox clips said ROUNDS times (default 3), each followed by a second of quiet, heard as one
// stream by the bare engine (a decoder of the pool, the program's settings), once with the program's search and
// once with each cheaper one. Each cheaper search is a second language-model search made on the same decoder (the
// model is not loaded again) from the program's settings with one or a few of them changed, as the analyser makes
// its own. Reports, for each, the CPU seconds of the decoding thread per second of audio (the mean of PASSES runs,
// default 2; the runs alternate, so a machine's load weighs on each alike), its ratio to the program's search, the
// word error rate, what one WER point added buys (the CPU share cut per point, a cut for no point counted as for
// half a point), and the resident size and CPU seconds making the second search took.
#include <benchmark/benchmark.h>
#include <pocketsphinx.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/Platform/Speech/BareEngineDecode.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/WordErrorRate.hpp"
#include "bench/Support/ProcessFigures.hpp"
#include "bench/Support/RepeatedClips.hpp"

namespace lumenvale {
namespace {

using bench::callingThreadCPUSeconds;
using bench::residentMiB;

// A search's settings; 0 keeps the program's.
struct Variant {
    const char* name;
    double beam = 0, wbeam = 0, pbeam = 0;
    int maxhmmpf = 0, maxwpf = 0, plWindow = 0;
};

const std::vector<Variant>& variants() {
    static const std::vector<Variant> list = {
        {"program"},
        {"beam1e-40", 1e-40, 0, 1e-40},
        {"wbeam1e-15", 0, 1e-15},
        {"wbeam1e-10", 0, 1e-10},
        {"maxwpf10", 0, 0, 0, 0, 10},
        {"maxwpf5", 0, 0, 0, 0, 5},
        {"maxhmmpf2000", 0, 0, 0, 2000},
        {"maxhmmpf1500", 0, 0, 0, 1500},
        {"pl_window5", 0, 0, 0, 0, 0, 5},
        {"wbeam1e-15_maxwpf10", 0, 1e-15, 0, 0, 10},
        {"wbeam1e-10_maxwpf5", 0, 1e-10, 0, 0, 5},
        {"wbeam1e-10_maxwpf5_maxhmmpf2500", 0, 1e-10, 0, 2500, 5},
        {"wbeam1e-10_maxwpf5_maxhmmpf2000", 0, 1e-10, 0, 2000, 5},
        {"wbeam1e-10_maxwpf5_maxhmmpf1500", 0, 1e-10, 0, 1500, 5},
    };
    return list;
}

// Makes the variant's search on the decoder (the program's otherwise), named after it, and selects it.
void selectSearch(ps_decoder_t* decoder, const Variant& variant) {
    cmd_ln_t* config = ps_get_config(decoder);
    const double beam = cmd_ln_float64_r(config, "-beam"), wbeam = cmd_ln_float64_r(config, "-wbeam"),
                 pbeam = cmd_ln_float64_r(config, "-pbeam");
    const long maxhmmpf = cmd_ln_int32_r(config, "-maxhmmpf"), maxwpf = cmd_ln_int32_r(config, "-maxwpf"),
               plWindow = cmd_ln_int32_r(config, "-pl_window");
    const std::string name = std::string("_") + variant.name;
    if (variant.beam > 0) cmd_ln_set_float64_r(config, "-beam", variant.beam);
    if (variant.wbeam > 0) cmd_ln_set_float64_r(config, "-wbeam", variant.wbeam);
    if (variant.pbeam > 0) cmd_ln_set_float64_r(config, "-pbeam", variant.pbeam);
    if (variant.maxhmmpf > 0) cmd_ln_set_int32_r(config, "-maxhmmpf", variant.maxhmmpf);
    if (variant.maxwpf > 0) cmd_ln_set_int32_r(config, "-maxwpf", variant.maxwpf);
    if (variant.plWindow > 0) cmd_ln_set_int32_r(config, "-pl_window", variant.plWindow);
    if (std::string(variant.name) != "program" && !ps_get_lm(decoder, name.c_str())) {
        ps_set_lm(decoder, name.c_str(), ps_get_lm(decoder, PocketSphinxDecoderPool::searchName));
    }
    ps_set_search(decoder, std::string(variant.name) == "program" ? PocketSphinxDecoderPool::searchName : name.c_str());
    cmd_ln_set_float64_r(config, "-beam", beam);
    cmd_ln_set_float64_r(config, "-wbeam", wbeam);
    cmd_ln_set_float64_r(config, "-pbeam", pbeam);
    cmd_ln_set_int32_r(config, "-maxhmmpf", maxhmmpf);
    cmd_ln_set_int32_r(config, "-maxwpf", maxwpf);
    cmd_ln_set_int32_r(config, "-pl_window", plWindow);
}

void BM_SearchSettings(benchmark::State& state) {
    const int rounds = std::getenv("ROUNDS") ? std::max(1, std::atoi(std::getenv("ROUNDS"))) : 3;
    const int passes = std::getenv("PASSES") ? std::max(1, std::atoi(std::getenv("PASSES"))) : 2;
    const auto joined = clipsAsOneStream(testing::librivoxClips(), rounds);
    const auto& stream = joined.samples;
    const auto& reference = joined.reference;
    const double audioSeconds = static_cast<double>(stream.size()) / 16000.0;
    auto lease = PocketSphinxDecoderPool::shared().acquire(*SpeechModelTable::modelFor("en-US"));
    if (!lease) return state.SkipWithError("no decoder");
    ps_decoder_t* decoder = lease->decoder();
    const auto& list = variants();
    std::vector<double> cpu(list.size(), 0), rss(list.size(), 0), made(list.size(), 0);
    std::vector<testing::WordErrorTally> words(list.size());
    for (auto _ : state) {
        for (int pass = 0; pass < passes; ++pass) {
            for (std::size_t index = 0; index < list.size(); ++index) {
                const double before = residentMiB();
                const double making = callingThreadCPUSeconds();
                selectSearch(decoder, list[index]);
                if (pass == 0) {
                    rss[index] = residentMiB() - before;
                    made[index] = callingThreadCPUSeconds() - making;
                }
                lease->loadedState().restore(decoder);
                const double began = callingThreadCPUSeconds();
                std::string heard;
                for (const auto& utterance : testing::bareEngineDecode(decoder, stream)) heard += utterance.words + " ";
                cpu[index] += callingThreadCPUSeconds() - began;
                if (pass == 0) words[index].add(reference, heard);
            }
        }
    }
    ps_set_search(decoder, PocketSphinxDecoderPool::searchName);
    const double runs = passes * static_cast<double>(state.iterations());
    const double baseCPU = cpu[0] / runs / audioSeconds;
    const double baseWER = words[0].percent();
    for (std::size_t index = 0; index < list.size(); ++index) {
        const std::string name = list[index].name;
        const double share = cpu[index] / runs / audioSeconds;
        const double added = words[index].percent() - baseWER;
        state.counters[name + "_cpu"] = share;
        state.counters[name + "_ratio"] = share / baseCPU;
        state.counters[name + "_wer"] = words[index].percent();
        state.counters[name + "_rssMB"] = rss[index];
        state.counters[name + "_madeCPUs"] = made[index];
        // The cut in CPU share (percent of the program's) bought by each WER point added; a search that adds none
        // buys its cut for nothing.
        state.counters[name + "_cutPerPoint"] = (1 - share / baseCPU) * 100 / std::max(added, 0.5);
    }
}
BENCHMARK(BM_SearchSettings)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace lumenvale
