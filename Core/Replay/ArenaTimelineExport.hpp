#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Caption/CaptionCore.hpp"
#include "Core/Caption/CaptionSegment.hpp"
#include "Core/Caption/EngineCapabilities.hpp"
#include "Core/Runtime/Json/JsonFieldMap.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// The timeline document of one captioning run: engine, capabilities, caption settings and every committed
// sentence with its words, times relative to one instant t0. Written for analysis tools; never read back here.
//
// JSON members carry the field names. Optional fields are left out when empty (never null); every other field
// is always written. Reading requires every non-optional member, accepts missing or null optional ones and
// ignores unknown ones. A non-finite number makes the whole document fail to encode.
namespace ArenaTimelineExport {

struct Run {
    std::string id;
    double startedWall = 0;  // seconds since 1970
    std::string audioFile;
    double audioDurationSec = 0;
    std::string importMode;  // "replay" or "live"
    double sampleRate = 0;

    static const JsonFieldMap<Run>& jsonFields();
    friend bool operator==(const Run&, const Run&) = default;
};

struct Caps {
    bool punctuatesNatively = false;
    bool selfSegments = false;
    bool streamsWordByWord = false;
    bool providesWordTimestamps = false;
    bool isOnline = false;

    static const JsonFieldMap<Caps>& jsonFields();
    friend bool operator==(const Caps&, const Caps&) = default;
};

struct Config {
    bool segment = false;
    bool freeze = false;
    bool clauseLevel = false;
    bool softClauseLevel = false;
    double freezeStableSeconds = 0;
    int smoothPaceMS = 0;
    bool partialPunctuation = false;

    static const JsonFieldMap<Config>& jsonFields();
    friend bool operator==(const Config&, const Config&) = default;
};

// Times are seconds after t0.
struct Word {
    std::string w;
    std::optional<double> firstSeenAt;
    std::optional<double> revealedAt;
    std::optional<double> audioStart;
    std::optional<double> audioEnd;

    static const JsonFieldMap<Word>& jsonFields();
    friend bool operator==(const Word&, const Word&) = default;
};

// One committed caption sentence; times are seconds after t0.
struct Segment {
    std::string id;  // upper-case canonical UUID text
    std::string text;
    std::optional<std::string> translatedText;
    std::optional<std::string> translationError;
    std::string freezeKind;  // "none", "soft", "ours" or "engine"
    double startedAt = 0;
    std::optional<double> endedAt;
    std::optional<double> firstSeenAt;
    std::optional<double> audioStart;
    std::optional<double> audioEnd;
    std::optional<double> committedAt;
    int revisionCount = 0;
    std::optional<std::vector<Word>> words;

    static const JsonFieldMap<Segment>& jsonFields();
    friend bool operator==(const Segment&, const Segment&) = default;
};

struct Engine {
    std::string optionID;
    std::string title;
    Caps caps;
    Config config;
    std::vector<Segment> segments;

    static const JsonFieldMap<Engine>& jsonFields();
    friend bool operator==(const Engine&, const Engine&) = default;
};

struct Reference {
    std::optional<std::string> srt;

    static const JsonFieldMap<Reference>& jsonFields();
    friend bool operator==(const Reference&, const Reference&) = default;
};

struct File {
    int schemaVersion = 1;
    Run run;
    std::vector<Engine> engines;
    Reference reference;

    static const JsonFieldMap<File>& jsonFields();
    friend bool operator==(const File&, const File&) = default;
};

using WordEventMap = std::unordered_map<Uuid, std::vector<CaptionCore::WordEvent>>;

// One engine entry from a run's committed segments and word events, every time made relative to t0 (a time of
// 0 or below counts as unknown). Reads nothing else.
Engine buildEngine(std::string optionID, std::string title, const EngineCapabilities& caps, const Config& config,
                   const std::vector<CaptionSegment>& segments, const WordEventMap& wordEvents, double t0);

nlohmann::json toJson(const File& file);
// nullopt when a required member is missing or any member has the wrong type.
std::optional<File> fromJson(const nlohmann::json& json);

// Pretty-printed with sorted keys at every level; nullopt when a number is not finite.
std::optional<std::string> encode(const File& file);
std::optional<File> decode(std::string_view text);

}  // namespace ArenaTimelineExport

}  // namespace lumenvale
