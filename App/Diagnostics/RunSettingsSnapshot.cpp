/*
 * Turns the current settings and facts about a run into the JSON and field maps that the
 * diagnostics store. document builds the full description of a run from the settings, the run's
 * own values and the snapshots of DiagnosticsRunContext. The display functions build on each
 * other: displaySettingsFields gives a fixed set, displayRecordFields adds the options marked for
 * the caption display log, and displaySnapshotFields adds the window limit. Nothing is kept
 * between calls, so each result shows the settings as they are when it is built.
 */
#include "App/Diagnostics/RunSettingsSnapshot.hpp"

#include <type_traits>
#include <variant>

#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Diagnostics/DiagnosticsRunContext.hpp"
#include "Core/Diagnostics/RecognitionEngineNames.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale::RunSettingsSnapshot {
namespace {

// Stored word for word in the document; it describes the modes and does not control them.
constexpr char streamDiagnosticsPrinciple[] =
    "summary is the default long-run signal; full raw is opt-in because it expands large Apple result payloads.";

// Only a description: the numbers 3 and 12 are plain text here, so a change to the sampling itself
// has to be repeated in this string.
constexpr const char* longSampling =
    "all critical reasons; high-frequency asr.partial/core.activity frame <= 3 or every 12th published frame";

// What the run's event files hold and how they are sampled.
void addDiagnosticsFileBlocks(nlohmann::json& document, const std::string& modeText, const std::string& sampling) {
    document["liveCaptionDiagnostics"] = {
        {"schemaVersion", 2},
        {"eventFile", "events/live_caption.ndjson"},
        {"frameRefreshSampling", sampling},
        {"principle", "raw display facts only; expensive attribution happens offline"},
    };
    // In nlohmann's braces, a list whose items are all pairs starting with a string becomes an
    // object. The five names under translationUnitFields are plain strings, so they stay an array.
    document["displayUnitDiagnostics"] = {
        {"schemaVersion", 2},
        {"eventFile", "events/display_units.ndjson"},
        {"sampledTailUnits", 8},
        {"framePublishSampling", sampling},
        {"translationUnitFields",
         {"translationUnitID", "translationResultSegmentID", "translationUnitIndex", "translationUnitCount",
          "translationRole"}},
        {"principle",
         "published display-frame tail samples with text hashes/previews; full reconstruction uses timeline + ASR "
         "events offline"},
    };
    document["appleStreamDiagnostics"] = {
        {"mode", modeText},
        {"summaryFile", "events/apple_summary.ndjson"},
        {"rawFile", "events/apple_raw.ndjson"},
        {"principle", streamDiagnosticsPrinciple},
    };
}

}  // namespace

// The outer braces matter: they make an object with the one key "recognition". Without them the
// pair itself would become an array of a string and an object.
nlohmann::json runtimeBlock() {
    return {
        {"recognition", {{"engine", RecognitionEngineNames::engine}, {"provider", RecognitionEngineNames::provider}}}};
}

// Reads the values used more than once into locals first, so that fields derived from the same
// setting agree. The keys come out sorted by name, whatever the order of the assignments.
nlohmann::json document(const AppSettings& settings, const Run& run,
                        const DiagnosticsRunContext::WindowVisibilityLookup& windowVisible) {
    const auto option = ModelCatalog::recognitionOption(run.optionID);
    const auto translation = DiagnosticsRunContext::translationSnapshot(settings);
    const auto capture = DiagnosticsRunContext::captureSnapshot(settings, run.audioInactivityAutoStop,
                                                                run.audioSource, run.audioSourceName);
    const auto mode = settings.recogniserDiagnosticsMode.get();
    const std::string modeText(toString(mode));
    // Goes into both the live caption and the display unit block. Only fullRaw is described as
    // "all"; every other mode gets the long-run text.
    const std::string sampling = mode == RecogniserDiagnosticsMode::fullRaw ? "all" : longSampling;
    const auto layout = settings.subtitleLayoutMode.get();
    const bool clauseLevel = settings.clauseLevelSegmentation.get();

    nlohmann::json document = nlohmann::json::object();
    document["diagnosticsSchemaVersion"] = diagnosticsSchemaVersion;
    document["runMode"] = runMode;
    document["productComparable"] = true;
    document["resourceInterference"] = resourceInterference;
    document["app"] = DiagnosticsRunContext::appSnapshot();
    document["host"] = DiagnosticsRunContext::hostSnapshot();
    document["runtime"] = runtimeBlock();
    document["capture"] = capture;
    document["selectedRecognitionOptionID"] = run.optionID;
    // The catalogue's title wins; an option ID that the catalogue does not know falls back to the
    // title the run carries.
    document["selectedRecognitionTitle"] = option ? option->title : run.optionTitle;
    document["translationBackend"] = settings.translationBackend.get();
    document["translationTargetLanguage"] = settings.translationTargetLanguage.get();
    document["softTranslationEnabled"] = settings.softTranslationEnabled.get();
    document["softCaptionEnabled"] = settings.softCaptionEnabled.get();
    document["softCaptionStableSeconds"] = settings.softCaptionStableSeconds.get();
    document["translation"] = translation;
    document["sentenceSegmentation"] = settings.sentenceSegmentation.get();
    // One setting feeds two keys: this one and the soft variant are equal, while the hard variant
    // is written as false whatever the setting.
    document["clauseLevelSegmentation"] = clauseLevel;
    document["hardClauseLevelSegmentation"] = false;
    document["softClauseLevelSegmentation"] = clauseLevel;
    document["trueFreeze"] = settings.trueFreeze.get();
    document["freezeStableSeconds"] = settings.freezeStableSeconds.get();
    document["duplicateCommitWindowSeconds"] = settings.duplicateCommitWindowSeconds.get();
    document["smoothStreaming"] = settings.smoothStreaming.get();
    document["smoothPaceMS"] = settings.smoothPaceMS.get();
    document["subtitleLayoutMode"] = std::string(toString(layout));
    // Derived from the same layout value as the line above, so the two cannot disagree.
    document["subtitleLyricsLayout"] = layout == SubtitleLayoutMode::lyrics;
    document["swapCaptionOrder"] = settings.swapCaptionOrder.get();
    document["liveSubtitleWindowMaxSegments"] = liveSubtitleWindowMaxSegments;
    document["display"] = appearanceFields(settings);
    document["appleAnalyzerEarlyFinalize"] = settings.recogniserEarlyFinalize.get();
    document["appleAnalyzerHistoryRefinement"] = settings.recogniserHistoryRefinement.get();
    document["appleAnalyzerDiagnosticsMode"] = modeText;
    document["diagnosticsLevel"] = std::string(storageName(settings.diagnosticsLevel.get()));
    document["capturesFullDiagnostics"] = run.capturesFullDiagnostics;
    document["perfSampleIntervalSeconds"] = settings.perfSampleIntervalSeconds.get();
    document["recordWhileCaptioning"] = settings.recordWhileCaptioning.get();
    document["recordLosslessAudio"] = settings.recordLosslessAudio.get();
    document["sessionDiagnosticsEnabled"] = settings.sessionDiagnosticsEnabled.get();
    document["internalTools"] = DiagnosticsRunContext::internalToolsSnapshot(windowVisible);
    addDiagnosticsFileBlocks(document, modeText, sampling);
    return document;
}

