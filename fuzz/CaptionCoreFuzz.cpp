// The caption engine on recogniser text that is not well-formed UTF-8: the first byte picks the engine's options,
// every following line is one event (its first byte: partial or final, and the time since the event before), the
// rest of the line its text. Finals carry one word timing per space-separated word. The committed result must
// still make a timeline document that reads back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Caption/CaptionCore.hpp"
#include "Core/Caption/EngineCapabilities.hpp"
#include "Core/Caption/Logs/ASREventRecord.hpp"
#include "Core/Replay/ArenaTimelineExport.hpp"
#include "Core/Replay/CaptionReplay.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

namespace {

// Words are collected first because the time each one gets depends on how many there are. Runs of
// spaces add no empty words, and the span is then shared out evenly: "a b" from 10 to 11 gives 10
// to 10.5 and 10.5 to 11.
std::vector<ASRWordTiming> wordTimings(std::string_view text, double start, double end) {
    std::vector<ASRWordTiming> words;
    std::size_t from = 0;
    while (from < text.size()) {
        auto to = text.find(' ', from);
        if (to == std::string_view::npos) to = text.size();
        if (to > from) words.push_back({std::string(text.substr(from, to - from)), 0, 0});
        from = to + 1;
    }
    const double step = words.empty() ? 0 : (end - start) / static_cast<double>(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i].start = start + step * static_cast<double>(i);
        words[i].end = words[i].start + step;
    }
    return words;
}

// Event times strictly increase, since each kept line moves the clock on by at least 0.02 s. A
// final closes the utterance: the next one starts at the final's time and its revisions count from
// 1 again.
std::vector<ASREventRecord> records(std::string_view lines) {
    std::vector<ASREventRecord> out;
    double t = 1772917440.0;
    double utteranceStart = t;
    int revision = 0;
    std::size_t from = 0;
    while (from < lines.size()) {
        auto to = lines.find('\n', from);
        if (to == std::string_view::npos) to = lines.size();
        const std::string_view line = lines.substr(from, to - from);
        from = to + 1;
        // An empty line has no head byte to read, so it makes no event and takes no time.
        if (line.empty()) continue;
        const auto head = static_cast<unsigned char>(line.front());
        const std::string text(line.substr(1));
        // Bits 1 to 5 give 0 to 31, so a step lasts 0.02 to 0.64 s. The head byte 'A' (0x41) has
        // bit 0 set for a final, 0 in bits 1 to 5 for 0.02 s, and 1 in its top two bits as the
        // reason.
        t += 0.02 * (1 + ((head >> 1) & 31));
        if ((head & 1) == 0) {
            // The last argument can lie before the previous event's time, as a step may be shorter
            // than 0.05 s.
            out.emplace_back(t, ASREvent::partial(text, ++revision, t - 0.05));
        } else {
            const auto reason = static_cast<EndpointReason>((head >> 6) & 3);
            out.emplace_back(t, ASREvent::final(text, utteranceStart, t, reason, wordTimings(text, utteranceStart, t)));
            utteranceStart = t;
            revision = 0;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without the options byte there is nothing to read at data[0], and size - 1 below would wrap
    // around.
    if (size == 0) return 0;
    const unsigned options = data[0];
    CaptionCore::Config config;
    config.segment = options & 1;
    config.freeze = options & 2;
    config.clauseLevel = options & 4;
    config.softCaptionEnabled = options & 8;
    config.earlyCutSelfSegmenting = options & 16;
    EngineCapabilities caps;
    caps.selfSegments = options & 32;
    caps.punctuatesNatively = options & 64;
    caps = caps.localized(options & 128 ? "zh-Hans" : "en-US");

    const auto events = records(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    const auto output = CaptionReplay::run(events, config, caps);
    (void)output.transcript();

    // An input of only the options byte gives no events, and front() must not be called on an
    // empty list.
    const double t0 = events.empty() ? 0 : events.front().t;
    ArenaTimelineExport::File document;
    document.run = {"fuzz", t0, "session.wav", 1, "replay", 0};
    // The fields are filled by position and repeat the settings the replay ran with, so the
    // document describes that run. Those the input does not pick come from the config's defaults.
    const ArenaTimelineExport::Config timelineConfig{config.segment, config.freeze, config.clauseLevel,
                                                     config.softClauseLevel, config.freezeStableSeconds, 150, false};
    document.engines.push_back(ArenaTimelineExport::buildEngine("fuzz", "fuzz", caps, timelineConfig, output.segments,
                                                                output.wordEvents, t0));
    const auto encoded = ArenaTimelineExport::encode(document);
    // This has to come before the decode below, which dereferences the encoded result.
    FuzzSupport::require(encoded.has_value(), "a timeline of finite times could not be written");
    FuzzSupport::require(ArenaTimelineExport::decode(*encoded).has_value(), "a written timeline does not read back");
    return 0;
}
