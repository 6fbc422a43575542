/*
 * Makes a recording's word and sentence timings, stores them as JSON and finds the sentence at a
 * given time. build() turns absolute clock times into seconds from the recording's start,
 * preferring times measured in the audio and spreading words evenly where none are known. The
 * field maps serve both writing and reading, and fromJSONText() decodes words and sentences one by
 * one before joining them to the rest of the object. Lookups go through effectiveSentences(),
 * which falls back to sentences rebuilt from the words.
 */
#include "App/Recordings/HistoryWordTimeline.hpp"

#include <cmath>
#include <deque>

#include "App/Recordings/HistorySentenceTimings.hpp"
#include "Core/Runtime/Json/JsonBoundedReader.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {
namespace {

double clampTime(double x) { return x >= 0 ? x : 0; }  // NaN fails the test and gives 0

// An absent, zero, negative or NaN time counts as unknown, so the next source is tried.
bool positive(const std::optional<double>& value) { return value && *value > 0; }

std::vector<std::string> whiteSpaceTokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::string current;
    for (const auto& character : UnicodeText::characters(text)) {
        if (character.whiteSpace) {
            if (!current.empty()) tokens.push_back(std::move(current));
            // A moved-from string has unspecified contents, so it is cleared before the next token
            // is collected.
            current.clear();
        } else {
            current.append(character.text);
        }
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

// Takes the first known time in order of preference: a word's audio start, the segment's own
// start, the moment a word was first seen, the moment the segment was. With a base of 1000, an
// audio start of 1012.5 gives 12.5; a time before the base gives 0, as does a segment with no
// known time.
double segmentStart(const CaptionSegment& segment, const std::vector<CaptionCore::WordEvent>& events,
                    double base) {
    for (const auto& event : events) {
        if (positive(event.audioStart)) return clampTime(*event.audioStart - base);
    }
    if (segment.startedAt > 0) return clampTime(segment.startedAt - base);
    for (const auto& event : events) {
        if (positive(event.firstSeenAt)) return clampTime(*event.firstSeenAt - base);
    }
    if (positive(segment.firstSeenAt)) return clampTime(*segment.firstSeenAt - base);
    return 0;
}

// Searches the words from the back, since the last known one ends the segment. `fallback` is the
// segment's start and the lower bound of every result: with a base of 1000 and a start of 12.5, an
// end at 1010 would be 10 and becomes 12.5, so a sentence never ends before it starts.
double segmentEnd(const CaptionSegment& segment, const std::vector<CaptionCore::WordEvent>& events,
                  double base, double fallback) {
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        if (positive(event->audioEnd)) return std::max(fallback, clampTime(*event->audioEnd - base));
    }
    if (positive(segment.endedAt)) return std::max(fallback, *segment.endedAt - base);
    if (positive(segment.committedAt)) return std::max(fallback, *segment.committedAt - base);
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        if (positive(event->firstSeenAt)) return std::max(fallback, clampTime(*event->firstSeenAt - base));
    }
    return fallback;
}

}  // namespace

std::optional<HistoryWordTimeline> HistoryWordTimeline::build(
    std::optional<double> recordingStartedAt, std::string_view recognitionOptionID,
    const std::vector<CaptionSegment>& segments,
    const std::unordered_map<Uuid, std::vector<CaptionCore::WordEvent>>& wordEvents) {
    // Lets `events` below be a reference in both cases, without copying a segment's records.
    static const std::vector<CaptionCore::WordEvent> noEvents;
    if (!recordingStartedAt) return std::nullopt;
    const double base = *recordingStartedAt;
    const bool isRecogniserOption = recognitionOptionID.starts_with("apple-");

    HistoryWordTimeline timeline;
    timeline.recognitionOptionID = std::string(recognitionOptionID);
    bool anyAudioWord = false;
    for (const auto& segment : segments) {
        const std::string_view text = UnicodeText::trimmed(segment.sourceText);
        if (text.empty()) continue;
        const auto tokens = whiteSpaceTokens(segment.sourceText);
        const auto found = wordEvents.find(segment.id);
        const auto& events = found != wordEvents.end() ? found->second : noEvents;

        bool hasAudioWord = false;
        for (const auto& event : events) hasAudioWord = hasAudioWord || event.audioStart || event.audioEnd;
        anyAudioWord = anyAudioWord || hasAudioWord;
        // The sentence's kind depends on its own events alone; the timeline's kind, set at the
        // end, looks at all segments.
        const char* kind = hasAudioWord ? "audioWord" : (isRecogniserOption ? "audioSegment" : "asrSegment");

        const double start = segmentStart(segment, events, base);
        const double end = segmentEnd(segment, events, base, start);
        timeline.sentences.push_back({std::string(text), start, end, segment.id, kind});

        const double span = std::max(end - start, 0.0);
        const std::size_t n = tokens.size();
        // Token i is paired with event i by position only. Tokens past the last event, or whose
        // event has no usable time, get a time from their place in the segment.
        for (std::size_t i = 0; i < n; ++i) {
            double t;
            if (i < events.size() && positive(events[i].audioStart)) {
                t = clampTime(*events[i].audioStart - base);
            } else if (i < events.size() && !isRecogniserOption && positive(events[i].firstSeenAt)) {
                t = clampTime(*events[i].firstSeenAt - base);
            } else if (n == 1) {
                // A single word has no span to divide: n - 1 would be 0 and the time NaN.
                t = start;
            } else {
                // The first word falls on the start and the last on the end: four words from 10 to
                // 16 get 10, 12, 14 and 16.
                t = start + span * static_cast<double>(i) / static_cast<double>(n - 1);
            }
            // A word whose time is not finite is left out; its sentence stays.
            if (std::isfinite(t) && t >= 0) timeline.words.push_back({tokens[i], t, segment.id});
        }
    }
    if (timeline.words.empty() && timeline.sentences.empty()) return std::nullopt;
    // One segment with audio word times is enough to name the whole timeline "audioWord".
    timeline.timingKind = anyAudioWord ? "audioWord" : (isRecogniserOption ? "segmentInterpolated" : "asrFirstSeen");
    return timeline;
}

