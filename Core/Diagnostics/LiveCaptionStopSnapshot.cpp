/*
 * Writes a stop snapshot as JSON in two ways that must stay in step: toJSON builds a document
 * tree, while encodedPrettySorted appends text straight to one string. The direct path uses one
 * StopSnapshotPrettyObject for the top level and, through encodeStopSnapshotUnit, another for each
 * unit, all on the same string. Nothing sorts the keys on that path, so the order of the calls is
 * the order of the output. A field added or renamed has to change in both paths, at its sorted
 * place in the second.
 */
#include "Core/Diagnostics/LiveCaptionStopSnapshot.hpp"

#include "Core/Runtime/Json/Json.hpp"

namespace lumenvale {
namespace {

template <class T>
void putIfPresent(nlohmann::json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

// Overload resolution prefers this one to the generic template, so identifiers go in as text.
void putIfPresent(nlohmann::json& object, const char* key, const std::optional<Uuid>& value) {
    if (value) object[key] = value->uuidString();
}

}  // namespace

nlohmann::json LiveCaptionStopSnapshot::Unit::toJSON() const {
    // Each inner pair starts with a string, so nlohmann::json reads the braces as an object and
    // not as an array of arrays. The optional members follow separately because a pair listed here
    // is always written.
    nlohmann::json object = {
        {"index", index},
        {"id", id.uuidString()},
        {"state", state},
        {"freezeKind", freezeKind},
        {"revision", revision},
        {"revisionCount", revisionCount},
        {"translationRole", translationRole},
        {"startedAt", startedAt},
        {"sourceText", sourceText},
        {"sourceCharacters", sourceCharacters},
        {"sourceWords", sourceWords},
        {"sourceHash", sourceHash},
        {"translationCharacters", translationCharacters},
    };
    putIfPresent(object, "translationUnitID", translationUnitID);
    putIfPresent(object, "translationResultSegmentID", translationResultSegmentID);
    putIfPresent(object, "translationUnitIndex", translationUnitIndex);
    putIfPresent(object, "translationUnitCount", translationUnitCount);
    putIfPresent(object, "endedAt", endedAt);
    putIfPresent(object, "committedAt", committedAt);
    putIfPresent(object, "firstSeenAt", firstSeenAt);
    putIfPresent(object, "translationText", translationText);
    putIfPresent(object, "translationHash", translationHash);
    putIfPresent(object, "translationError", translationError);
    return object;
}

nlohmann::json LiveCaptionStopSnapshot::toJSON() const {
    // Made an array at once: a default json value is null, and with no units it would stay null
    // instead of [].
    nlohmann::json unitArray = nlohmann::json::array();
    for (const auto& unit : units) unitArray.push_back(unit.toJSON());
    return {
        {"schemaVersion", schemaVersion},
        {"kind", kind},
        {"capturedAt", capturedAt},
        {"reason", reason},
        {"completedTranslations", completedTranslations},
        {"pendingTranslations", pendingTranslations},
        {"isCommittedTranslating", isCommittedTranslating},
        {"sessionPhase", sessionPhase},
        {"configuredLayoutMode", configuredLayoutMode},
        {"effectiveLayoutMode", effectiveLayoutMode},
        {"translationEnabled", translationEnabled},
        {"translationBackend", translationBackend},
        {"translationTargetLanguage", translationTargetLanguage},
        {"swapCaptionOrder", swapCaptionOrder},
        {"sourceTailCount", sourceTailCount},
        {"translationTailCount", translationTailCount},
        {"committedCount", committedCount},
        {"liveLeadingCount", liveLeadingCount},
        {"softCaptionCount", softCaptionCount},
        {"hasCurrentPartial", hasCurrentPartial},
        {"currentPartialID", currentPartialID},
        {"currentPartialRevision", currentPartialRevision},
        {"captionFrameUpdateRequests", captionFrameUpdateRequests},
        {"captionFramePublishes", captionFramePublishes},
        {"statusMessage", statusMessage},
        {"translationStatusText", translationStatusText},
        {"translationStatusIncomplete", translationStatusIncomplete},
        {"translationRetryAvailable", translationRetryAvailable},
        {"sourceText", sourceText},
        {"translationText", translationText},
        {"bilingualText", bilingualText},
        {"units", std::move(unitArray)},
    };
}

namespace {

// The pretty writer's members at one depth, in the order the caller gives (sorted by key).
class StopSnapshotPrettyObject {
public:
    // Writes the opening brace right away, so the object must be created exactly where its text
    // belongs. depth is the level of the braces; members sit one level deeper. The string is held
    // by reference and has to outlive this object.
    StopSnapshotPrettyObject(std::string& out, int depth, JsonOptions options)
        : out_(out), depth_(depth), options_(options) {
        out_ += '{';
    }

