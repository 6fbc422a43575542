/*
 * Erases recordings from the disk, the runtime log and the index. A single deletion runs inside
 * the index's mutate: it finds the entry, derives its audio paths, removes those files and the
 * sidecars, then the diagnostics runs whose JSON names the id, hands the id and file names to the
 * log, and erases the entry last. Deleting everything needs no such matching: it removes whole
 * folders, then makes them again with an empty index.
 */
#include "App/Recordings/RecordingDeletion.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "App/Recordings/RecordingFolders.hpp"
#include "Core/Log/LumenvaleFileLogger.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Runtime/Files/DataFolder.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Core/Runtime/Json/Json.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// Searches the whole tree, so a "recordingID" counts at whatever depth it sits. The ids in
// `lowerIDs` must already be lower case, since only the document's text is lowered here: "AB-1" in
// the file matches "ab-1" in the set.
bool jsonObjectContainsRecordingID(const nlohmann::json& value, const std::set<std::string>& lowerIDs) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key() == "recordingID" && it.value().is_string()) {
                std::string text = it.value().get<std::string>();
                std::transform(text.begin(), text.end(), text.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                if (lowerIDs.count(text)) return true;
            }
            if (jsonObjectContainsRecordingID(it.value(), lowerIDs)) return true;
        }
    } else if (value.is_array()) {
        for (const auto& element : value) {
            if (jsonObjectContainsRecordingID(element, lowerIDs)) return true;
        }
    }
    return false;
}

// A run's JSON files are far smaller than an index.
constexpr std::uint64_t runDocumentByteLimit = 16ull * 1024 * 1024;

}  // namespace

// Both callbacks hold the logger by reference, so it must outlive this RuntimeLog and its copies.
RecordingDeletion::RuntimeLog RecordingDeletion::RuntimeLog::of(LumenvaleFileLogger& log) {
    return {[&log](const std::set<Uuid>& ids, const std::set<std::string>& texts) { log.deleteEntries(ids, texts); },
            [&log] { log.deleteAllLogs(); }};
}

RecordingDeletion::RecordingDeletion(const RecordingPaths& paths, RecordingIndexStore& index,
                                     const RecordingSidecarStore& sidecars, RuntimeLog runtimeLog)
    : paths_(paths), index_(index), sidecars_(sidecars), runtimeLog_(std::move(runtimeLog)) {}

std::vector<fs::path> RecordingDeletion::audioArtifacts(const RecordingMetadata& entry) const {
    std::vector<fs::path> artifacts;
    // Refused before the text is normalised: "a.wav\0/../x.wav" would otherwise become x.wav. The system reads a
    // path only up to a NUL, so such a path names some other file than it says.
    if (entry.filePath.empty() || entry.filePath.find('\0') != std::string::npos) return artifacts;
    // Normalising works on the text alone, so "Recordings/x/../a.wav" is judged and removed as
    // "Recordings/a.wav"; links are not resolved.
    const fs::path file = fs::path(entry.filePath).lexically_normal();
    artifacts.push_back(file);
    if (paths_.isInRecordingsDirectory(file)) {
        // For "a.wav" this yields three paths, a.wav, a.m4a and a.pcm, as the entry's own file is
        // already listed. An entry outside the folder keeps just its own path, so no neighbours of
        // a user's file are touched.
        for (const char* extension : {".wav", ".m4a", ".pcm"}) {
            auto sibling = file;
            sibling.replace_extension(extension);
            if (std::find(artifacts.begin(), artifacts.end(), sibling) == artifacts.end()) {
                artifacts.push_back(sibling);
            }
        }
    }
    return artifacts;
}

void RecordingDeletion::deleteArtifacts(const RecordingMetadata& entry) const {
    for (const auto& url : audioArtifacts(entry)) {
        if (!paths_.isInRecordingsDirectory(url)) {
            LumenvaleLog::storage().notice(
                [&] { return "Lumenvale kept audio outside the recordings folder: " + url.string(); });
            continue;
        }
        // Siblings are guesses from the name, so it is normal that some do not exist.
        std::error_code ignored;
        fs::remove(url, ignored);
    }
    // Sidecars go by id, so they are removed even when the entry has no usable audio path or its
    // audio was kept.
    sidecars_.removeAll(entry.id);
}

