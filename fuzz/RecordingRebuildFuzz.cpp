// The start's rebuild of a damaged index with whatever audio lies in the Recordings folder: it ends, lists the file
// at most once with a length that is a time and a path that names it, and a file it cannot read is not listed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "App/Recordings/RecordingAudioProbe.hpp"
#include "fuzz/FuzzCatalog.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzCatalog harness;
    FuzzSupport::clearScratchFolder();
    // The first byte picks the name: a session's WAV or M4A, or an import named by its identifier.
    static const char* const names[] = {"20260307-100000-12345678.wav", "20260307-100000-12345678.m4a",
                                        "12345678-0000-4000-8000-000000000001.mp3",
                                        "12345678-0000-4000-8000-000000000001.ogg"};
    const std::size_t pick = size > 0 ? data[0] % 4 : 0;
    const auto audio = FuzzSupport::writeScratchFile(std::filesystem::path("base/Recordings") / names[pick],
                                                     size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
    FuzzSupport::writeScratchFile("base/recordings.json", std::string_view("[{\"id\": \"12345678-"));

    harness.run(harness.catalog.recoverIndex());
    const auto repair = harness.catalog.indexRepair();
    FuzzSupport::require(repair.has_value(), "a damaged index was not repaired");
    const auto entries = harness.run(harness.catalog.load());
    FuzzSupport::require(entries.size() <= 1, "one file listed more than once");
    FuzzSupport::require(entries.size() == repair->recovered, "the count told is not the count listed");
    for (const auto& entry : entries) {
        FuzzSupport::require(std::filesystem::path(entry.filePath) == audio, "the listed path names another file");
        FuzzSupport::require(std::isfinite(entry.duration) && entry.duration > 0, "a listed length that is not a time");
        const auto measured = RecordingAudioProbe::measure(audio, RecordingAudioProbe::Decode::whenLengthUnknown,
                                                           nullptr, RecordingAudioProbe::rebuildBounds);
        FuzzSupport::require(measured && measured->duration > 0, "a file without audio is listed");
    }
    return 0;
}
