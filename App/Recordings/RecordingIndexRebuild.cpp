#include "App/Recordings/RecordingIndexRebuild.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <set>

#include "App/Recordings/DateText.hpp"
#include "App/Recordings/RecordingAudioProbe.hpp"
#include "App/Recordings/RecordingIndexSalvage.hpp"
#include "Core/Runtime/Files/DataFolder.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::RecordingIndexRebuild {
namespace {

namespace fs = std::filesystem;

// "<yyyyMMdd-HHmmss>-<first eight digits>" as the recorder names a session; the time is the wall clock of the zone
// the session was recorded in.
struct SessionName {
    std::tm wallClock{};
    double wallSeconds = 0;  // the wall clock read as if it were UTC
    std::string idPrefix;    // upper case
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
    std::tm wall{};
    wall.tm_year = number(0, 4) - 1900;
    wall.tm_mon = number(4, 2) - 1;
    wall.tm_mday = number(6, 2);
    wall.tm_hour = number(9, 2);
    wall.tm_min = number(11, 2);
    wall.tm_sec = number(13, 2);
    std::tm utc = wall;
    const std::time_t seconds = ::timegm(&utc);
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    std::string prefix(stem.substr(16));
    std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return SessionName{wall, static_cast<double>(seconds), std::move(prefix)};
}

// When a session began, whatever the zone now. The name holds the recording zone's wall clock; the file's last
// change (the end of the recording, or its compression just after) is a true instant, so the two tell that zone's
// offset from UTC, which is a whole quarter hour. Only a file changed long after its recording (a copy, an edit)
// leaves the zone unknown: then the name is read in today's zone, the best guess left.
double sessionStart(const SessionName& name, double modified, double duration) {
    constexpr double quarterHour = 900;
    constexpr double widestOffset = 14 * 3600;
    const double apart = name.wallSeconds + duration - modified;
    const double offset = std::round(apart / quarterHour) * quarterHour;
    if (modified > 0 && std::abs(offset) <= widestOffset && std::abs(apart - offset) <= quarterHour / 3) {
        return name.wallSeconds - offset;
    }
    std::tm local = name.wallClock;
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    return seconds == static_cast<std::time_t>(-1) ? name.wallSeconds : static_cast<double>(seconds);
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
        // Bounded: one slow or enormous file is listed with what decoded in time, the others are not kept waiting.
        if (auto measured = RecordingAudioProbe::measure(file, RecordingAudioProbe::Decode::whenLengthUnknown,
                                                         nullptr, RecordingAudioProbe::rebuildBounds);
            measured && measured->duration > 0) {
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

// The identifiers of the transcript sidecars, by the eight digits a session's name holds: listed once for the
// whole rebuild, so thousands of sessions cost one pass over the folder, not one each.
using SidecarIdentifiers = std::map<std::string, std::set<Uuid>, std::less<>>;

SidecarIdentifiers sidecarIdentifiers(const fs::path& transcripts) {
    SidecarIdentifiers found;
    if (!DataFolder::isReal(transcripts)) return found;
    std::error_code error;
    fs::directory_iterator it(transcripts, error);
    for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 36) continue;
        if (auto id = Uuid::parse(std::string_view(name).substr(0, 36))) {
            found[id->uuidString().substr(0, 8)].insert(*id);
        }
    }
    return found;
}

// A session whose identifier nothing remembers gets the one of its transcript sidecars when exactly one begins with
// the digits its name holds, so its texts stay with it.
std::optional<Uuid> sidecarIdentifier(const SidecarIdentifiers& sidecars, std::string_view prefix) {
    const auto found = sidecars.find(prefix);
    if (found == sidecars.end() || found->second.size() != 1) return std::nullopt;
    return *found->second.begin();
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

// The length of the valid UTF-8 character at `at`, or 0.
std::size_t validCharacterLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

// The entries an old index remembers, by the stem of their file and by their identifier, in the order remembered.
class RememberedEntries {
public:
    explicit RememberedEntries(const std::vector<RecordingMetadata>& entries) : entries_(entries) {
        for (std::size_t at = 0; at < entries.size(); ++at) {
            byStem_[stemOf(entries[at].filePath)].push_back(at);
            byID_[entries[at].id].push_back(at);
        }
    }

    // The first remembered entry, in the order remembered, that names this file or its identifier and whose
    // identifier is not used yet.
    const RecordingMetadata* firstUnused(const std::string& stem, const std::set<Uuid>& usedIDs) const {
        const auto firstOf = [&](const std::vector<std::size_t>* positions) -> std::optional<std::size_t> {
            if (positions == nullptr) return std::nullopt;
            for (const auto at : *positions) {
                if (!usedIDs.contains(entries_[at].id)) return at;
            }
            return std::nullopt;
        };
        const auto byName = byStem_.find(stem);
        const auto named = Uuid::parse(stem);
        const auto byID = named ? byID_.find(*named) : byID_.end();
        const auto atName = firstOf(byName == byStem_.end() ? nullptr : &byName->second);
        const auto atID = firstOf(byID == byID_.end() ? nullptr : &byID->second);
        if (!atName && !atID) return nullptr;
        return &entries_[std::min(atName.value_or(SIZE_MAX), atID.value_or(SIZE_MAX))];
    }

private:
    const std::vector<RecordingMetadata>& entries_;
    std::map<std::string, std::vector<std::size_t>> byStem_;
    std::map<Uuid, std::vector<std::size_t>> byID_;
};

// A found recording's times, file and audio facts, from its file and what an old index remembers of it.
void describeFoundAudio(RecordingMetadata& entry, const fs::path& file, const RecordingAudioProbe::Measure& measured,
                        const RecordingMetadata* memory, const std::optional<SessionName>& session) {
    if (memory != nullptr && memory->startedAt > 0) {
        entry.startedAt = memory->startedAt;
    } else if (session) {
        entry.startedAt = sessionStart(*session, modificationTime(file), measured.duration);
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
}

}  // namespace

std::size_t giveFilesNamesTheIndexCanHold(const fs::path& recordingsDirectory) {
    if (!DataFolder::isReal(recordingsDirectory)) return 0;
    std::vector<fs::path> unnameable;
    std::error_code error;
    fs::directory_iterator it(recordingsDirectory, error);
    for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
        if (!UnicodeText::isValidUtf8(it->path().filename().native())) unnameable.push_back(it->path());
    }
    std::size_t renamed = 0;
    for (const auto& file : unnameable) {
        const std::string name = file.filename().native();
        std::string readable;
        for (std::size_t at = 0; at < name.size();) {
            if (const std::size_t length = validCharacterLength(name, at)) {
                readable.append(name, at, length);
                at += length;
                continue;
            }
            const auto latin1 = static_cast<unsigned char>(name[at++]);
            readable += static_cast<char>(0xC0 | (latin1 >> 6));
            readable += static_cast<char>(0x80 | (latin1 & 0x3F));
        }
        const fs::path target = file.parent_path() / readable;
        std::error_code statusError;
        if (fs::exists(fs::symlink_status(target, statusError))) continue;
        std::error_code renameError;
        fs::rename(file, target, renameError);
        if (!renameError) ++renamed;
    }
    return renamed;
}

void completeSessionWavHeaders(const fs::path& recordingsDirectory) {
    for (const auto& [stem, group] : audioFileGroups(recordingsDirectory)) {
        if (!sessionName(stem)) continue;
        for (const auto& file : group.files) {
            if (hasExtension(file, ".wav")) (void)RecordingAudioProbe::sessionWav(file, true);
        }
    }
}

bool fileNameBelongsTo(std::string_view fileName, const Uuid& id) {
    const std::string stem = fs::path(fileName).stem().string();
    const std::string text = id.uuidString();
    if (auto parsed = Uuid::parse(stem)) return *parsed == id;
    const auto session = sessionName(stem);
    return session && text.starts_with(session->idPrefix);
}

std::vector<RecordingMetadata> remembered(std::string_view bytes) { return RecordingIndexSalvage::entries(bytes); }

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

