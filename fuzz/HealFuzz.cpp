// Healing a recording a crash left without an end, on whatever its WAV file holds: the entry gets an end and a
// duration, the header is completed only to the whole frames the file holds, and the audio is never touched.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingIndexFile.hpp"
#include "App/Recordings/WavHeader.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "fuzz/FuzzCatalog.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

namespace {

constexpr std::string_view wavName = "Recordings/20260307-100000-00000000.wav";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzCatalog harness;
    FuzzSupport::clearScratchFolder();
    const auto wav = FuzzSupport::writeScratchFile(std::filesystem::path("base") / wavName, data, size);

    // No end is set, which is what marks the entry as one to heal.
    RecordingMetadata crashed;
    crashed.id = *Uuid::parse("00000000-0000-4000-8000-000000000001");
    crashed.startedAt = 1772877600;  // 2026-03-07T10:00:00Z
    crashed.filePath = wav.string();
    crashed.duration = 0.5;
    FuzzSupport::writeScratchFile("base/recordings.json", *RecordingIndexFile::encode({crashed}));

    harness.run(harness.catalog.healStaleRecordings());

    const auto entries = harness.run(harness.catalog.load());
    // What to expect is worked out from the input bytes, not from the file, because healing may
    // have rewritten the header by now.
    const std::span<const std::uint8_t> before(data, size);
    const auto header = WavHeader::parse(before);
    // The header is tested first, as the unsigned subtraction needs at least byteSize bytes, and
    // the block align before it divides. With a block align of 4, 10 bytes of audio hold two
    // frames and 3 bytes hold none.
    const bool holdsFrames = header && header->blockAlign() != 0 && header->sampleRate != 0 &&
                             (size - WavHeader::byteSize) / header->blockAlign() > 0;
    if (header && header->blockAlign() != 0 && header->sampleRate != 0 && !holdsFrames) {
        // A session killed before its first audio: no recording to list, and nothing of it is kept.
        FuzzSupport::require(entries.empty(), "a recording without audio is still listed");
        FuzzSupport::require(!std::filesystem::exists(wav), "the empty recording's file was kept");
        return 0;
    }
    // The size is tested first, so front() is reached only when there is an entry.
    FuzzSupport::require(entries.size() == 1 && entries.front().endedAt.has_value(), "the entry was not healed");
    const auto& healed = entries.front();
    FuzzSupport::require(std::isfinite(healed.duration) && healed.duration >= 0, "a healed duration is not a time");
    // Either rounding to whole seconds is accepted: a duration of 2.4 may end 2 or 3 seconds after
    // the start.
    FuzzSupport::require(*healed.endedAt == healed.startedAt + std::floor(healed.duration) ||
                             *healed.endedAt == healed.startedAt + std::ceil(healed.duration),
                         "the end is not the start plus the duration");

    // The limit leaves room for one byte more than the input, so a file that grew cannot pass as
    // unchanged.
    const auto after = readWholeFile(wav, size + 1);
    FuzzSupport::require(after && after->size() == size, "healing changed the file's size");
    // With no header or a zero block align there are no frames to count, so the whole file must
    // stay as it was, byte for byte.
    if (!header || header->blockAlign() == 0) {
        FuzzSupport::require(std::equal(after->begin(), after->end(), before.begin(), before.end(),
                                        [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }),
                             "healing wrote to a file that is not a session WAV");
        return 0;
    }
    const auto completed = WavHeader::read(wav);
    FuzzSupport::require(completed.has_value(), "healing left a header that does not read");
    // Capped first and then rounded down, so the result is both within the limit and a whole
    // number of frames: 1003 bytes at a block align of 4 give 1000.
    std::uint64_t dataBytes = std::min<std::uint64_t>(size - WavHeader::byteSize, WavHeader::maxDataSize);
    dataBytes -= dataBytes % header->blockAlign();
    FuzzSupport::require(completed->dataSize == dataBytes, "the header does not describe the whole frames held");
    // Only the header may differ. Bytes of a last partial frame are compared too, though the
    // header does not count them. The cast matters where char is signed, as 0xFF would otherwise
    // compare as -1.
    FuzzSupport::require(std::equal(after->begin() + WavHeader::byteSize, after->end(),
                                    before.begin() + WavHeader::byteSize, before.end(),
                                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }),
                         "healing changed the audio");
    FuzzSupport::require(healed.byteCount == static_cast<std::int64_t>(size), "the byte count is not the file's size");
    return 0;
}
