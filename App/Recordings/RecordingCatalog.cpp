/*
 * Turns calls from tasks and worker threads into work on one serial queue, then posts
 * notifications once that work has returned. The coroutine methods hand a lambda to offload() and
 * await it, and the blocking ones go through runBlocking(); both reach the same index, sidecar,
 * deletion and repair objects, so their operations cannot overlap. The two announce() overloads
 * decide from the result whether observers hear of a change. The static sidecar reads and the
 * refusal and repair getters skip the queue. A quit raises a counter that the index and the
 * repairs poll, through readsAbandoned(), to give up early.
 */
#include "App/Recordings/RecordingCatalog.hpp"

#include <stdexcept>

#include "App/Recordings/RecordingFolders.hpp"
#include "App/Recordings/RecordingNotificationNames.hpp"
#include "Core/Log/LumenvaleFileLogger.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Log/RuntimeEventLogSink.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"

namespace lumenvale {

namespace fs = std::filesystem;

// Members are built in the order the class declares them: systemClock_ and quitsWaiting_ exist
// before index_, which may take the clock and gets a callback reading the counter. The parameter
// has been moved from by then, so later initialisers read environment_ instead. The queue comes
// last, so no work can run on a half-built catalog.
RecordingCatalog::RecordingCatalog(Environment environment)
    : environment_(std::move(environment)),
      paths_(environment_.appSupportBase),
      index_(paths_, environment_.clock != nullptr ? *environment_.clock : systemClock_,
             [this] { return readsAbandoned(); }),
      sidecars_(paths_, environment_.runtimeEvent),
      deletion_(paths_, index_, sidecars_, environment_.runtimeLog),
      repairs_({paths_, index_, deletion_, environment_.notifications, environment_.runtimeEvent,
                [this] { return readsAbandoned(); }}) {}

RecordingCatalog::~RecordingCatalog() { queue_.close(); }

RecordingCatalog& RecordingCatalog::shared() {
    // The log and the notification centre are made first, so that they outlive the catalog's queue at exit.
    auto& log = LumenvaleFileLogger::shared();
    auto& notifications = NotificationCenter::shared();
    static RecordingCatalog catalog(
        {LumenvalePaths::appSupportBase(), notifications, runtimeEventLogSink(log), RuntimeLogDeletion::of(log)});
    return catalog;
}

// A caller already on the queue gets its work run inline, and whatever it announces afterwards is
// then posted on the queue's own thread.
template <class F>
auto RecordingCatalog::runBlocking(F work) -> std::invoke_result_t<F&> {
    using Result = std::invoke_result_t<F&>;
    // Waiting on a serial queue from its own work would never end, since the awaited work could
    // not start before the current one finishes.
    if (queue_.isCurrent()) return work();
    if constexpr (std::is_void_v<Result>) {
        if (!queue_.sync(work)) throw std::logic_error("the recording catalog's queue is closed");
    } else {
        // The optional lets a result type without a default constructor be carried out of the
        // queue. It is filled by reference, which holds because sync() returns only after the work
        // has run; when sync() reports false it is still empty, so the throw must come before the
        // dereference.
        std::optional<Result> result;
        if (!queue_.sync([&] { result.emplace(work()); })) {
            throw std::logic_error("the recording catalog's queue is closed");
        }
        return std::move(*result);
    }
}

void RecordingCatalog::postCatalogDidChange() const {
    environment_.notifications.post(std::string(recordingCatalogDidChange));
}

void RecordingCatalog::postTranscriptDidUpdate(const Uuid& id) const {
    environment_.notifications.post(std::string(recordingTranscriptDidUpdate), id);
}

void RecordingCatalog::announce(const RecordingIndexStore::Change& change) const {
    // A record kept unlisted was not saved, yet load() lays it over the stored entries, so the
    // visible list has changed. An upsert can therefore post a notification and still return
    // false.
    if (change.saved || change.keptUnlisted) postCatalogDidChange();
}

RecordingTranscriptSaveOutcome RecordingCatalog::announce(RecordingTranscriptSaveOutcome outcome,
                                                          const Uuid& id) const {
    if (outcome == RecordingTranscriptSaveOutcome::saved) postTranscriptDidUpdate(id);
    return outcome;
}

// Runs on the calling thread, so it is not ordered against a sidecar save still waiting in the
// queue.
std::optional<std::string> RecordingCatalog::readSidecar(const fs::path& file, std::uint64_t maxBytes) {
    return RecordingSidecarStore::read(file, maxBytes);
}

std::optional<HistoryWordTimeline> RecordingCatalog::readWordTimeline(const fs::path& file) {
    return RecordingSidecarStore::readWordTimeline(file);
}

// --- The index ---

Task<std::vector<RecordingMetadata>> RecordingCatalog::load() {
    co_return co_await offload(queue_, [this] { return index_.load(); });
}

Task<bool> RecordingCatalog::upsert(RecordingMetadata record) {
    // Capturing by reference is sound here: the parameter was taken by value and lives in the
    // coroutine's frame until co_return, across the suspension. The final true lets the store
    // append a record whose id is new.
    const auto change = co_await offload(queue_, [this, &record] { return index_.upsert(record, true); });
    announce(change);
    co_return change.saved;
}

bool RecordingCatalog::upsertBlocking(const RecordingMetadata& record) {
    const auto change = runBlocking([&] { return index_.upsert(record, true); });
    announce(change);
    return change.saved;
}

Task<bool> RecordingCatalog::updateExisting(RecordingMetadata record) {
    const auto change = co_await offload(queue_, [this, &record] { return index_.upsert(record, false); });
    announce(change);
    // Both flags count: saved true with found false gives false, because no entry was replaced.
    co_return change.saved && change.found;
}

bool RecordingCatalog::updateExistingBlocking(const RecordingMetadata& record) {
    const auto change = runBlocking([&] { return index_.upsert(record, false); });
    announce(change);
    return change.saved && change.found;
}

Task<void> RecordingCatalog::setNote(std::string note, Uuid id) {
    if (co_await offload(queue_, [this, &note, &id] { return index_.setNote(note, id); })) postCatalogDidChange();
}

std::optional<std::string> RecordingCatalog::indexRefusal() const { return index_.refusal(); }

// Sharing the queue with deleteAll() keeps folders from being created halfway through their
// removal.
std::error_code RecordingCatalog::prepareDirectoriesBlocking() {
    return runBlocking([this] { return RecordingFolders::prepare(paths_); });
}

// --- Background transcriptions ---

Task<bool> RecordingCatalog::setTranscription(Uuid id, std::optional<RecordingTranscription> transcription) {
    // A single change goes as a list of one through the same call as a batch. No notification
    // follows from here, whatever the result.
    co_return co_await offload(queue_, [&] { return index_.setTranscriptions({{id, transcription}}); });
}

bool RecordingCatalog::setTranscriptionBlocking(const Uuid& id,
                                                const std::optional<RecordingTranscription>& transcription) {
    return runBlocking([&] { return index_.setTranscriptions({{id, transcription}}); });
}

Task<bool> RecordingCatalog::setTranscriptions(TranscriptionChanges changes) {
    if (changes.empty()) co_return false;
    co_return co_await offload(queue_, [&] { return index_.setTranscriptions(changes); });
}

void RecordingCatalog::setTranscriptionLater(Uuid id, std::optional<RecordingTranscription> transcription) {
    // The caller returns before this runs, so the id and the transcription are captured by value.
    // The result is dropped, as nobody waits for it.
    queue_.async([this, id, transcription = std::move(transcription)] {
        (void)index_.setTranscriptions({{id, transcription}});
    });
}

void RecordingCatalog::waitUntilQueuedWritten() {
    if (queue_.isCurrent()) return;
    // Raised before the wait, so that a load or repair already running sees it and gives up. It is
    // a count because callers may overlap: with two waiting, the first to leave lowers it from 2
    // to 1 and reads stay abandoned for the other. The empty work below runs only after everything
    // queued ahead of it.
    ++quitsWaiting_;
    (void)queue_.sync([] {});
    // Lowered again so that loads work normally if the process goes on after all.
    --quitsWaiting_;
}

// --- Transcript sidecars ---

std::optional<std::string> RecordingCatalog::sidecarRefusal() const { return sidecars_.refusal(); }

Task<bool> RecordingCatalog::saveTranscript(std::string text, Uuid id) {
    co_return co_await offload(queue_, [this, &text, &id] { return sidecars_.saveTranscript(text, id); });
}

Task<bool> RecordingCatalog::saveBilingualTranscript(std::string text, Uuid id) {
    co_return co_await offload(queue_, [this, &text, &id] { return sidecars_.saveBilingualTranscript(text, id); });
}

Task<bool> RecordingCatalog::saveWordTimeline(std::optional<HistoryWordTimeline> timeline, Uuid id) {
    co_return co_await offload(queue_, [this, &timeline, &id] { return sidecars_.saveWordTimeline(timeline, id); });
}

Task<RecordingTranscriptSaveOutcome> RecordingCatalog::saveRefinedSourceTranscript(
    std::string sourceText, std::optional<HistoryWordTimeline> timeline, Uuid id) {
    const auto outcome = co_await offload(queue_, [this, &sourceText, &timeline, &id] {
        // The index is read inside the same queue work as the save. Read in a separate step, a
        // deletion could slip in between and the texts of a deleted recording would be written
        // back.
        return sidecars_.saveRefinedSource(index_.read(), sourceText, timeline, id);
    });
    co_return announce(outcome, id);
}

Task<RecordingTranscriptSaveOutcome> RecordingCatalog::saveRefinedTranscript(
    std::string sourceText, std::string bilingualText, std::optional<HistoryWordTimeline> timeline, Uuid id) {
    const auto outcome = co_await offload(queue_, [this, &sourceText, &bilingualText, &timeline, &id] {
        return sidecars_.saveRefined(index_.read(), sourceText, bilingualText, timeline, id);
    });
    co_return announce(outcome, id);
}

RecordingTranscriptSaveOutcome RecordingCatalog::saveRefinedSourceTranscriptBlocking(
    std::string_view sourceText, const std::optional<HistoryWordTimeline>& timeline, const Uuid& id) {
    return announce(runBlocking([&] { return sidecars_.saveRefinedSource(index_.read(), sourceText, timeline, id); }),
                    id);
}

RecordingTranscriptSaveOutcome RecordingCatalog::saveRefinedTranscriptBlocking(
    std::string_view sourceText, std::string_view bilingualText, const std::optional<HistoryWordTimeline>& timeline,
    const Uuid& id) {
    return announce(runBlocking([&] {
                        return sidecars_.saveRefined(index_.read(), sourceText, bilingualText, timeline, id);
                    }),
                    id);
}

// --- Start-up repairs ---

Task<void> RecordingCatalog::recoverIndex() {
    co_await offload(queue_, [this] { repairs_.recoverIndex(); });
    // The repair returns nothing, so its outcome is fetched afterwards. It is absent for an intact
    // index, and present with saved false for an unreadable one, so neither posts.
    if (indexRepair() && indexRepair()->saved) postCatalogDidChange();
}

std::optional<RecordingCatalog::IndexRepair> RecordingCatalog::indexRepair() const { return repairs_.indexRepair(); }

Task<void> RecordingCatalog::healStaleRecordings() {
    co_await offload(queue_, [this] { repairs_.healStaleRecordings(); });
}

Task<void> RecordingCatalog::reconcileIndex() {
    // False covers both nothing to prune or mark and a failed save; the list is unchanged on disk
    // either way, so observers are not told.
    if (co_await offload(queue_, [this] { return repairs_.reconcileIndex(); })) postCatalogDidChange();
}

Task<void> RecordingCatalog::cleanupOrphanTranscripts() {
    co_await offload(queue_, [this] { repairs_.cleanupOrphanTranscripts(); });
}

// --- Deletion ---

Task<void> RecordingCatalog::deleteRecording(Uuid id) {
    if (co_await offload(queue_, [this, &id] { return deletion_.deleteRecording(id); })) postCatalogDidChange();
}

bool RecordingCatalog::deleteRecordingBlocking(const Uuid& id) {
    // The result is held until the queue has been left, so observers are called without blocking
    // it unless the caller was itself on the queue.
    const bool deleted = runBlocking([&] { return deletion_.deleteRecording(id); });
    if (deleted) postCatalogDidChange();
    return deleted;
}

Task<void> RecordingCatalog::deleteAll() {
    if (co_await offload(queue_, [this] { return deletion_.deleteAll(); })) postCatalogDidChange();
}

Task<std::optional<fs::path>> RecordingCatalog::diagnosticsRunURL(Uuid id) {
    co_return co_await offload(queue_, [this, &id] { return deletion_.newestDiagnosticsRun(id); });
}

std::optional<fs::path> RecordingCatalog::diagnosticsRunURLBlocking(const Uuid& id) {
    return runBlocking([&] { return deletion_.newestDiagnosticsRun(id); });
}

}  // namespace lumenvale
