#include "App/Recordings/RecordingIndexRebuild.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <map>
#include <optional>
#include <set>

#include "App/Recordings/DateText.hpp"
#include "App/Recordings/RecordingAudioProbe.hpp"
#include "Core/Runtime/DataFolder.hpp"
#include "Core/Runtime/Json.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::RecordingIndexRebuild {
namespace {

namespace fs = std::filesystem;

// "<yyyyMMdd-HHmmss>-<first eight digits>" as the recorder names a session; the time is local.
struct SessionName {
    double startedAt = 0;
    std::string idPrefix;  // upper case
};

std::optional<SessionName> sessionName(std::string_view stem) {
    if (stem.size() != 24 || stem[8] != '-' || stem[15] != '-') return std::nullopt;
    for (std::size_t i = 0; i < stem.size(); ++i) {
        if (i == 8 || i == 15) continue;
        const auto c = static_cast<unsigned char>(stem[i]);
        if (i < 15 ? !std::isdigit(c) : !std::isxdigit(c)) return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t count) {
        return std::stoi(std::string(stem.substr(at, count)));
    };
    std::tm local{};
    local.tm_year = number(0, 4) - 1900;
    local.tm_mon = number(4, 2) - 1;
    local.tm_mday = number(6, 2);
    local.tm_hour = number(9, 2);
    local.tm_min = number(11, 2);
    local.tm_sec = number(13, 2);
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    std::string prefix(stem.substr(16));
    std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return SessionName{static_cast<double>(seconds), std::move(prefix)};
}

std::string stemOf(const std::string& filePath) { return fs::path(filePath).stem().string(); }

// The audio files of one recording: a session's WAV and the M4A it is compressed into share their name.
struct FileGroup {
    std::string stem;
    std::vector<fs::path> files;
};

std::map<std::string, FileGroup> audioFileGroups(const fs::path& recordings) {
    std::map<std::string, FileGroup> groups;
    if (!DataFolder::isReal(recordings)) return groups;
    std::error_code error;
    fs::directory_iterator it(recordings, error);
    for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const auto& path = it->path();
        const std::string name = path.filename().string();
        if (name.starts_with(".") || !path.has_extension()) continue;
        std::error_code statusError;
        if (fs::symlink_status(path, statusError).type() != fs::file_type::regular) continue;
        auto& group = groups[path.stem().string()];
        group.stem = path.stem().string();
        group.files.push_back(path);
    }
    return groups;
}

bool hasExtension(const fs::path& file, std::string_view extension) {
    return UnicodeText::lowercased(file.extension().string()) == extension;
}

std::string audioFormatOf(const fs::path& file) {
    if (hasExtension(file, ".wav")) return "wav/pcm_s16le";
    if (hasExtension(file, ".m4a")) return "m4a/aac";
    return UnicodeText::lowercased(file.extension().string().substr(1));
}

// The file a group is listed with: the session's WAV before a compression that may have been cut short, then
// anything that holds audio.
std::optional<std::pair<fs::path, RecordingAudioProbe::Measure>> listedFile(FileGroup group) {
    std::stable_sort(group.files.begin(), group.files.end(), [](const fs::path& a, const fs::path& b) {
        return hasExtension(a, ".wav") && !hasExtension(b, ".wav");
    });
    for (const auto& file : group.files) {
        if (hasExtension(file, ".pcm")) continue;  // raw samples say nothing of their rate
        if (auto measured = RecordingAudioProbe::measure(file); measured && measured->duration > 0) {
            return std::pair{file, *measured};
        }
    }
    return std::nullopt;
}

double modificationTime(const fs::path& file) {
    std::error_code error;
    const auto time = fs::last_write_time(file, error);
    if (error) return 0;
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration<double>(system.time_since_epoch()).count();
}

// A session whose identifier nothing remembers gets the one of its transcript sidecars when exactly one begins with
// the digits its name holds, so its texts stay with it.
std::optional<Uuid> sidecarIdentifier(const fs::path& transcripts, std::string_view prefix) {
    if (!DataFolder::isReal(transcripts)) return std::nullopt;
    std::set<Uuid> found;
    std::error_code error;
    fs::directory_iterator it(transcripts, error);
    for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 36) continue;
        auto id = Uuid::parse(std::string_view(name).substr(0, 36));
        if (id && id->uuidString().starts_with(prefix)) found.insert(*id);
    }
    if (found.size() != 1) return std::nullopt;
    return *found.begin();
}

// The same file name gives the same identifier in every run, so a list made again while the index stays unreadable
// keeps its selection.
Uuid identifierOfName(std::string_view name) {
    std::uint64_t low = 0xcbf29ce484222325ull;
    std::uint64_t high = 0x84222325cbf29ce4ull;
    for (const unsigned char c : name) {
        low = (low ^ c) * 0x100000001b3ull;
        high = (high ^ c) * 0x100000001b3ull + low;
    }
    Uuid::Bytes bytes{};
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(high >> (8 * i));
        bytes[8 + i] = static_cast<std::uint8_t>(low >> (8 * i));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x80);  // version 8: made here, not random
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

