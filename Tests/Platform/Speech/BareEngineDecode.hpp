#pragma once
#include <pocketsphinx.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lumenvale::testing {

// One utterance of the bare engine's streaming decode.
struct BareEngineUtterance {
    std::string words;      // its hypothesis, fillers and all
    double searched = 0;    // seconds of audio its search heard
    double speechLeft = 0;  // seconds into the audio where the detector left speech; the audio's end for the last
};

// The engine's own streaming decode of 16 kHz audio, what listening costs at the least: 10 ms steps into one stream,
// an utterance ended where its detector leaves speech, and the last one at the audio's end. `beforeStep`, when given,
// is called with each step's first sample before the step is heard (a bench paces the audio with it).
inline std::vector<BareEngineUtterance> bareEngineDecode(ps_decoder_t* decoder,
                                                         const std::vector<std::int16_t>& samples,
                                                         const std::function<void(std::size_t)>& beforeStep = {}) {
    constexpr std::size_t step = 160;
    std::vector<BareEngineUtterance> utterances;
    const auto endUtterance = [&](std::size_t at) {
        ps_end_utt(decoder);
        BareEngineUtterance utterance;
        double cpu = 0, wall = 0;
        ps_get_utt_time(decoder, &utterance.searched, &cpu, &wall);
        std::int32_t score = 0;
        if (const char* hypothesis = ps_get_hyp(decoder, &score)) utterance.words = hypothesis;
        utterance.speechLeft = static_cast<double>(at) / 16000.0;
        utterances.push_back(std::move(utterance));
    };
    ps_start_stream(decoder);
    ps_start_utt(decoder);
    bool wasInSpeech = false;
    for (std::size_t offset = 0; offset < samples.size(); offset += step) {
        const auto count = std::min(step, samples.size() - offset);
        if (beforeStep) beforeStep(offset);
        ps_process_raw(decoder, samples.data() + offset, count, FALSE, FALSE);
        const bool inSpeech = ps_get_in_speech(decoder) != 0;
        if (wasInSpeech && !inSpeech) {
            endUtterance(offset + count);
            ps_start_utt(decoder);
        }
        wasInSpeech = inSpeech;
    }
    endUtterance(samples.size());
    return utterances;
}

// A `beforeStep` for bareEngineDecode that holds each burst of `burst` samples (16 kHz) until the audio's time has
// come, counted from the call: the engine then hears the audio as a live capture delivers it.
inline std::function<void(std::size_t)> realTimePace(std::size_t totalSamples, std::size_t burst) {
    const auto began = std::chrono::steady_clock::now();
    return [began, totalSamples, burst](std::size_t offset) {
        if (offset % burst != 0) return;
        const double due = static_cast<double>(std::min(offset + burst, totalSamples)) / 16000.0;
        std::this_thread::sleep_until(began + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(due)));
    };
}

}  // namespace lumenvale::testing
