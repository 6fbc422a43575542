#pragma once
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/History/Shared/HistoryItem.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// The fields every history event uses for its rows, lists and selections, so that all of them describe a row in
// the same words. Pure; any thread.
namespace HistoryDiagnostics {

// prefix+"Exists" = false for no row; otherwise the ten keys Exists, ID, RecordingID, Live, HasBilingualTranscript,
// DurationText, ByteCount, StartedAt, HasFilePath and NoteCharacters behind the prefix.
nlohmann::json itemFields(const HistoryItem* item, std::string_view prefix);
inline nlohmann::json itemFields(const std::optional<HistoryItem>& item, std::string_view prefix) {
    return itemFields(item ? &*item : nullptr, prefix);
}
// "itemCount", "liveItemCount", "bilingualItemCount", "totalByteCount".
nlohmann::json listFields(const std::vector<HistoryItem>& items);
// "selectedID", "detailID" (empty when none), "multiSelectedCount", "multiSelectedIDs" (sorted).
nlohmann::json selectedIDFields(const std::optional<Uuid>& selectedID, const std::optional<Uuid>& detailID,
                                const std::set<Uuid>& selectedIDs);
// Upper-case texts of the set in ascending text order.
std::vector<std::string> uuidStrings(const std::set<Uuid>& ids);
// The upper-case text, or the empty text for none.
std::string idText(const std::optional<Uuid>& id);

}  // namespace HistoryDiagnostics

}  // namespace lumenvale