// The look of the captions, which document stores under "display". Layout, translation and
// streaming options are not in it; those are in displaySettingsFields.
nlohmann::json appearanceFields(const AppSettings& settings) {
    return {
        {"sourceFontSize", settings.sourceFontSize.get()},
        {"translationFontSize", settings.translationFontSize.get()},
        {"sourceFontColorHex", settings.sourceFontColorHex.get()},
        {"translationFontColorHex", settings.translationFontColorHex.get()},
        {"bgColorHex", settings.bgColorHex.get()},
        {"bgOpacity", settings.bgOpacity.get()},
        {"highlightChanges", settings.highlightChanges.get()},
    };
}

// Gives the layout both as chosen and as it takes effect. The effective one depends on whether
// translation is on, which is worked out from the backend rather than read from a switch of its
// own, so that has to come first.
nlohmann::json displaySettingsFields(const AppSettings& settings) {
    const bool translationEnabled = !TranslationSupport::isDisabledBackend(settings.translationBackend.get());
    return {
        {"configuredLayoutMode", toString(settings.subtitleLayoutMode.get())},
        {"effectiveLayoutMode", toString(settings.effectiveSubtitleLayoutMode(translationEnabled))},
        {"translationEnabled", translationEnabled},
        {"translationBackend", settings.translationBackend.get()},
        {"translationTargetLanguage", settings.translationTargetLanguage.get()},
        {"swapCaptionOrder", settings.swapCaptionOrder.get()},
        {"smoothStreaming", settings.smoothStreaming.get()},
        {"smoothPaceMS", settings.smoothPaceMS.get()},
        {"sourceFontSize", settings.sourceFontSize.get()},
        {"translationFontSize", settings.translationFontSize.get()},
        {"softCaptionEnabled", settings.softCaptionEnabled.get()},
        {"softCaptionStableSeconds", settings.softCaptionStableSeconds.get()},
    };
}

// Starts from the fixed fields and adds each option that declares captionDisplayLog as a reader,
// under its own key and in its written form. An option newly marked that way appears without a
// change here. emplace does not replace a key that exists, so the fixed fields win over an option
// with the same key.
DiagnosticsFieldMap displayRecordFields(const AppSettings& settings) {
    auto fields = diagnosticsFieldMap(displaySettingsFields(settings));
    for (const AppSettings::OptionSlot* option : settings.options()) {
        // The layout mode is there already, as configuredLayoutMode.
        if (!option->readBy(OptionReader::captionDisplayLog) || option == &settings.subtitleLayoutMode) continue;
        fields.emplace(std::string(option->key()), fieldValue(option->writtenForm()));
    }
    return fields;
}

// The limit is not one of the options, so the loop in displayRecordFields cannot supply it and it
// is added by hand.
DiagnosticsFieldMap displaySnapshotFields(const AppSettings& settings) {
    auto fields = displayRecordFields(settings);
    fields.emplace("liveSubtitleWindowMaxSegments", liveSubtitleWindowMaxSegments);
    return fields;
}

// Converts whichever type the stored value holds; Other has no counterpart and gives a
// default-constructed field value.
DiagnosticsFieldValue fieldValue(const DefaultsValue& value) {
    return std::visit(
        [](const auto& stored) -> DiagnosticsFieldValue {
            // decay_t strips the const reference from the type of stored, without which the
            // comparison would never match. The choice is made at compile time, so Other needs no
            // conversion, while a new alternative without one fails to compile.
            if constexpr (std::is_same_v<std::decay_t<decltype(stored)>, DefaultsValue::Other>) {
                return DiagnosticsFieldValue();
            } else {
                return DiagnosticsFieldValue(stored);
            }
        },
        value.storage());
}

}  // namespace lumenvale::RunSettingsSnapshot