template <class T>
std::optional<T> member(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) return std::nullopt;
    if constexpr (std::is_same_v<T, std::string>) {
        if (found->is_string()) return found->template get<std::string>();
    } else {
        if (found->is_number()) return found->template get<T>();
    }
    return std::nullopt;
}

void collectRemembered(const nlohmann::json& value, std::vector<RecordingMetadata>& found, int depth) {
    if (depth > Json::maxParseDepth) return;
    if (value.is_object()) {
        const auto id = member<std::string>(value, "id");
        const auto filePath = member<std::string>(value, "filePath");
        if (id && filePath && Uuid::parse(*id)) {
            RecordingMetadata entry;
            entry.id = *Uuid::parse(*id);
            entry.filePath = *filePath;
            if (const auto started = member<std::string>(value, "startedAt")) {
                entry.startedAt = DateText::parseISO8601(*started).value_or(0);
            }
            if (const auto ended = member<std::string>(value, "endedAt")) entry.endedAt = DateText::parseISO8601(*ended);
            entry.note = member<std::string>(value, "note");
            found.push_back(std::move(entry));
            return;
        }
        for (const auto& [key, element] : value.items()) collectRemembered(element, found, depth + 1);
    } else if (value.is_array()) {
        for (const auto& element : value) collectRemembered(element, found, depth + 1);
    }
}

}  // namespace

bool fileNameBelongsTo(std::string_view fileName, const Uuid& id) {
    const std::string stem = fs::path(fileName).stem().string();
    const std::string text = id.uuidString();
    if (auto parsed = Uuid::parse(stem)) return *parsed == id;
    const auto session = sessionName(stem);
    return session && text.starts_with(session->idPrefix);
}

std::vector<RecordingMetadata> remembered(std::string_view bytes) {
    std::vector<RecordingMetadata> found;
    if (auto document = Json::parse(bytes)) collectRemembered(*document, found, 0);
    return found;
}

Result rebuild(const Sources& sources) {
    Result result;
    std::set<Uuid> usedIDs;
    std::set<std::string> claimedStems;
    const auto recordings = fs::weakly_canonical(sources.recordingsDirectory);
    for (const auto& entry : sources.readable) {
        if (!usedIDs.insert(entry.id).second) continue;
        result.entries.push_back(entry);
        std::error_code error;
        if (fs::weakly_canonical(fs::path(entry.filePath).parent_path(), error) == recordings && !error) {
            claimedStems.insert(stemOf(entry.filePath));
        }
    }

    for (auto& [stem, group] : audioFileGroups(sources.recordingsDirectory)) {
        if (claimedStems.contains(stem)) continue;
        // A recording with no audio is not listed, whatever found it.
        auto listed = listedFile(group);
        if (!listed) continue;
        const auto& [file, measured] = *listed;
        const auto session = sessionName(stem);

        const RecordingMetadata* memory = nullptr;
        for (const auto& candidate : sources.remembered) {
            if (usedIDs.contains(candidate.id)) continue;
            if (stemOf(candidate.filePath) == stem || (Uuid::parse(stem) && *Uuid::parse(stem) == candidate.id)) {
                memory = &candidate;
                break;
            }
        }

        RecordingMetadata entry;
        if (memory != nullptr) {
            entry.id = memory->id;
        } else if (auto named = Uuid::parse(stem); named && !usedIDs.contains(*named)) {
            entry.id = *named;
        } else if (auto sidecar = session ? sidecarIdentifier(sources.transcriptsDirectory, session->idPrefix)
                                          : std::nullopt;
                   sidecar && !usedIDs.contains(*sidecar)) {
            entry.id = *sidecar;
        } else {
            entry.id = identifierOfName(file.filename().string());
        }
        if (!usedIDs.insert(entry.id).second) continue;

        if (memory != nullptr && memory->startedAt > 0) {
            entry.startedAt = memory->startedAt;
        } else if (session) {
            entry.startedAt = session->startedAt;
        } else {
            entry.startedAt = std::floor(modificationTime(file));
        }
        entry.duration = measured.duration;
        entry.endedAt = DateText::nearestWritable(entry.startedAt + measured.duration);
        entry.filePath = file.string();
        entry.byteCount = measured.byteCount;
        entry.audioFormat = audioFormatOf(file);
        if (measured.sampleRate > 0) entry.sampleRate = measured.sampleRate;
        if (measured.channelCount > 0) entry.channelCount = measured.channelCount;
        if (memory != nullptr && memory->note && !memory->note->empty()) entry.note = memory->note;
        result.entries.push_back(std::move(entry));
        ++result.recovered;
    }

    const auto key = [](const RecordingMetadata& entry) {
        return std::isfinite(entry.startedAt) ? entry.startedAt : 0.0;
    };
    std::stable_sort(result.entries.begin(), result.entries.end(),
                     [&](const RecordingMetadata& a, const RecordingMetadata& b) { return key(a) > key(b); });
    return result;
}

}  // namespace lumenvale::RecordingIndexRebuild