std::vector<fs::path> RecordingDeletion::diagnosticsRuns(const std::set<Uuid>& ids) const {
    if (ids.empty()) return {};
    std::set<std::string> lowerIDs;
    for (const auto& id : ids) {
        std::string text = id.uuidString();
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        lowerIDs.insert(std::move(text));
    }
    struct Run {
        fs::path url;
        std::optional<fs::file_time_type> modified;
    };
    std::vector<Run> runs;
    if (!DataFolder::isReal(paths_.diagnosticsDirectory())) return {};
    std::error_code error;
    fs::directory_iterator it(paths_.diagnosticsDirectory(), error);
    if (error) return {};
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        const auto& url = it->path();
        // Names with a leading dot are not taken for runs.
        if (url.filename().string().starts_with(".")) continue;
        std::error_code statusError;
        // The link itself is examined, not its target, so a link to a folder elsewhere is neither
        // searched nor handed to deleteRecording() for removal.
        if (!fs::is_directory(fs::symlink_status(url, statusError)) || statusError) continue;
        for (const char* name : {"recording.json", "manifest.json"}) {
            auto bytes = readWholeFile(url / name, runDocumentByteLimit);
            if (!bytes) continue;
            auto document = Json::parse(*bytes);
            if (!document || !jsonObjectContainsRecordingID(*document, lowerIDs)) continue;
            std::error_code timeError;
            auto modified = fs::last_write_time(url, timeError);
            runs.push_back({url, timeError ? std::nullopt : std::optional(modified)});
            // One match is enough; going on to manifest.json could list the same run twice.
            break;
        }
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        if (a.modified != b.modified) return a.modified > b.modified;  // an unknown date counts as the earliest
        // Equal or equally unknown dates fall back to the folder name, descending, so "run-2"
        // comes before "run-1" and the order does not depend on the directory listing.
        return a.url.filename().string() > b.url.filename().string();
    });
    std::vector<fs::path> urls;
    for (auto& run : runs) urls.push_back(std::move(run.url));
    return urls;
}

std::optional<fs::path> RecordingDeletion::newestDiagnosticsRun(const Uuid& id) const {
    auto urls = diagnosticsRuns({id});
    if (urls.empty()) return std::nullopt;
    return urls.front();
}

bool RecordingDeletion::deleteRecording(const Uuid& id) {
    return index_.mutate([&](std::vector<RecordingMetadata>& entries) {
        // An unknown id returns before anything on disk or in the log is touched.
        auto stored = std::find_if(entries.begin(), entries.end(),
                                   [&](const RecordingMetadata& entry) { return entry.id == id; });
        if (stored == entries.end()) return;
        // Log lines may hold a full path or a bare file name, so both are collected: an a.wav in
        // the Recordings folder gives three paths and three names, six texts in all.
        std::set<std::string> tokens;
        for (const auto& url : audioArtifacts(*stored)) {
            tokens.insert(url.string());
            tokens.insert(url.filename().string());
        }
        deleteArtifacts(*stored);
        for (const auto& url : diagnosticsRuns({id})) {
            std::error_code ignored;
            fs::remove_all(url, ignored);
        }
        if (runtimeLog_.deleteEntries) runtimeLog_.deleteEntries({id}, tokens);
        // Erasing invalidates `stored`, which the steps above still read, so it has to come last.
        entries.erase(stored);
    });
}

bool RecordingDeletion::deleteAll() {
    index_.forgetUnlisted();
    std::error_code ignored;
    fs::remove_all(paths_.recordingsDirectory(), ignored);
    fs::remove_all(paths_.transcriptsDirectory(), ignored);
    fs::remove_all(paths_.diagnosticsDirectory(), ignored);
    // Copies of unreadable indexes are history too.
    for (const auto& copy : RecordingIndexFile::keptAsideFiles(paths_.indexURL())) fs::remove(copy, ignored);
    if (runtimeLog_.deleteAllLogs) runtimeLog_.deleteAllLogs();
    // Keeps one reason for the log, Recordings before Transcripts; the empty index is saved only
    // once both folders are back.
    std::optional<std::string> failure;
    // Every folder removed above comes back empty, as on a first start.
    const std::error_code transcripts =
        DataFolder::prepareInside(paths_.appSupportBase(), paths_.transcriptsDirectory().filename());
    if (auto error = RecordingFolders::prepare(paths_)) {
        failure = error.message();
    } else if (transcripts) {
        failure = transcripts.message();
    } else {
        // A fresh Contents is what reading an absent index gives, so no earlier damage or read
        // failure is carried into this save.
        if (auto error = index_.save({}, RecordingIndexFile::Contents{})) failure = error->message;
    }
    if (failure) {
        LumenvaleLog::storage().error([&] { return "Lumenvale failed to clear recording catalog: " + *failure; });
        return false;
    }
    return true;
}

}  // namespace lumenvale
