// The transcript sidecars of a recording: the word timeline (Transcripts/<UUID>.words.json) read as the history
// reads it, and the bilingual transcript text cut into blocks.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "App/History/Shared/HistoryTranscriptPayload.hpp"
#include "App/Recordings/HistoryWordTimeline.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

namespace {

void checkTimeline(const std::optional<HistoryWordTimeline>& timeline) {
    if (!timeline) return;

    // What the catalog writes reads back as the same timeline; only a number JSON cannot hold may stop the write.
    if (const auto written = Json::encodePrettySorted(timeline->toJSON())) {
        const auto reread = HistoryWordTimeline::fromJSONText(*written);
        FuzzSupport::require(reread.has_value(), "a written word timeline does not read back");
        FuzzSupport::require(reread == timeline, "a written word timeline reads back differently");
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
    // Both sidecars are read the way the history reads them, from the file.
    const auto file = FuzzSupport::writeScratchFile("Transcripts/sidecar.words.json", data, size);
    checkTimeline(RecordingCatalog::readWordTimeline(file));
    const auto bytes = RecordingCatalog::readSidecar(file);
    FuzzSupport::require(bytes.has_value(), "the sidecar written could not be read");
    checkBilingualText(*bytes);
    return 0;
}
