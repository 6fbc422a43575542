#pragma once
#include <pocketsphinx.h>

#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"

namespace lumenvale::bench {

// Seconds of audio the shared pool's decoder has searched over its life (what it skipped as silence not counted):
// the program's recogniser takes its decoder from that pool too.
inline double searchedSeconds() {
    auto lease = PocketSphinxDecoderPool::shared().acquire(*SpeechModelTable::modelFor("en-US"));
    if (!lease) return 0;
    double speech = 0, cpu = 0, wall = 0;
    ps_get_all_time(lease->decoder(), &speech, &cpu, &wall);
    return speech;
}

}  // namespace lumenvale::bench
