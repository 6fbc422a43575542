// A history refinement rewrites the manifest of the live run that made the recording, whatever that manifest holds:
// an object keeps every key but "files" and "refinementDiagnostics", gains the refinement's block and an entry for
// each of its four logs, the first of its name; anything else is left byte for byte as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "App/Refinement/HistoryRefinementDiagnosticsSession.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

namespace {

// The names searched for in the manifest's "files" list at the end. Each is looked up on its own,
// so their order here does not matter.
constexpr std::string_view logNames[] = {"refineLifecycleEvents", "refineAppleSummary", "refineSegments",
                                         "refineTranslation"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static VirtualClock clock;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The folder is emptied first, so that no log or manifest left by the previous input can
    // satisfy the checks below.
    FuzzSupport::clearScratchFolder();
    const auto run = FuzzSupport::scratchFolder() / "Diagnostics" / "Live-2026-03-01-10-15-00";
    const auto manifestFile =
        FuzzSupport::writeScratchFile("Diagnostics/Live-2026-03-01-10-15-00/manifest.json", bytes);
    // Parsed from the input rather than from the file, because the session rewrites the file. This
    // is the reference the rewritten manifest is compared with.
    const auto before = Json::parse(bytes);
    // JSON such as [1] parses but is no object, so it takes the same "left unchanged" branch as
    // text that does not parse at all.
    const bool rewritable = before && before->is_object();

    HistoryRefinementService::Request request{*Uuid::parse("8F0C2A4E-1B3D-4C5E-9F70-A1B2C3D4E5F6"),
                                              "/a/talk.wav",
                                              "apple-analyzer-en",
                                              "en-US",
                                              "apertium",
                                              "es"};
    auto session = HistoryRefinementDiagnosticsSession::make(request, run, {clock, {}});
    FuzzSupport::require(session != nullptr, "no session over a run folder that can hold its logs");
    session->recordSourceSaved(3, "words");
    session->close("finished");
    // The session is destroyed before the manifest is read back, so the checks see the file as it
    // stands once close and destruction are both over.
    session.reset();

    // The bound grows with the input and leaves 16 MiB on top for what the rewrite adds.
    const auto text = readWholeFile(manifestFile, size + (16u << 20));
    FuzzSupport::require(text.has_value(), "the manifest cannot be read back");
    if (!rewritable) {
        FuzzSupport::require(*text == bytes, "a manifest that is not an object was changed");
        return 0;
    }
    // Not const, because the lookups below use the inserting operator[]: a missing key becomes
    // null and then fails its type check instead of being undefined behaviour.
    auto after = Json::parse(*text);
    FuzzSupport::require(after && after->is_object(), "the rewritten manifest is not an object");
    auto& block = (*after)["refinementDiagnostics"];
    // is_object comes first, since looking up a name in a list or a number throws. The call with 3
    // words shows up as the flag true, not as a count.
    FuzzSupport::require(block.is_object() && block["status"] == "finished" && block["counters"].is_object() &&
                             block["counters"]["sourceSaved"] == true,
                         "the refinement block does not say what the session did");
    for (const auto& [key, value] : before->items()) {
        if (key == "files" || key == "refinementDiagnostics") continue;
        // contains has to come before operator[], which inserts null for a missing key. With {"a":
        // null} as input, a dropped "a" would otherwise compare equal to the original null.
        FuzzSupport::require(after->contains(key) && (*after)[key] == value, "a key of the manifest was changed");
    }
    const auto& files = (*after)["files"];
    FuzzSupport::require(files.is_array(), "the manifest's files are not a list");
    for (const auto name : logNames) {
        // find_if stops at the first match, so a stale entry of the same name ahead of the
        // refinement's own would be the one checked. Elements that are not objects are passed
        // over, and contains guards the const lookup, which must not be given a missing key.
        const auto entry = std::find_if(files.begin(), files.end(), [name](const nlohmann::json& candidate) {
            return candidate.is_object() && candidate.contains("name") && candidate["name"] == name;
        });
        // The end check protects the dereferences after it. A missing "exists" or "path" falls
        // back to false or an empty string, and either one fails the requirement.
        FuzzSupport::require(entry != files.end() && entry->value("exists", false) &&
                                 entry->value("path", std::string()).starts_with("events/refine_"),
                             "a refinement log is not listed as the file it is");
    }
    return 0;
}
