// The defaults store on a defaults.json found at start: loading it, writing it back with one value changed, and
// loading what was written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "Platform/System/JsonDefaultsStore.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::clearScratchFolder();
    const auto file = FuzzSupport::writeScratchFile("defaults.json", data, size);
    bool persisted = false;
    std::optional<DefaultsValue> kept;
    {
        // The store lives in its own scope so that it is destroyed before the file is opened
        // again, and the second store has to read from disk.
        JsonDefaultsStore store(file);
        // A key the settings read, of each kind.
        for (const char* key : {"freezeStableSeconds", "diagnosticsLevel", "softCaptionEnabled", "fontSize"}) {
            (void)store.value(key);
        }
        // Read before anything is set. An absent value stays empty here, and must then be absent
        // after the reload too.
        kept = store.value("captionLanguage");
        // The first three bytes form one UTF-8 character and 0xFF is never valid UTF-8, so the
        // check after the reload asks only that a value is there, not that it is equal.
        store.set("fuzzWritten", DefaultsValue(std::string("\xE5\x86\x99\xFF")));
        store.set("fuzzNumber", DefaultsValue(2.5));
        store.flush();
        persisted = store.persists();
        FuzzSupport::require(!store.setAsidePath() || std::filesystem::exists(*store.setAsidePath()),
                             "the unreadable file was not kept where the store says");
    }
    // A store that does not persist leaves nothing on disk to compare.
    if (!persisted) return 0;

    JsonDefaultsStore reopened(file);
    FuzzSupport::require(!reopened.setAsidePath(), "the store's own file is unreadable the next time");
    FuzzSupport::require(reopened.value("fuzzNumber") == DefaultsValue(2.5), "a written double was lost");
    FuzzSupport::require(reopened.value("fuzzWritten").has_value(), "a written text was lost");
    FuzzSupport::require(reopened.value("captionLanguage") == kept, "a loaded value changed on the way to disk");
    return 0;
}
