// The transcript sidecars of a recording: the word timeline (Transcripts/<UUID>.words.json) read as the history
// reads it, and the bilingual transcript text cut into blocks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "App/History/HistoryTranscriptPayload.hpp"
#include "App/Recordings/HistoryWordTimeline.hpp"
#include "Core/Runtime/Json.hpp"
#include "Core/Runtime/ReadWholeFile.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

namespace {

void checkTimeline(std::string_view bytes) {
    const auto document = Json::parse(bytes);
    if (!document) return;
    const auto timeline = HistoryWordTimeline::fromJSON(*document);
    if (!timeline) return;

    // What the catalog writes reads back as the same timeline; only a number JSON cannot hold may stop the write.
    if (const auto written = Json::encodePrettySorted(timeline->toJSON())) {
        const auto reread = Json::parse(*written);
        FuzzSupport::require(reread.has_value(), "a written word timeline is not JSON");
        FuzzSupport::require(HistoryWordTimeline::fromJSON(*reread) == timeline,
                             "a written word timeline reads back differently");
    }

    const auto sentences = timeline->effectiveSentences();
    for (const auto& sentence : sentences) {
        for (const double time : {sentence.start, sentence.end}) {
            const auto active = timeline->activeSentenceIndex(time);
            if (!active) continue;
            FuzzSupport::require(*active < sentences.size(), "the active sentence is past the last one");
            FuzzSupport::require(sentences[*active].start <= time, "the active sentence starts after the time");
        }
    }
}

void checkBilingualText(std::string_view text) {
    for (const auto& block : HistoryTranscriptPayload::bilingualBlocks(text)) {
        FuzzSupport::require(!block.source.empty(), "a bilingual block without its source line");
    }
    const HistoryTranscriptPayload payload{std::string(text), std::string(text)};
    (void)payload.presentation(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = FuzzSupport::writeScratchFile("Transcripts/sidecar.words.json", data, size);
    const auto bytes = readWholeFile(file, 16ull * 1024 * 1024);
    FuzzSupport::require(bytes.has_value(), "the sidecar written could not be read");
    checkTimeline(*bytes);
    checkBilingualText(*bytes);
    return 0;
}
