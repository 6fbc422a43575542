#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <source_location>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "App/Desktop/FilePanel.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingMetadata.hpp"
#include "App/Refinement/FileTranscriptionProgress.hpp"
#include "App/Refinement/HistoryRefinementService.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Events/Published.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Uuid.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {

// Posted once per successful import with the new recording's Uuid as payload; the history window selects it.
inline constexpr std::string_view historyImportSelectRecording = "historyImportSelectRecording";

// Brings an outside audio file into the history: the user picks it, a copy goes into Recordings under a new
// identifier, the copy is entered in the index and selected, and its transcription is scheduled. Lives on the main
// executor; copying and reading the file run on a worker, the index entry on the catalog's queue.
class HistoryImportCoordinator {
public:
    // The three options the transcription is made with, read on the main thread when an import registers.
    struct Settings {
        std::string selectedRecognitionOptionID;
        std::string translationBackend;
        std::string translationTargetLanguage;
        // Whether a stopped session is transcribed again ("appleAnalyzerHistoryRefinement"): one a crash ended
        // follows the same choice.
        bool refinesStoppedSessions = true;
    };

    // What the person is told of an import, in Simplified Chinese: a title that says whether it was imported, and
    // what happened.
    struct Notice {
        std::string title;
        std::string text;
    };

    // Starts the transcription and refinement of a request in the background (production: the refinement
    // service's schedule).
    using ScheduleRefinement = std::function<void(const HistoryRefinementService::Request& request)>;

    struct Environment {
        FilePanel& panel;
        Executor& mainExecutor;
        Executor& worker;
        const Clock& clock;
        NotificationCenter& notifications;
        std::function<Settings()> settings;
        ScheduleRefinement scheduleRefinement;
        // Plays the alert sound and shows what went wrong with an import: why it was refused, or what of the file
        // could not be imported with the rest.
        std::function<void(const Notice& notice)> report;
        RecordingCatalog& catalog;
        RuntimeEventSink runtimeEvent;
        // Stops a scheduled transcription in flight (production: the refinement service's cancel); false when none
        // was.
        std::function<bool(const Uuid&)> cancelRefinement = {};
        // Where a cancel an earlier run kept is shown again; none shows none.
        FileTranscriptionProgress* progress = nullptr;
    };

    explicit HistoryImportCoordinator(Environment environment);
    HistoryImportCoordinator(const HistoryImportCoordinator&) = delete;
    HistoryImportCoordinator& operator=(const HistoryImportCoordinator&) = delete;


    // Recordings whose transcription was scheduled and has neither delivered a transcript nor failed yet.
    const Published<std::set<Uuid>, HistoryImportCoordinator>& transcribingIDs() const { return transcribingIDs_; }
    // Recordings, imported or recorded, whose transcription failed in this run and has saved no transcript since.
    const Published<std::set<Uuid>, HistoryImportCoordinator>& failedTranscriptionIDs() const {
        return failedTranscriptionIDs_;
    }

    // Asks for one audio file and imports it; returns once the panel closed.
    void importAudio();
    // Once the start's catalog repairs have run: carries out again, from the start, every transcription an earlier
    // run owed (scheduled, running, or cut short by a quit or a crash), and shows again those it cancelled or saw
    // fail.
    Task<void> resumeOwedTranscriptions();
    // Transcribes a recording again with the current settings, with the same progress and cancel as an import's:
    // one cancelled, failed or cut short, or one the person wants redone. False when it is being transcribed
    // already or cannot be (no audio, no recogniser).
    bool transcribeAgain(const Uuid& recordingID, const std::string& audioPath);
    // The person stops an import's transcription in flight: the recording stays listed without a transcript, what was
    // heard so far is dropped. False when it was not being transcribed.
    bool cancelTranscription(const Uuid& recordingID);

    // The copy and its inspection, off the main thread: the new index entry, or why the file was refused (the
    // copy is gone then). `now` becomes the recording's start. `incomplete` receives what to tell the person of a
    // file that holds less than it states (cut short, or damaged part-way): what decodes is kept.
    using ImportOutcome = std::variant<RecordingMetadata, std::string>;
    static ImportOutcome makeRecording(RecordingCatalog& catalog, const RuntimeEventSink& runtimeEvent,
                                       const std::filesystem::path& source, double now,
                                       std::optional<Notice>* incomplete = nullptr);

private:
    void finishImport(const RecordingMetadata& recording);
    bool startTranscription(const Uuid& recordingID, const std::string& audioPath, const Settings& settings);
    Settings currentSettings() const;
    // Schedules the owed ones among `entries` and shows the cancelled and failed ones; what the owed that cannot be
    // done owe now (nothing, or a failure for want of audio).
    RecordingCatalog::TranscriptionChanges resume(const std::vector<RecordingMetadata>& entries);
    void markTranscribed(const Uuid& recordingID);
    void event(std::string_view name, const nlohmann::json& fields,
               std::source_location site = std::source_location::current()) const;

    Environment environment_;
    Published<std::set<Uuid>, HistoryImportCoordinator> transcribingIDs_;
    Published<std::set<Uuid>, HistoryImportCoordinator> failedTranscriptionIDs_;
    // Delivered on the main executor, so none arrives once they are gone.
    Subscription transcriptObserver_;
    Subscription refinementFailureObserver_;
    Subscription transcriptionFailureObserver_;
    // An import that finishes after the coordinator is gone does nothing.
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
