// The replay command on a recogniser event log: the log reader, the caption engine rerun over what it read, the
// report and the timeline documents, which must read back.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "Core/Replay/ArenaTimelineExport.hpp"
#include "Core/Replay/ReplayCLI.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::clearScratchFolder();
    const auto log = FuzzSupport::writeScratchFile("events.ndjson", data, size).string();
    const auto timelines = FuzzSupport::scratchFolder() / "timelines";

    // Both runs append to this one stream. Its text is not examined; what counts is that producing
    // it ends normally.
    std::ostringstream report;
    const int printed = ReplayCLI::run({"lumenvale", "--replay", log, "--words", "--early-cut"}, report);
    // Failure is a valid answer here, as the log may hold anything. Only a third status, or a
    // crash on the way, is wrong.
    FuzzSupport::require(printed == ReplayCLI::exitSuccess || printed == ReplayCLI::exitFailure,
                         "the replay ended with a status it does not document");

    // The second run takes other switches over the same log and asks for timelines. Its two freeze
    // values, 0.6 and 0.9, each give a file of their own, named after the value.
    const int exported = ReplayCLI::run({"lumenvale", "--replay", log, "--self-segments", "--no-clause", "--freeze",
                                         "0.6,0.9", "--timeline-out", timelines.string()},
                                        report);
    FuzzSupport::require(exported == ReplayCLI::exitSuccess || exported == ReplayCLI::exitFailure,
                         "the replay ended with a status it does not document");
    // Only a successful run promises its files, so after a failure there is nothing more to look
    // for.
    if (exported != ReplayCLI::exitSuccess) return 0;
    for (const char* name : {"timeline-freeze0.6.json", "timeline-freeze0.9.json"}) {
        const auto text = readWholeFile(timelines / name, 64ull * 1024 * 1024);
        FuzzSupport::require(text.has_value(), "a timeline the replay reported written is missing");
        // It is enough that the document decodes; the decoded timeline is not compared with
        // anything.
        FuzzSupport::require(ArenaTimelineExport::decode(*text).has_value(), "a written timeline does not read back");
    }
    return 0;
}
