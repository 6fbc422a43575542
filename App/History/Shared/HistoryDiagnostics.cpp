/*
 * Turns history rows, lists and selections into JSON maps for event fields, keeping no state
 * between calls. Optional ids go through idText, so a missing one appears as an empty string and
 * not as null or a left-out key.
 */
#include "App/History/Shared/HistoryDiagnostics.hpp"

#include <algorithm>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::HistoryDiagnostics {

// The prefix lets one flat map describe several rows: "selected" gives selectedExists, selectedID
// and so on. Without a row only the Exists key is there, so a reader has to check it first. The
// note is recorded by its length and the file path by its presence, not by their text.
nlohmann::json itemFields(const HistoryItem* item, std::string_view prefix) {
    const std::string p(prefix);
    nlohmann::json fields = nlohmann::json::object();
    if (item == nullptr) {
        fields[p + "Exists"] = false;
        return fields;
    }
    fields[p + "Exists"] = true;
    fields[p + "ID"] = item->id.uuidString();
    fields[p + "RecordingID"] = idText(item->recordingID);
    fields[p + "Live"] = item->live;
    fields[p + "HasBilingualTranscript"] = item->hasBilingualTranscript;
    fields[p + "DurationText"] = item->dur;
    fields[p + "ByteCount"] = item->byteCount;
    fields[p + "StartedAt"] = item->startedAt;
    fields[p + "HasFilePath"] = item->filePath.has_value();
    fields[p + "NoteCharacters"] = UnicodeText::characterCount(item->note);
    return fields;
}

nlohmann::json listFields(const std::vector<HistoryItem>& items) {
    std::int64_t live = 0, bilingual = 0, bytes = 0;
    for (const auto& item : items) {
        live += item.live ? 1 : 0;
        bilingual += item.hasBilingualTranscript ? 1 : 0;
        bytes += item.byteCount;
    }
    // Each inner list is a pair that starts with a string, so nlohmann::json builds an object here
    // and not an array of arrays.
    return {{"itemCount", items.size()},
            {"liveItemCount", live},
            {"bilingualItemCount", bilingual},
            {"totalByteCount", bytes}};
}

nlohmann::json selectedIDFields(const std::optional<Uuid>& selectedID, const std::optional<Uuid>& detailID,
                                const std::set<Uuid>& selectedIDs) {
    return {{"selectedID", idText(selectedID)},
            {"detailID", idText(detailID)},
            {"multiSelectedCount", selectedIDs.size()},
            {"multiSelectedIDs", uuidStrings(selectedIDs)}};
}

std::vector<std::string> uuidStrings(const std::set<Uuid>& ids) {
    std::vector<std::string> texts;
    texts.reserve(ids.size());
    for (const auto& id : ids) texts.push_back(id.uuidString());
    // The set follows Uuid's own ordering; sorting the texts makes the result independent of it.
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::string idText(const std::optional<Uuid>& id) { return id ? id->uuidString() : std::string(); }

}  // namespace lumenvale::HistoryDiagnostics
