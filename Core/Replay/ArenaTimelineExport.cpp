/*
 * Turns the committed segments and word events of a captioning run into a timeline document and
 * converts that document to and from JSON. buildEngine does the conversion of times and yields one
 * engine entry; the caller puts such entries into a File. Each struct has one field table that
 * serves both encoding and decoding, and the File table reaches the nested structs through its
 * members. Text output goes through toJson and text input through fromJson, so both forms share
 * the same rules.
 */
#include "Core/Replay/ArenaTimelineExport.hpp"

#include "Core/Runtime/Json/Json.hpp"

namespace lumenvale::ArenaTimelineExport {
namespace {

std::string_view freezeKindText(FreezeKind kind) { return toString(kind); }

// Seconds after t0 of a known time; a time of 0 or below, or none, is unknown.
std::optional<double> relative(std::optional<double> time, double t0) {
    // The test is on the absolute time, before t0 is subtracted, so a known time earlier than t0
    // gives a negative result. With t0 at 100, a time of 103.5 becomes 3.5, 98 becomes -2 and 0
    // becomes absent.
    if (!time || *time <= 0) return std::nullopt;
    return *time - t0;
}

}  // namespace

// Keeps the segments in the order given and looks up each one's word events by its id; events
// whose id matches no segment are left out. All times, t0 included, must come from the same clock,
// since they are only subtracted.
Engine buildEngine(std::string optionID, std::string title, const EngineCapabilities& caps, const Config& config,
                   const std::vector<CaptionSegment>& segments, const WordEventMap& wordEvents, double t0) {
    Engine engine;
    engine.optionID = std::move(optionID);
    engine.title = std::move(title);
    // Filled by position: the five values are all bool, so a changed order in Caps would still
    // compile and put flags under the wrong names.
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
        // This member is not optional, so an unknown start is written as 0 and reads the same as a
        // start exactly at t0.
        segment.startedAt = source.startedAt > 0 ? source.startedAt - t0 : 0;
        segment.endedAt = relative(source.endedAt, t0);
        segment.firstSeenAt = relative(source.firstSeenAt, t0);
        segment.committedAt = relative(source.committedAt, t0);
        segment.revisionCount = source.revisionCount;

        const auto entry = wordEvents.find(source.id);
        if (entry != wordEvents.end()) {
            // Creates the list even when the entry holds no events, so an empty list stays
            // distinct from a segment that has no entry and leaves words absent.
            segment.words.emplace();
            for (const auto& event : entry->second) {
                segment.words->push_back({event.word, relative(event.firstSeenAt, t0), relative(event.revealedAt, t0),
                                          relative(event.audioStart, t0), relative(event.audioEnd, t0)});
                // The audio span follows event order, not the smallest and largest times: the
                // first known start is kept and the last known end wins. With t0 at 100, starts of
                // none, 100.4 and 101 give 0.4, and ends of 100.9, 101.6 and none give 1.6.
                if (!segment.audioStart) segment.audioStart = relative(event.audioStart, t0);
                if (auto end = relative(event.audioEnd, t0)) segment.audioEnd = end;
            }
        }
        engine.segments.push_back(std::move(segment));
    }
    return engine;
}

// The table is built once, on the first call, and the reference stays valid for later calls. The
// quoted keys are the document's format: changing one changes what is written and what is accepted
// on reading, whatever the C++ member is called.
const JsonFieldMap<Run>& Run::jsonFields() {
    static const JsonFieldMap<Run> fields(Json::field("id", &Run::id), Json::field("startedWall", &Run::startedWall),
                                          Json::field("audioFile", &Run::audioFile),
                                          Json::field("audioDurationSec", &Run::audioDurationSec),
                                          Json::field("importMode", &Run::importMode),
                                          Json::field("sampleRate", &Run::sampleRate));
    return fields;
}

