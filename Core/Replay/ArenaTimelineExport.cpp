#include "Core/Replay/ArenaTimelineExport.hpp"

#include "Core/Runtime/Json.hpp"

namespace lumenvale::ArenaTimelineExport {
namespace {

using nlohmann::json;

std::string_view freezeKindText(FreezeKind kind) {
    switch (kind) {
        case FreezeKind::none:
            return "none";
        case FreezeKind::soft:
            return "soft";
        case FreezeKind::ours:
            return "ours";
        case FreezeKind::engine:
            return "engine";
    }
    return "none";
}

template <class T>
void putOptional(json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

int requireInt32(const json& object, std::string_view key) {
    const auto value = Json::requireInt(object, key);
    if (value < INT32_MIN || value > INT32_MAX) throw JsonDecodeError(std::string(key) + " is out of range");
    return static_cast<int>(value);
}

json wordJson(const Word& word) {
    json object = {{"w", word.w}};
    putOptional(object, "firstSeenAt", word.firstSeenAt);
    putOptional(object, "revealedAt", word.revealedAt);
    putOptional(object, "audioStart", word.audioStart);
    putOptional(object, "audioEnd", word.audioEnd);
    return object;
}

json segmentJson(const Segment& segment) {
    json object = {
        {"id", segment.id},
        {"text", segment.text},
        {"freezeKind", segment.freezeKind},
        {"startedAt", segment.startedAt},
        {"revisionCount", segment.revisionCount},
    };
    putOptional(object, "translatedText", segment.translatedText);
    putOptional(object, "translationError", segment.translationError);
    putOptional(object, "endedAt", segment.endedAt);
    putOptional(object, "firstSeenAt", segment.firstSeenAt);
    putOptional(object, "audioStart", segment.audioStart);
    putOptional(object, "audioEnd", segment.audioEnd);
    putOptional(object, "committedAt", segment.committedAt);
    if (segment.words) {
        json words = json::array();
        for (const auto& word : *segment.words) words.push_back(wordJson(word));
        object["words"] = std::move(words);
    }
    return object;
}

json engineJson(const Engine& engine) {
    json segments = json::array();
    for (const auto& segment : engine.segments) segments.push_back(segmentJson(segment));
    return {
        {"optionID", engine.optionID},
        {"title", engine.title},
        {"caps",
         {{"punctuatesNatively", engine.caps.punctuatesNatively},
          {"selfSegments", engine.caps.selfSegments},
          {"streamsWordByWord", engine.caps.streamsWordByWord},
          {"providesWordTimestamps", engine.caps.providesWordTimestamps},
          {"isOnline", engine.caps.isOnline}}},
        {"config",
         {{"segment", engine.config.segment},
          {"freeze", engine.config.freeze},
          {"clauseLevel", engine.config.clauseLevel},
          {"softClauseLevel", engine.config.softClauseLevel},
          {"freezeStableSeconds", engine.config.freezeStableSeconds},
          {"smoothPaceMS", engine.config.smoothPaceMS},
          {"partialPunctuation", engine.config.partialPunctuation}}},
        {"segments", std::move(segments)},
    };
}

Word wordFrom(const json& object) {
    return {Json::requireString(object, "w"), Json::optionalDouble(object, "firstSeenAt"),
            Json::optionalDouble(object, "revealedAt"), Json::optionalDouble(object, "audioStart"),
            Json::optionalDouble(object, "audioEnd")};
}

Segment segmentFrom(const json& object) {
    Segment segment;
    segment.id = Json::requireString(object, "id");
    segment.text = Json::requireString(object, "text");
    segment.translatedText = Json::optionalString(object, "translatedText");
    segment.translationError = Json::optionalString(object, "translationError");
    segment.freezeKind = Json::requireString(object, "freezeKind");
    segment.startedAt = Json::requireDouble(object, "startedAt");
    segment.endedAt = Json::optionalDouble(object, "endedAt");
    segment.firstSeenAt = Json::optionalDouble(object, "firstSeenAt");
    segment.audioStart = Json::optionalDouble(object, "audioStart");
    segment.audioEnd = Json::optionalDouble(object, "audioEnd");
    segment.committedAt = Json::optionalDouble(object, "committedAt");
    segment.revisionCount = requireInt32(object, "revisionCount");
    if (const json* words = Json::optionalArray(object, "words")) {
        segment.words.emplace();
        for (const auto& word : *words) segment.words->push_back(wordFrom(word));
    }
    return segment;
}

Engine engineFrom(const json& object) {
    Engine engine;
    engine.optionID = Json::requireString(object, "optionID");
    engine.title = Json::requireString(object, "title");
    const json& caps = Json::requireObject(object, "caps");
    engine.caps = {Json::requireBool(caps, "punctuatesNatively"), Json::requireBool(caps, "selfSegments"),
                   Json::requireBool(caps, "streamsWordByWord"), Json::requireBool(caps, "providesWordTimestamps"),
                   Json::requireBool(caps, "isOnline")};
    const json& config = Json::requireObject(object, "config");
    engine.config = {Json::requireBool(config, "segment"),
                     Json::requireBool(config, "freeze"),
                     Json::requireBool(config, "clauseLevel"),
                     Json::requireBool(config, "softClauseLevel"),
                     Json::requireDouble(config, "freezeStableSeconds"),
                     requireInt32(config, "smoothPaceMS"),
                     Json::requireBool(config, "partialPunctuation")};
    for (const auto& segment : Json::requireArray(object, "segments")) engine.segments.push_back(segmentFrom(segment));
    return engine;
}

// Seconds after t0 of a known time; a time of 0 or below, or none, is unknown.
std::optional<double> relative(std::optional<double> time, double t0) {
    if (!time || *time <= 0) return std::nullopt;
    return *time - t0;
}

}  // namespace

Engine buildEngine(std::string optionID, std::string title, const EngineCapabilities& caps, const Config& config,
                   const std::vector<CaptionSegment>& segments, const WordEventMap& wordEvents, double t0) {
    Engine engine;
    engine.optionID = std::move(optionID);
    engine.title = std::move(title);
    engine.caps = {caps.punctuatesNatively, caps.selfSegments, caps.streamsWordByWord, caps.providesWordTimestamps,
                   caps.isOnline};
    engine.config = config;
    engine.segments.reserve(segments.size());
    for (const auto& source : segments) {
        Segment segment;
        segment.id = source.id.uuidString();
        segment.text = source.sourceText;
        segment.translatedText = source.translatedText;
        segment.translationError = source.translationError;
        segment.freezeKind = std::string(freezeKindText(source.freezeKind));
        segment.startedAt = source.startedAt > 0 ? source.startedAt - t0 : 0;
        segment.endedAt = relative(source.endedAt, t0);
        segment.firstSeenAt = relative(source.firstSeenAt, t0);
        segment.committedAt = relative(source.committedAt, t0);
        segment.revisionCount = source.revisionCount;

        const auto entry = wordEvents.find(source.id);
        if (entry != wordEvents.end()) {
            segment.words.emplace();
            for (const auto& event : entry->second) {
                segment.words->push_back({event.word, relative(event.firstSeenAt, t0), relative(event.revealedAt, t0),
                                          relative(event.audioStart, t0), relative(event.audioEnd, t0)});
                if (!segment.audioStart) segment.audioStart = relative(event.audioStart, t0);
                if (auto end = relative(event.audioEnd, t0)) segment.audioEnd = end;
            }
        }
        engine.segments.push_back(std::move(segment));
    }
    return engine;
}

nlohmann::json toJson(const File& file) {
    json engines = json::array();
    for (const auto& engine : file.engines) engines.push_back(engineJson(engine));
    json reference = json::object();
    putOptional(reference, "srt", file.reference.srt);
    json run = {
        {"id", file.run.id},
        {"startedWall", file.run.startedWall},
        {"audioFile", file.run.audioFile},
        {"audioDurationSec", file.run.audioDurationSec},
        {"importMode", file.run.importMode},
        {"sampleRate", file.run.sampleRate},
    };
    return {{"schemaVersion", file.schemaVersion},
            {"run", std::move(run)},
            {"engines", std::move(engines)},
            {"reference", std::move(reference)}};
}

std::optional<File> fromJson(const nlohmann::json& value) {
    return Json::decodeRecord([&] {
        File file;
        file.schemaVersion = requireInt32(value, "schemaVersion");
        const json& run = Json::requireObject(value, "run");
        file.run = {Json::requireString(run, "id"),           Json::requireDouble(run, "startedWall"),
                    Json::requireString(run, "audioFile"),    Json::requireDouble(run, "audioDurationSec"),
                    Json::requireString(run, "importMode"),   Json::requireDouble(run, "sampleRate")};
        for (const auto& engine : Json::requireArray(value, "engines")) file.engines.push_back(engineFrom(engine));
        file.reference.srt = Json::optionalString(Json::requireObject(value, "reference"), "srt");
        return file;
    });
}

std::optional<std::string> encode(const File& file) { return Json::encodePrettySorted(toJson(file)); }

std::optional<File> decode(std::string_view text) {
    const auto parsed = Json::parse(text);
    if (!parsed) return std::nullopt;
    return fromJson(*parsed);
}

}  // namespace lumenvale::ArenaTimelineExport
