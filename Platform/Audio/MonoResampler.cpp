/*
 * Resamples mono float audio with libswresample. process() has configure() reuse or rebuild the
 * converter for the given input rate, then converts one buffer; flush() drains the filter's tail
 * and drops the converter, so the next process() starts afresh.
 */
#include "Platform/Audio/MonoResampler.hpp"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <climits>

namespace lumenvale {

MonoResampler::MonoResampler(int outputRate) : outputRate_(outputRate) {}

MonoResampler::~MonoResampler() { release(); }

void MonoResampler::release() {
    if (context_) swr_free(&context_);
    context_ = nullptr;
    inputRate_ = 0;
}

bool MonoResampler::configure(int inputRate) {
    if (context_ && inputRate == inputRate_) return true;
    // The old filter's tail goes with it; flush() before a change of rate hands it out.
    release();
    if (inputRate <= 0 || outputRate_ <= 0) return false;
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    if (swr_alloc_set_opts2(&context_, &mono, AV_SAMPLE_FMT_FLT, outputRate_, &mono, AV_SAMPLE_FMT_FLT, inputRate,
                            0, nullptr) < 0 ||
        swr_init(context_) < 0) {
        // Leaves no half-made context behind, so the next call tries again.
        release();
        return false;
    }
    inputRate_ = inputRate;
    return true;
}

std::vector<float> MonoResampler::process(std::span<const float> samples, int inputRate) {
    // An empty buffer returns before configure(), so it cannot reset the filter, whatever its
    // rate.
    if (samples.empty() || samples.size() > INT_MAX / 2 || !configure(inputRate)) return {};
    const int inputCount = static_cast<int>(samples.size());
    // An upper bound that counts samples held in the filter; out is cut to what was really
    // produced.
    const int capacity = swr_get_out_samples(context_, inputCount);
    if (capacity <= 0) return {};
    std::vector<float> out(static_cast<std::size_t>(capacity));
    auto* outPlane = reinterpret_cast<std::uint8_t*>(out.data());
    const auto* inPlane = reinterpret_cast<const std::uint8_t*>(samples.data());
    const int produced = swr_convert(context_, &outPlane, capacity, &inPlane, inputCount);
    out.resize(produced > 0 ? static_cast<std::size_t>(produced) : 0);
    return out;
}

std::vector<float> MonoResampler::flush() {
    std::vector<float> out;
    if (context_) {
        const int capacity = swr_get_out_samples(context_, 0);
        if (capacity > 0) {
            out.resize(static_cast<std::size_t>(capacity));
            auto* outPlane = reinterpret_cast<std::uint8_t*>(out.data());
            // Null input tells the converter that no more follows, so it gives up its tail.
            const int produced = swr_convert(context_, &outPlane, capacity, nullptr, 0);
            out.resize(produced > 0 ? static_cast<std::size_t>(produced) : 0);
        }
    }
    release();
    return out;
}

}  // namespace lumenvale