const JsonFieldMap<HistoryWordTimeline::Word>& HistoryWordTimeline::Word::jsonFields() {
    // These names are the keys in stored files: renaming one makes existing sidecars unreadable or
    // loses their values.
    static const JsonFieldMap<Word> fields(Json::field("w", &Word::w), Json::field("t", &Word::t),
                                           Json::field("segmentID", &Word::segmentID));
    return fields;
}

const JsonFieldMap<HistoryWordTimeline::Sentence>& HistoryWordTimeline::Sentence::jsonFields() {
    static const JsonFieldMap<Sentence> fields(
        Json::field("source", &Sentence::source), Json::field("start", &Sentence::start),
        Json::field("end", &Sentence::end), Json::field("segmentID", &Sentence::segmentID),
        Json::field("timingKind", &Sentence::timingKind));
    return fields;
}

const JsonFieldMap<HistoryWordTimeline>& HistoryWordTimeline::jsonFields() {
    using T = HistoryWordTimeline;
    // A timeline from before the schema had a version is version 1.
    static const JsonFieldMap<T> fields(
        Json::defaulted("schemaVersion", &T::schemaVersion, 1),
        Json::field("recognitionOptionID", &T::recognitionOptionID), Json::field("timingKind", &T::timingKind),
        Json::defaulted("words", &T::words, {}), Json::defaulted("sentences", &T::sentences, {}));
    return fields;
}

nlohmann::json HistoryWordTimeline::toJSON() const { return jsonFields().encode<nlohmann::json>(*this); }

std::optional<HistoryWordTimeline> HistoryWordTimeline::fromJSON(const nlohmann::json& object) {
    return jsonFields().tryDecode(object);
}

std::optional<HistoryWordTimeline> HistoryWordTimeline::fromJSONText(std::string_view text) {
    // Words and sentences become records as they are read: a timeline of millions of words never exists as a
    // document, only as itself. A deque grows without copying; the vectors are then made at their final size.
    std::deque<Word> words;
    std::deque<Sentence> sentences;
    JsonBoundedReader::Options options{.shape = JsonBoundedReader::Shape::streamedObject,
                                       .streamedMembers = {"words", "sentences"},
                                       .maxDepth = Json::maxParseDepth};
    auto result = JsonBoundedReader::read(
        text, options, [&](std::string_view member, nlohmann::json&& element, JsonBoundedReader::ElementProblem) {
            // Just two members are streamed, so an element that is not a word is a sentence; a
            // third streamed member would need its own branch here.
            if (member == "words") {
                auto word = Word::jsonFields().tryDecode(element);
                if (word) words.push_back(std::move(*word));
                return word.has_value();
            }
            auto sentence = Sentence::jsonFields().tryDecode(element);
            if (sentence) sentences.push_back(std::move(*sentence));
            return sentence.has_value();
        });
    if (!result.document) return std::nullopt;
    auto timeline = fromJSON(*result.document);
    if (!timeline) return std::nullopt;
    // Records are moved and popped one at a time, so the deque shrinks while the vector fills.
    const auto drain = [](auto& from, auto& into) {
        into.reserve(from.size());
        while (!from.empty()) {
            into.push_back(std::move(from.front()));
            from.pop_front();
        }
    };
    drain(words, timeline->words);
    drain(sentences, timeline->sentences);
    return timeline;
}

std::vector<HistoryWordTimeline::Sentence> HistoryWordTimeline::derivedSentencesFromWords() const {
    std::vector<Sentence> derived;
    bool anyID = false;
    for (const auto& word : words) anyID = anyID || word.segmentID.has_value();
    // Without a single identifier all the words would form one run, a sentence as long as the
    // recording, so none is derived.
    if (!anyID) return derived;
    std::size_t runStart = 0;
    // Runs one step past the last word to close the final run. For segments A, A, B, i = 2 closes
    // words 0 to 1 and i = 3 closes word 2. Only neighbours are joined: a segment that appears
    // again later gives a second sentence, and adjacent words without an identifier form a run of
    // their own.
    for (std::size_t i = 1; i <= words.size(); ++i) {
        if (i < words.size() && words[i].segmentID == words[runStart].segmentID) continue;
        Sentence sentence;
        for (std::size_t j = runStart; j < i; ++j) {
            if (j > runStart) sentence.source += ' ';
            sentence.source += words[j].w;
        }
        sentence.start = words[runStart].t;
        // Words carry no end time, so the sentence ends where its last word starts, or at its own
        // start if that word is earlier.
        sentence.end = words[i - 1].t >= sentence.start ? words[i - 1].t : sentence.start;
        sentence.segmentID = words[runStart].segmentID;
        sentence.timingKind = "derivedFromWords";
        derived.push_back(std::move(sentence));
        runStart = i;
    }
    return derived;
}

std::vector<HistoryWordTimeline::Sentence> HistoryWordTimeline::effectiveSentences() const {
    return sentences.empty() ? derivedSentencesFromWords() : sentences;
}

std::optional<std::size_t> HistoryWordTimeline::activeSentenceIndex(double time) const {
    return HistorySentenceTimings(*this).activeIndex(time);
}

}  // namespace lumenvale
