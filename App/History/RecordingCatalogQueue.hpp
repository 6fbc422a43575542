#pragma once
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "App/History/RecordingIndexFile.hpp"
#include "App/History/RecordingMetadata.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// What the catalog's operations share: the index queue and the read-modify-write cycle on it.
namespace RecordingCatalogQueue {

// Runs `work` on "Lumenvale.RecordingCatalog.index" and waits; already on that queue, it runs inline.
void run(const std::function<void()>& work);

// Reads the index, logging every entry or document it had to skip.
RecordingIndexFile::Contents readIndex();

// The cycle: prepare the folders, read, apply `change`, sort newest first (stable), save. True when saved.
// An index that exists but cannot be read is not replaced; a damaged one is kept aside before it is.
bool mutateIndex(const std::function<void(std::vector<RecordingMetadata>&)>& change);

// Saves outside the cycle (start-up repairs and clearing); returns the failure's description.
std::optional<std::string> save(const std::vector<RecordingMetadata>& entries,
                                const RecordingIndexFile::Contents& previous);

void postCatalogDidChange();
void postTranscriptDidUpdate(const Uuid& id);

}  // namespace RecordingCatalogQueue

}  // namespace lumenvale
