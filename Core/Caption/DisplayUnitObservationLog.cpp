/*
 * Turns caption segments into the units of a display observation and writes each observation as
 * one line of JSON. tailUnits samples the end of a segment list through unit, which measures,
 * hashes and previews the trimmed texts. The line then has two forms with the same keys: line
 * builds a JSON value in a fixed reading order, while appendEncodedLine writes the text straight
 * into a buffer with sorted keys, and Writer uses the latter. A key added to one form therefore
 * has to be added to the other.
 */
#include "Core/Caption/Logs/DisplayUnitObservationLog.hpp"

#include <algorithm>
#include <array>

#include "Core/Runtime/Json/Json.hpp"
#include "Core/Speech/RecogniserText.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::DisplayUnitObservationLog {

std::string fnv1a64Hex(std::string_view text) { return RecogniserText::fnv1a64Hex(text); }

// The ellipsis comes on top of the kept characters, so a cut preview is one character longer than
// the limit; a text that fits is returned whole and without it.
std::string preview(std::string_view text, std::size_t limit) {
    const auto cut = RecogniserText::cutAfterCharacters(text, limit);
    if (cut.cutCount == 0) return std::string(text);
    return std::string(cut.kept) + "\u2026";
}

// The unit id is tested first, so a segment outside any translation unit is "none" even if a
// result id is set. An unset result id never equals the segment's id, which makes such a segment a
// "member".
std::string translationRole(const CaptionSegment& segment) {
    if (!segment.translationUnitID) return "none";
    if (segment.translationResultSegmentID == segment.id) return "result";
    return "member";
}

// Both texts are views into the segment and are trimmed before anything is measured, so
// surrounding white space changes neither counts nor hashes. A missing translation and a blank one
// end up alike: zero characters, hasTranslation false, and no hash or preview.
DisplayUnitObservation::Unit unit(int index, const CaptionSegment& segment) {
    const std::string_view source = UnicodeText::trimmed(segment.sourceText);
    const std::string_view translation =
        segment.translatedText ? UnicodeText::trimmed(*segment.translatedText) : std::string_view();

    DisplayUnitObservation::Unit unit;
    fillSegmentFields(unit, index, segment);
    unit.sourceCharacters = static_cast<int>(UnicodeText::characterCount(source));
    unit.sourceWords = static_cast<int>(RecogniserText::wordCount(source));
    // The hash covers the whole trimmed text and the preview only its beginning, so long texts
    // that start alike can still be told apart.
    unit.sourceHash = fnv1a64Hex(source);
    unit.sourcePreview = preview(source);
    unit.translationCharacters = static_cast<int>(UnicodeText::characterCount(translation));
    unit.hasTranslation = !translation.empty();
    if (unit.hasTranslation) {
        unit.translationHash = fnv1a64Hex(translation);
        unit.translationPreview = preview(translation);
    }
    // An empty error text counts as no error. The text is not trimmed here, so one made of spaces
    // does count.
    unit.hasTranslationError = segment.translationError && !segment.translationError->empty();
    return unit;
}

std::vector<DisplayUnitObservation::Unit> tailUnits(const std::vector<CaptionSegment>& sourceTail, std::size_t limit) {
    // The comparison comes before the subtraction because the sizes are unsigned and would wrap
    // for a list shorter than the limit. With 10 segments and a limit of 4, first is 6 and the
    // units carry the indexes 6 to 9, their places in the full tail and not in the sample. A limit
    // of 0 gives no units.
    const std::size_t first = sourceTail.size() > limit ? sourceTail.size() - limit : 0;
    std::vector<DisplayUnitObservation::Unit> units;
    units.reserve(sourceTail.size() - first);
    for (std::size_t index = first; index < sourceTail.size(); ++index) {
        units.push_back(unit(static_cast<int>(index), sourceTail[index]));
    }
    return units;
}