    void text(std::string_view key, std::string_view value) {
        member(key);
        Json::appendQuoted(out_, value, options_);
    }
    void integer(std::string_view key, std::int64_t value) {
        member(key);
        Json::appendNumber(out_, value);
    }
    void number(std::string_view key, double value) {
        member(key);
        // appendNumber stands on the left of && so that it runs even after an earlier failure;
        // once false, finite_ stays false until close reports it.
        finite_ = Json::appendNumber(out_, value) && finite_;
    }
    void boolean(std::string_view key, bool value) {
        member(key);
        out_ += value ? "true" : "false";
    }
    void uuid(std::string_view key, const Uuid& value) { text(key, value.uuidString()); }
    // put is one of the member functions above, called with the key and the unwrapped value; an
    // absent value writes neither key nor comma.
    template <class T, class Put>
    void optional(std::string_view key, const std::optional<T>& value, Put put) {
        if (value) (this->*put)(key, *value);
    }
    // The key of a member whose value the caller writes.
    void member(std::string_view key) {
        // The comma goes before each member but the first, so absent optionals leave no stray one.
        if (!first_) out_ += ',';
        first_ = false;
        newline(depth_ + 1);
        Json::appendQuoted(out_, key, options_);
        out_ += " : ";
    }
    // Call once, after the last member. An object without members ends as {} on one line. False
    // means some number was not finite, and the text written so far is then of no use.
    bool close() {
        if (first_) {
            out_ += '}';
        } else {
            newline(depth_);
            out_ += '}';
        }
        return finite_;
    }
    // Two spaces per level: members of the top object are at depth 1 and get 2 spaces, units open
    // at depth 2 with 4, and their members at depth 3 get 6.
    void newline(int depth) {
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

private:
    std::string& out_;
    int depth_;
    JsonOptions options_;
    bool first_ = true;
    bool finite_ = true;
};

bool encodeStopSnapshotUnit(std::string& out, const LiveCaptionStopSnapshot::Unit& unit, JsonOptions options) {
    using Object = StopSnapshotPrettyObject;
    Object object(out, 2, options);
    object.optional("committedAt", unit.committedAt, &Object::number);
    object.optional("endedAt", unit.endedAt, &Object::number);
    object.optional("firstSeenAt", unit.firstSeenAt, &Object::number);
    object.text("freezeKind", unit.freezeKind);
    object.uuid("id", unit.id);
    object.integer("index", unit.index);
    object.integer("revision", unit.revision);
    object.integer("revisionCount", unit.revisionCount);
    object.integer("sourceCharacters", unit.sourceCharacters);
    object.text("sourceHash", unit.sourceHash);
    object.text("sourceText", unit.sourceText);
    object.integer("sourceWords", unit.sourceWords);
    object.number("startedAt", unit.startedAt);
    object.text("state", unit.state);
    object.integer("translationCharacters", unit.translationCharacters);
    object.optional("translationError", unit.translationError, &Object::text);
    object.optional("translationHash", unit.translationHash, &Object::text);
    object.optional("translationResultSegmentID", unit.translationResultSegmentID, &Object::uuid);
    object.text("translationRole", unit.translationRole);
    object.optional("translationText", unit.translationText, &Object::text);
    if (unit.translationUnitCount) object.integer("translationUnitCount", *unit.translationUnitCount);
    object.optional("translationUnitID", unit.translationUnitID, &Object::uuid);
    if (unit.translationUnitIndex) object.integer("translationUnitIndex", *unit.translationUnitIndex);
    return object.close();
}

}  // namespace

std::optional<std::string> LiveCaptionStopSnapshot::encodedPrettySorted(JsonOptions options) const {
    std::string out;
    // About what the document takes, so the text is not copied while it grows.
    std::size_t estimate = 4096 + sourceText.size() + translationText.size() + bilingualText.size();
    for (const auto& unit : units) {
        // A unit with 100 bytes of source and 50 of translation adds 900 + 200 + 100 = 1200 bytes.
        // Too low an estimate costs only a regrowth.
        estimate += 900 + 2 * unit.sourceText.size() + (unit.translationText ? 2 * unit.translationText->size() : 0);
    }
    out.reserve(estimate);

    using Object = StopSnapshotPrettyObject;
    Object object(out, 0, options);
    object.text("bilingualText", bilingualText);
    // Both frame counters are doubles, so they go through number and a non-finite one makes the
    // whole result empty.
    object.number("captionFramePublishes", captionFramePublishes);
    object.number("captionFrameUpdateRequests", captionFrameUpdateRequests);
    object.number("capturedAt", capturedAt);
    object.integer("committedCount", committedCount);
    object.boolean("completedTranslations", completedTranslations);
    object.text("configuredLayoutMode", configuredLayoutMode);
    object.text("currentPartialID", currentPartialID);
    object.integer("currentPartialRevision", currentPartialRevision);
    object.text("effectiveLayoutMode", effectiveLayoutMode);
    object.boolean("hasCurrentPartial", hasCurrentPartial);
    object.boolean("isCommittedTranslating", isCommittedTranslating);
    object.text("kind", kind);
    object.integer("liveLeadingCount", liveLeadingCount);
    object.boolean("pendingTranslations", pendingTranslations);
    object.text("reason", reason);
    object.integer("schemaVersion", schemaVersion);
    object.text("sessionPhase", sessionPhase);
    object.integer("softCaptionCount", softCaptionCount);
    object.integer("sourceTailCount", sourceTailCount);
    object.text("sourceText", sourceText);
    object.text("statusMessage", statusMessage);
    object.boolean("swapCaptionOrder", swapCaptionOrder);
    object.text("translationBackend", translationBackend);
    object.boolean("translationEnabled", translationEnabled);
    object.boolean("translationRetryAvailable", translationRetryAvailable);
    object.boolean("translationStatusIncomplete", translationStatusIncomplete);
    object.text("translationStatusText", translationStatusText);
    object.integer("translationTailCount", translationTailCount);
    object.text("translationTargetLanguage", translationTargetLanguage);
    object.text("translationText", translationText);
    // member writes only the key; the brackets and commas of the array are written by hand below.
    object.member("units");
    if (units.empty()) {
        out += "[]";
    } else {
        out += '[';
        bool first = true;
        for (const auto& unit : units) {
            if (!first) out += ',';
            first = false;
            object.newline(2);
            // Each unit tracks its own numbers, so the outer close cannot notice a bad one;
            // leaving here also spares the remaining units.
            if (!encodeStopSnapshotUnit(out, unit, options)) return std::nullopt;
        }
        object.newline(1);
        out += ']';
    }
    // Covers the top-level numbers only, and also writes the final brace, so it must run before
    // out is returned.
    if (!object.close()) return std::nullopt;
    return out;
}

}  // namespace lumenvale