    std::optional<SidecarIdentifiers> sidecars;
    const RememberedEntries rememberedEntries(sources.remembered);
    const auto groups = audioFileGroups(sources.recordingsDirectory);
    std::size_t done = 0;
    for (const auto& [stem, group] : groups) {
        if (sources.progress) sources.progress(done++, groups.size());
        if (claimedStems.contains(stem)) continue;
        // A recording with no audio is not listed, whatever found it.
        auto listed = listedFile(group);
        if (!listed) continue;
        const auto& [file, measured] = *listed;
        const auto session = sessionName(stem);

        const RecordingMetadata* memory = rememberedEntries.firstUnused(stem, usedIDs);

        RecordingMetadata entry;
        if (memory != nullptr) {
            entry.id = memory->id;
        } else if (auto named = Uuid::parse(stem); named && !usedIDs.contains(*named)) {
            entry.id = *named;
        } else if (auto sidecar = session ? sidecarIdentifier(sidecars ? *sidecars
                                                                       : sidecars.emplace(sidecarIdentifiers(
                                                                             sources.transcriptsDirectory)),
                                                              session->idPrefix)
                                          : std::nullopt;
                   sidecar && !usedIDs.contains(*sidecar)) {
            entry.id = *sidecar;
        } else {
            entry.id = identifierOfName(file.filename().string());
        }
        if (!usedIDs.insert(entry.id).second) continue;

        describeFoundAudio(entry, file, measured, memory, session);
        result.entries.push_back(std::move(entry));
        ++result.recovered;
    }

    if (sources.progress) sources.progress(groups.size(), groups.size());
    const auto key = [](const RecordingMetadata& entry) {
        return std::isfinite(entry.startedAt) ? entry.startedAt : 0.0;
    };
    std::stable_sort(result.entries.begin(), result.entries.end(),
                     [&](const RecordingMetadata& a, const RecordingMetadata& b) { return key(a) > key(b); });
    return result;
}

}  // namespace lumenvale::RecordingIndexRebuild