namespace {

using Json = nlohmann::ordered_json;

// The sanitiser's number rule: three decimals, non-finite values left out.
void putNumber(Json& object, const char* key, double value) {
    if (auto rounded = DiagnosticsNDJSONWriter::roundedToThreeDecimals(value)) object[key] = *rounded;
}

// Optional values that are unset leave their key out instead of writing null, and they come after
// the keys that do not depend on an optional.
Json unitLine(const DisplayUnitObservation::Unit& unit) {
    Json object = Json::object();
    // An ordered_json object stores its members in a vector, so room can be reserved; 24 is the
    // number of keys when every optional is set.
    object.get_ref<Json::object_t&>().reserve(24);
    object["index"] = unit.index;
    object["id"] = unit.id.uuidString();
    object["state"] = unit.state;
    object["freezeKind"] = unit.freezeKind;
    object["revision"] = unit.revision;
    object["revisionCount"] = unit.revisionCount;
    object["translationRole"] = unit.translationRole;
    putNumber(object, "startedAt", unit.startedAt);
    object["sourceCharacters"] = unit.sourceCharacters;
    object["sourceWords"] = unit.sourceWords;
    object["sourceHash"] = unit.sourceHash;
    object["sourcePreview"] = unit.sourcePreview;
    object["hasTranslation"] = unit.hasTranslation;
    object["translationCharacters"] = unit.translationCharacters;
    object["hasTranslationError"] = unit.hasTranslationError;
    if (unit.endedAt) putNumber(object, "endedAt", *unit.endedAt);
    if (unit.committedAt) putNumber(object, "committedAt", *unit.committedAt);
    if (unit.firstSeenAt) putNumber(object, "firstSeenAt", *unit.firstSeenAt);
    if (unit.translationUnitID) object["translationUnitID"] = unit.translationUnitID->uuidString();
    if (unit.translationResultSegmentID) {
        object["translationResultSegmentID"] = unit.translationResultSegmentID->uuidString();
    }
    if (unit.translationUnitIndex) object["translationUnitIndex"] = *unit.translationUnitIndex;
    if (unit.translationUnitCount) object["translationUnitCount"] = *unit.translationUnitCount;
    if (unit.translationHash) object["translationHash"] = *unit.translationHash;
    if (unit.translationPreview) object["translationPreview"] = *unit.translationPreview;
    return object;
}

}  // namespace

nlohmann::ordered_json line(const DisplayUnitObservation& observation) {
    Json units = Json::array();
    // Reserving first keeps the array from moving the finished unit objects as it grows.
    units.get_ref<Json::array_t&>().reserve(observation.units.size());
    for (const auto& unit : observation.units) units.push_back(unitLine(unit));
    Json object = Json::object();
    putNumber(object, "t", observation.t);
    object["event"] = "frame.publish";
    object["reason"] = observation.reason;
    object["sessionPhase"] = observation.sessionPhase;
    object["configuredLayoutMode"] = observation.configuredLayoutMode;
    object["effectiveLayoutMode"] = observation.effectiveLayoutMode;
    // These two indexes go through the number rule as doubles, unlike the counts below, which are
    // stored as integers. The frameMembers table treats them the same way.
    putNumber(object, "publishedFrameIndex", observation.publishedFrameIndex);
    putNumber(object, "updateRequestIndex", observation.updateRequestIndex);
    object["sourceTailCount"] = observation.sourceTailCount;
    object["translationTailCount"] = observation.translationTailCount;
    object["committedCount"] = observation.committedCount;
    object["liveLeadingCount"] = observation.liveLeadingCount;
    object["softCaptionCount"] = observation.softCaptionCount;
    object["currentPartialRevision"] = observation.currentPartialRevision;
    object["sampledUnitLimit"] = observation.sampledUnitLimit;
    object["units"] = std::move(units);
    return object;
}