const JsonFieldMap<Caps>& Caps::jsonFields() {
    static const JsonFieldMap<Caps> fields(Json::field("punctuatesNatively", &Caps::punctuatesNatively),
                                           Json::field("selfSegments", &Caps::selfSegments),
                                           Json::field("streamsWordByWord", &Caps::streamsWordByWord),
                                           Json::field("providesWordTimestamps", &Caps::providesWordTimestamps),
                                           Json::field("isOnline", &Caps::isOnline));
    return fields;
}

const JsonFieldMap<Config>& Config::jsonFields() {
    static const JsonFieldMap<Config> fields(
        Json::field("segment", &Config::segment), Json::field("freeze", &Config::freeze),
        Json::field("clauseLevel", &Config::clauseLevel), Json::field("softClauseLevel", &Config::softClauseLevel),
        Json::field("freezeStableSeconds", &Config::freezeStableSeconds),
        Json::field("smoothPaceMS", &Config::smoothPaceMS),
        Json::field("partialPunctuation", &Config::partialPunctuation));
    return fields;
}

const JsonFieldMap<Word>& Word::jsonFields() {
    static const JsonFieldMap<Word> fields(Json::field("w", &Word::w), Json::field("firstSeenAt", &Word::firstSeenAt),
                                           Json::field("revealedAt", &Word::revealedAt),
                                           Json::field("audioStart", &Word::audioStart),
                                           Json::field("audioEnd", &Word::audioEnd));
    return fields;
}

// A member added to Segment reaches the document only once it is listed here as well; the same
// holds for the other structs and their tables.
const JsonFieldMap<Segment>& Segment::jsonFields() {
    static const JsonFieldMap<Segment> fields(
        Json::field("id", &Segment::id), Json::field("text", &Segment::text),
        Json::field("translatedText", &Segment::translatedText),
        Json::field("translationError", &Segment::translationError), Json::field("freezeKind", &Segment::freezeKind),
        Json::field("startedAt", &Segment::startedAt), Json::field("endedAt", &Segment::endedAt),
        Json::field("firstSeenAt", &Segment::firstSeenAt), Json::field("audioStart", &Segment::audioStart),
        Json::field("audioEnd", &Segment::audioEnd), Json::field("committedAt", &Segment::committedAt),
        Json::field("revisionCount", &Segment::revisionCount), Json::field("words", &Segment::words));
    return fields;
}

const JsonFieldMap<Engine>& Engine::jsonFields() {
    static const JsonFieldMap<Engine> fields(Json::field("optionID", &Engine::optionID),
                                             Json::field("title", &Engine::title), Json::field("caps", &Engine::caps),
                                             Json::field("config", &Engine::config),
                                             Json::field("segments", &Engine::segments));
    return fields;
}

const JsonFieldMap<Reference>& Reference::jsonFields() {
    static const JsonFieldMap<Reference> fields(Json::field("srt", &Reference::srt));
    return fields;
}

const JsonFieldMap<File>& File::jsonFields() {
    static const JsonFieldMap<File> fields(Json::field("schemaVersion", &File::schemaVersion),
                                           Json::field("run", &File::run), Json::field("engines", &File::engines),
                                           Json::field("reference", &File::reference));
    return fields;
}

nlohmann::json toJson(const File& file) { return File::jsonFields().encode<nlohmann::json>(file); }

std::optional<File> fromJson(const nlohmann::json& value) { return File::jsonFields().tryDecode(value); }

// toJson has no way to report failure, so a number that is not finite shows up only here, as an
// empty result for the whole document.
std::optional<std::string> encode(const File& file) { return Json::encodePrettySorted(toJson(file)); }

// Text that is not valid JSON and JSON that does not fit the tables both give nullopt, so the
// caller cannot tell the two apart.
std::optional<File> decode(std::string_view text) {
    const auto parsed = Json::parse(text);
    if (!parsed) return std::nullopt;
    return fromJson(*parsed);
}

}  // namespace lumenvale::ArenaTimelineExport
