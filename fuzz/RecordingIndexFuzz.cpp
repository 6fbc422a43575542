// The recording index (recordings.json) as the catalog loads it at start: every entry that reads is written back
// in a form that reads the same, and start-up healing keeps every entry it was given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>

#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingIndexFile.hpp"
#include "fuzz/FuzzCatalog.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzCatalog harness;
    FuzzSupport::clearScratchFolder();
    const auto index = FuzzSupport::writeScratchFile("base/recordings.json", data, size);

    const auto contents = RecordingIndexFile::read(index);
    if (const auto written = RecordingIndexFile::encode(contents.entries)) {
        const auto copy = FuzzSupport::writeScratchFile("copy.json", *written);
        const auto reread = RecordingIndexFile::read(copy);
        FuzzSupport::require(reread.condition != RecordingIndexFile::Condition::damaged,
                             "a written index does not read cleanly");
        FuzzSupport::require(reread.entries == contents.entries, "a written index reads back differently");
    }

    harness.run(harness.catalog.healStaleRecordings());
    const auto healed = harness.run(harness.catalog.load());
    std::set<Uuid> kept;
    for (const auto& entry : healed) kept.insert(entry.id);
    for (const auto& entry : contents.entries) {
        FuzzSupport::require(kept.count(entry.id) == 1, "healing lost an entry that had read");
    }
    return 0;
}