namespace {

// One key of a record's line and how to write its value; false when the record leaves the key out.
template <class Record>
struct Member {
    std::string_view name;
    // A plain function pointer, so the lambdas in the tables below can capture nothing and must
    // take all they need from the record.
    bool (*value)(std::string& out, const Record& record);
    // The tables leave this empty and sortedMembers fills it in.
    std::string quotedName = {};  // "name": as written, made once
};

// Used for keys and texts alike; a slash in a text is written as \/, which JSON readers take as
// the same character.
constexpr JsonOptions lineOptions{.escapeSlashes = true};

// Returns false without writing anything when the rounding yields no value, which makes
// appendObject drop the key. The global qualification is needed because plain Json means
// nlohmann::ordered_json in this scope.
bool number(std::string& out, double value) {
    const auto rounded = DiagnosticsNDJSONWriter::roundedToThreeDecimals(value);
    return rounded && ::lumenvale::Json::appendNumber(out, *rounded);
}
// The test for a value comes first, so an unset optional returns false and leaves the buffer
// untouched; the other optional writers work the same way.
bool optionalNumber(std::string& out, const std::optional<double>& value) { return value && number(out, *value); }
bool integer(std::string& out, std::int64_t value) {
    ::lumenvale::Json::appendNumber(out, value);
    return true;
}
bool optionalInteger(std::string& out, const std::optional<int>& value) { return value && integer(out, *value); }
bool text(std::string& out, std::string_view value) {
    ::lumenvale::Json::appendQuoted(out, value, lineOptions);
    return true;
}
// A text that is set but empty is still written, as ""; only an unset one loses its key.
bool optionalText(std::string& out, const std::optional<std::string>& value) { return value && text(out, *value); }
// Hexadecimal digits and hyphens need no escaping.
bool uuid(std::string& out, const Uuid& value) {
    const auto characters = value.uuidCharacters();
    out += '"';
    out.append(characters.data(), characters.size());
    out += '"';
    return true;
}
bool optionalUuid(std::string& out, const std::optional<Uuid>& value) { return value && uuid(out, *value); }
bool boolean(std::string& out, bool value) {
    out += value ? "true" : "false";
    return true;
}

// The members in the order the sorted encoder writes them: by the keys' bytes.
template <class Record, std::size_t count>
std::array<Member<Record>, count> sortedMembers(std::array<Member<Record>, count> members) {
    // Byte order puts capitals before small letters, so translationUnitID comes before
    // translationUnitIndex.
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (auto& member : members) {
        // Quoting and the colon are done here once per table, so that writing a line only has to
        // append the finished key.
        text(member.quotedName, member.name);
        member.quotedName += ':';
    }
    return members;
}

// Writes the members in table order. The comma and key go in before it is known whether the value
// will be written, and are taken back if it is not.
template <class Record, std::size_t count>
void appendObject(std::string& out, const std::array<Member<Record>, count>& members, const Record& record) {
    out += '{';
    bool first = true;
    for (const auto& member : members) {
        // Marks the place before the comma, so that a refused member takes its comma, its key and
        // any part of its value with it.
        const std::size_t mark = out.size();
        if (!first) out += ',';
        out += member.quotedName;
        if (member.value(out, record)) {
            // Cleared only once a member has really been written. In a unit without committedAt,
            // endedAt and firstSeenAt, the first three keys in sorted order, the object starts at
            // freezeKind with no comma before it.
            first = false;
        } else {
            out.resize(mark);
        }
    }
    out += '}';
}

using Unit = DisplayUnitObservation::Unit;

// Sorted on the first call and shared by every unit after that, so the entries may be listed here
// in reading order. The count has to equal the number of entries: a larger one would still compile
// and leave a member with a null function for appendObject to call.
const std::array<Member<Unit>, 24>& unitMembers() {
    static const auto members = sortedMembers<Unit, 24>({{
        {"index", [](std::string& out, const Unit& u) { return integer(out, u.index); }},
        {"id", [](std::string& out, const Unit& u) { return uuid(out, u.id); }},
        {"state", [](std::string& out, const Unit& u) { return text(out, u.state); }},
        {"freezeKind", [](std::string& out, const Unit& u) { return text(out, u.freezeKind); }},
        {"revision", [](std::string& out, const Unit& u) { return integer(out, u.revision); }},
        {"revisionCount", [](std::string& out, const Unit& u) { return integer(out, u.revisionCount); }},
        {"translationRole", [](std::string& out, const Unit& u) { return text(out, u.translationRole); }},
        {"startedAt", [](std::string& out, const Unit& u) { return number(out, u.startedAt); }},
        {"sourceCharacters", [](std::string& out, const Unit& u) { return integer(out, u.sourceCharacters); }},
        {"sourceWords", [](std::string& out, const Unit& u) { return integer(out, u.sourceWords); }},
        {"sourceHash", [](std::string& out, const Unit& u) { return text(out, u.sourceHash); }},
        {"sourcePreview", [](std::string& out, const Unit& u) { return text(out, u.sourcePreview); }},
        {"hasTranslation", [](std::string& out, const Unit& u) { return boolean(out, u.hasTranslation); }},
        {"translationCharacters",
         [](std::string& out, const Unit& u) { return integer(out, u.translationCharacters); }},
        {"hasTranslationError", [](std::string& out, const Unit& u) { return boolean(out, u.hasTranslationError); }},
        {"endedAt", [](std::string& out, const Unit& u) { return optionalNumber(out, u.endedAt); }},
        {"committedAt", [](std::string& out, const Unit& u) { return optionalNumber(out, u.committedAt); }},
        {"firstSeenAt", [](std::string& out, const Unit& u) { return optionalNumber(out, u.firstSeenAt); }},
        {"translationUnitID", [](std::string& out, const Unit& u) { return optionalUuid(out, u.translationUnitID); }},
        {"translationResultSegmentID",
         [](std::string& out, const Unit& u) { return optionalUuid(out, u.translationResultSegmentID); }},
        {"translationUnitIndex",
         [](std::string& out, const Unit& u) { return optionalInteger(out, u.translationUnitIndex); }},
        {"translationUnitCount",
         [](std::string& out, const Unit& u) { return optionalInteger(out, u.translationUnitCount); }},
        {"translationHash", [](std::string& out, const Unit& u) { return optionalText(out, u.translationHash); }},
        {"translationPreview",
         [](std::string& out, const Unit& u) { return optionalText(out, u.translationPreview); }},
    }});
    return members;
}

using Frame = DisplayUnitObservation;

// The same scheme for the outer object, with the same need to keep the count and the entries in
// step.
const std::array<Member<Frame>, 16>& frameMembers() {
    static const auto members = sortedMembers<Frame, 16>({{
        {"t", [](std::string& out, const Frame& f) { return number(out, f.t); }},
        {"event", [](std::string& out, const Frame&) { return text(out, "frame.publish"); }},
        {"reason", [](std::string& out, const Frame& f) { return text(out, f.reason); }},
        {"sessionPhase", [](std::string& out, const Frame& f) { return text(out, f.sessionPhase); }},
        {"configuredLayoutMode", [](std::string& out, const Frame& f) { return text(out, f.configuredLayoutMode); }},
        {"effectiveLayoutMode", [](std::string& out, const Frame& f) { return text(out, f.effectiveLayoutMode); }},
        {"publishedFrameIndex", [](std::string& out, const Frame& f) { return number(out, f.publishedFrameIndex); }},
        {"updateRequestIndex", [](std::string& out, const Frame& f) { return number(out, f.updateRequestIndex); }},
        {"sourceTailCount", [](std::string& out, const Frame& f) { return integer(out, f.sourceTailCount); }},
        {"translationTailCount",
         [](std::string& out, const Frame& f) { return integer(out, f.translationTailCount); }},
        {"committedCount", [](std::string& out, const Frame& f) { return integer(out, f.committedCount); }},
        {"liveLeadingCount", [](std::string& out, const Frame& f) { return integer(out, f.liveLeadingCount); }},
        {"softCaptionCount", [](std::string& out, const Frame& f) { return integer(out, f.softCaptionCount); }},
        {"currentPartialRevision",
         [](std::string& out, const Frame& f) { return integer(out, f.currentPartialRevision); }},
        {"sampledUnitLimit", [](std::string& out, const Frame& f) { return integer(out, f.sampledUnitLimit); }},
        {"units",
         [](std::string& out, const Frame& f) {
             if (f.units.empty()) {
                 out += "[]";
                 return true;
             }
             out += '[';
             for (std::size_t i = 0; i < f.units.size(); ++i) {
                 if (i > 0) out += ',';
                 // Units go straight into the frame's buffer. Each nested object rolls back only
                 // to marks of its own, which lie after everything the frame has written so far.
                 appendObject(out, unitMembers(), f.units[i]);
             }
             out += ']';
             return true;
         }},
    }});
    return members;
}

}  // namespace

// Appends to whatever the buffer already holds and adds no line end of its own.
void appendEncodedLine(std::string& out, const DisplayUnitObservation& observation) {
    appendObject(out, frameMembers(), observation);
}

std::unique_ptr<Writer> Writer::open(const std::filesystem::path& path) {
    auto writer = DiagnosticsNDJSONWriter::openFieldLog(path, writerQueueLabel);
    // A log that cannot be opened is reported as null, so the caller has to check before
    // appending.
    if (!writer) return nullptr;
    return std::unique_ptr<Writer>(new Writer(std::move(writer)));
}

void Writer::append(DisplayUnitObservation observation) {
    // std::function needs a copyable callable; the shared pointer keeps the move to one allocation.
    auto held = std::make_shared<DisplayUnitObservation>(std::move(observation));
    // The line is encoded when the writer runs the callable. That may be after append has
    // returned, so the callable keeps the observation alive itself and refers to nothing on this
    // stack.
    writer().appendEncoded([held](std::string& out) {
        appendEncodedLine(out, *held);
        return true;
    });
}

}  // namespace lumenvale::DisplayUnitObservationLog
