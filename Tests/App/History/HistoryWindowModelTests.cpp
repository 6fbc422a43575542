/*
 * Drives the history window's view model through what a user or the catalog can do: reloads,
 * selection, pane widths, exports, notes, deletions and imports. A test first writes recordings to
 * the temporary catalog, then makes the view, calls `appear` and settles, which runs queued
 * main-executor work until the view is idle. Rows come newest first and the newest one gets
 * selected. Virtual time moves only when a test advances the timers, so debounces and animations
 * can be checked to the millisecond. Results are read from the view, the files on disk, the event
 * log and the notices.
 */
#include "App/History/HistoryWindowModel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "App/History/HistoryItemLoader.hpp"
#include "App/Recordings/RecordingAudioCompressor.hpp"
#include "App/Refinement/HistoryImportCoordinator.hpp"
#include "Tests/App/History/HistoryWindowModelCollaborators.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"
#include "Tests/Support/DefaultsWrites.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// The view over the real catalog on a temporary base, on a manual main executor and virtual time.
class HistoryWindowModelTests : public ::testing::Test {
protected:
    // Drops the view before the last drain, so tasks it left on the main executor run while the
    // environment and the collaborators still exist.
    ~HistoryWindowModelTests() override {
        view.reset();
        env.main.runUntilIdle();
    }

    // Call it after the recordings and defaults a test needs are written, since the view reads
    // stored state when it is made. The callbacks read the fixture's fields at each call, so a
    // test can flip `listening` later.
    void makeView() {
        view = std::make_unique<HistoryWindowModel>(
            with.environment(env, [this] { return listening; }, [this] { ++settingsOpened; }));
        settle();
    }

    // Runs the main executor until no reload or deletion is under way and nothing is queued.
    void settle() {
        // This limit is in real time, because the worker's progress does not depend on the virtual
        // clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (true) {
            const auto ran = env.main.runUntilIdle();
            // Both conditions are needed: a busy view may have nothing queued while its worker
            // runs, and a round that ran something may have started new work.
            if (!view->isBusy() && ran == 0) return;
            if (ran == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // `FAIL` returns from this helper only. The calling test goes on and its later checks
            // may fail too.
            if (std::chrono::steady_clock::now() > deadline) FAIL() << "the view did not settle";
        }
    }

    // A stopped (or, without an end, live) recording with its WAV, its three sidecars and its entry.
    RecordingMetadata record(int n, double startedAt, bool live = false) {
        // A false result means the directories are ready.
        EXPECT_FALSE(env.catalog.prepareDirectoriesBlocking());
        const Uuid id = HistoryTestEnvironment::uuid(n);
        const auto file = env.catalog.paths().recordingsDirectory() / (id.uuidString() + ".wav");
        HistoryTestEnvironment::write(file, std::string(2000, 'x'));
        HistoryTestEnvironment::write(env.catalog.paths().transcriptURL(id), "Hello.\n");
        HistoryTestEnvironment::write(env.catalog.paths().bilingualTranscriptURL(id), "Hello.\n你好。\n");
        HistoryTestEnvironment::write(env.catalog.paths().wordTimelineURL(id), "{}");
        RecordingMetadata entry;
        entry.id = id;
        entry.startedAt = startedAt;
        // Without an end time the view lists the recording as live, and deletions refuse it.
        if (!live) entry.endedAt = startedAt + 30;
        entry.filePath = file.string();
        entry.duration = 30;
        entry.byteCount = 2000;
        // The upsert also announces a catalog change. A view that already exists answers it with a
        // reload at the next settle.
        EXPECT_TRUE(env.run(env.catalog.upsert(entry)));
        return entry;
    }

    // Names in the file log carry the "history." prefix, while `runtimeRecords` holds them without
    // it.
    std::vector<nlohmann::json> logged(std::string_view name) const {
        return env.events().named("history." + std::string(name));
    }

    HistoryTestEnvironment env;
    // The references below are bound to this member, so it has to be declared before them. The
    // view comes last and is therefore destroyed first.
    HistoryWindowModelCollaborators with;
    ManualTimerService& timers = with.timers;
    InMemoryDefaultsStore& defaults = with.defaults;
    testing::FakeDesktopOpener& workspace = with.workspace;
    std::vector<std::pair<std::string, nlohmann::json>>& runtimeRecords = with.runtimeRecords;
    bool listening = false;
    int settingsOpened = 0;
    std::unique_ptr<HistoryWindowModel> view;
};

// An index of years takes seconds to look at whole: its first screenful is listed before the rest.
TEST_F(HistoryWindowModelTests, TheFirstListOfALongIndexShowsItsFirstScreenfulFirst) {
    // Five rows more than a screenful make the partial list and the full one differ in size.
    const std::size_t count = HistoryItemLoader::firstScreenfulRows + 5;
    // Starts are 60 s apart and grow with n, so the row with the highest n is listed first.
    for (std::size_t n = 1; n <= count; ++n) record(static_cast<int>(n), 1741352645 + static_cast<double>(n) * 60);
    makeView();
    std::vector<std::size_t> listed;
    const auto counted = view->changed.connect([&] {
        // Keeps a size only when it differs from the last one, so signals that leave the list as
        // long as it was do not add steps.
        if (listed.empty() || listed.back() != view->items().size()) listed.push_back(view->items().size());
    });
    view->appear();
    settle();
    // A signal sent before any row was listed leaves a zero, which says nothing about the order of
    // the two steps.
    std::erase(listed, 0u);
    EXPECT_EQ(listed, (std::vector<std::size_t>{HistoryItemLoader::firstScreenfulRows, count}));
    EXPECT_EQ(view->sel(), HistoryTestEnvironment::uuid(static_cast<int>(count)));

    // Later reloads replace the list whole.
    record(static_cast<int>(count) + 1, 1741352645);
    // The added recording starts 60 s before the oldest one. A reload done in two steps would
    // leave the screenful's size in `listed` as well.
    listed.clear();
    view->reloadRecordings("test");
    settle();
    EXPECT_EQ(listed, std::vector<std::size_t>{count + 1});
}

TEST_F(HistoryWindowModelTests, ReloadsReportWhatChangedAndIdleTicksOnAnUnchangedIndexWriteNothing) {
    const auto older = record(1, 1741352645);
    const auto newer = record(2, 1741352745);
    makeView();
    EXPECT_TRUE(view->hasRecordings());
    view->appear();
    settle();
    ASSERT_EQ(view->items().size(), 2u);
    EXPECT_EQ(view->sel(), newer.id);
    EXPECT_EQ(view->detailSel(), newer.id);
    auto reloads = logged("catalog.reload");
    ASSERT_EQ(reloads.size(), 1u);
    EXPECT_EQ(reloads[0]["reason"], "window.appear");
    EXPECT_EQ(reloads[0]["changed"], true);
    EXPECT_EQ(reloads[0]["itemCount"], 2);
    EXPECT_EQ(reloads[0]["previousItemCount"], 0);
    EXPECT_EQ(reloads[0]["detailID"], newer.id.uuidString());
    EXPECT_EQ(reloads[0]["detailChanged"], true);
    EXPECT_EQ(reloads[0]["historyEventVersion"], 1);
    // The virtual clock stands still during a reload, so the measured time is exactly zero.
    EXPECT_EQ(reloads[0]["elapsedMS"], 0.0);

    view->syncWindowVisibility(true, false);
    // A shown window looks at the index every 2 s. Two ticks that find nothing new must leave the
    // log at one line.
    timers.advance(2.0);
    settle();
    timers.advance(2.0);
    settle();
    EXPECT_EQ(logged("catalog.reload").size(), 1u);

    // Unlike a tick, a reload asked for by name is logged even when nothing changed, but then
    // without the previous count.
    view->reloadRecordings("window.appear");
    settle();
    reloads = logged("catalog.reload");
    ASSERT_EQ(reloads.size(), 2u);
    EXPECT_EQ(reloads[1]["changed"], false);
    EXPECT_FALSE(reloads[1].contains("previousItemCount"));

    // A file that grew is no change; a ticking timer while listening reads nothing at all.
    HistoryTestEnvironment::write(older.filePath, std::string(5000, 'y'));
    timers.advance(2.0);
    settle();
    // The size stays at the 2000 of the index although the file now has 5000 bytes. Row 1 is the
    // older recording.
    EXPECT_EQ(view->items()[1].byteCount, 2000);
    // With `listening` set the tick is skipped. The new recording still shows up, because its
    // upsert sends a notification of its own.
    listening = true;
    record(3, 1741352845);
    timers.advance(2.0);
    settle();
    EXPECT_EQ(logged("catalog.reload").size(), 3u);  // only the catalog's own notification
    EXPECT_EQ(logged("catalog.reload").back()["reason"], "recordingCatalogDidChange");

    bool recordedAtRuntime = false;
    for (const auto& [name, fields] : runtimeRecords) {
        recordedAtRuntime = recordedAtRuntime || (name == "catalog.reload" && fields["historyEventVersion"] == 1);
    }
    EXPECT_TRUE(recordedAtRuntime);
}

TEST_F(HistoryWindowModelTests, OnlyAShownWindowKeepsATimer) {
    // The program idles for hours with the window hidden: nothing of it may wake the main thread then.
    makeView();
    settle();
    // A view that was made but not shown holds no timer.
    EXPECT_EQ(timers.pendingCount(), 0u);
    view->syncWindowVisibility(true, false);
    EXPECT_EQ(timers.pendingCount(), 1u);
    // A second sync of a visible window keeps the running timer and does not add another one.
    view->syncWindowVisibility(true, true);
    EXPECT_EQ(timers.pendingCount(), 1u);
    view->windowWillClose();
    EXPECT_EQ(timers.pendingCount(), 0u);
    view->syncWindowVisibility(true, false);
    // Closing and disappearing are separate ways out, and each has to stop the timer on its own.
    view->disappear();
    settle();
    EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST_F(HistoryWindowModelTests, ASignatureChangesWithWhatARowShowsAndItsFileButNotItsSize) {
    HistoryItem base;
    // `emplace` returns the stored id, so the row and its recording share one id.
    base.id = base.recordingID.emplace(HistoryTestEnvironment::uuid(1));
    base.dur = "00:05";
    base.filePath = "/base/Recordings/a.wav";
    base.byteCount = 100;
    const std::vector<HistoryItem> list{base};
    struct Case {
        const char* what;
        void (*change)(HistoryItem&);
        bool same;
    };
    // The last column tells whether the signature stays the same. The length counts through its
    // text: changing `durationSeconds` alone is no change, while "00:05" to "00:06" is one.
    const Case cases[] = {
        {"byte count", [](HistoryItem& i) { i.byteCount = 9; }, true},
        {"duration seconds", [](HistoryItem& i) { i.durationSeconds = 9; }, true},
        {"note", [](HistoryItem& i) { i.note = "x"; }, false},
        {"duration text", [](HistoryItem& i) { i.dur = "00:06"; }, false},
        {"live", [](HistoryItem& i) { i.live = true; }, false},
        {"bilingual", [](HistoryItem& i) { i.hasBilingualTranscript = true; }, false},
        {"recording id", [](HistoryItem& i) { i.recordingID.reset(); }, false},
        {"compressed file", [](HistoryItem& i) { i.filePath = "/base/Recordings/a.m4a"; }, false},
    };
    for (const auto& c : cases) {
        // Each case changes a fresh copy, so the cases cannot add up.
        auto changed = list;
        c.change(changed[0]);
        EXPECT_EQ(HistoryWindowModel::sameSignature(list, changed), c.same) << c.what;
    }
    HistoryItem other = base;
    other.id = other.recordingID.emplace(HistoryTestEnvironment::uuid(2));
    // The same two rows in another order count as a change, since the list shows them in order.
    EXPECT_FALSE(HistoryWindowModel::sameSignature({base, other}, {other, base}));
    EXPECT_FALSE(HistoryWindowModel::sameSignature({base}, {base, other}));
}

TEST_F(HistoryWindowModelTests, TheDetailFollowsAtOnceWhenNothingIsShownAndOnlyTheLastOfABurst) {
    std::vector<RecordingMetadata> recordings;
    for (int n = 1; n <= 4; ++n) recordings.push_back(record(n, 1741352645 + n * 100));
    makeView();
    view->appear();
    settle();
    const auto rows = view->items();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(view->detailSel(), rows[0].id);
    EXPECT_EQ(logged("detail.selectionApplied").back()["mode"], "immediate");

    // The clicks come at 0, 0.05 and 0.10 s, and each restarts the 0.16 s wait. The detail
    // therefore follows at 0.26 s and goes straight to the last row, while `sel` follows each
    // click at once.
    view->rowClicked(rows[1].id);
    timers.advance(0.05);
    view->rowClicked(rows[2].id);
    timers.advance(0.05);
    view->rowClicked(rows[3].id);
    EXPECT_EQ(view->sel(), rows[3].id);
    EXPECT_EQ(view->detailSel(), rows[0].id);
    // 0.10 + 0.159 = 0.259 s is still too early. The next millisecond completes the wait.
    timers.advance(0.159);
    EXPECT_EQ(view->detailSel(), rows[0].id);
    timers.advance(0.001);
    EXPECT_EQ(view->detailSel(), rows[3].id);
    // Waits left over from the first two clicks would fire in this second. The log holds just the
    // immediate selection and one debounced one.
    timers.advance(1);
    auto applied = logged("detail.selectionApplied");
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[1]["mode"], "debounced");
    EXPECT_EQ(applied[1]["detailIDAfter"], rows[3].id.uuidString());
    EXPECT_EQ(applied[1]["elapsedMS"], 0.16);
    EXPECT_EQ(logged("detail.selectionRequested").back()["pendingWorkCancelled"], true);

    // A click on the only selected row deselects it; the placeholder comes 0.16 s later.
    view->rowClicked(rows[3].id);
    EXPECT_EQ(view->sel(), std::nullopt);
    EXPECT_EQ(view->detailSel(), rows[3].id);
    timers.advance(0.16);
    EXPECT_EQ(view->detailSel(), std::nullopt);
    EXPECT_EQ(logged("detail.selectionApplied").back()["mode"], "debounced");
}

TEST_F(HistoryWindowModelTests, ShiftClicksDragsAndEscapeWorkOnTheMultiSelection) {
    for (int n = 1; n <= 5; ++n) record(n, 1741352645 + n * 100);
    makeView();
    view->appear();
    settle();
    const auto rows = view->items();
    const Uuid a = rows[0].id;  // selected by the reload

    view->shiftChanged(true);
    // The first Shift-click also takes the row that was already selected into the set.
    view->rowClicked(rows[1].id);
    EXPECT_EQ(view->selection().selectedIDs, (std::set<Uuid>{a, rows[1].id}));
    EXPECT_EQ(view->sel(), rows[1].id);
    // A second Shift-click takes the row out of the set, yet `sel` stays on it. The delete count
    // follows the set, which holds one row.
    view->rowClicked(rows[1].id);
    EXPECT_EQ(view->selection().selectedIDs, (std::set<Uuid>{a}));
    EXPECT_EQ(view->sel(), rows[1].id);
    EXPECT_EQ(view->effectiveDeleteCount(), 1);
    view->shiftChanged(false);
    // A plain click drops the multi-selection and leaves a single selection.
    view->rowClicked(rows[2].id);
    EXPECT_TRUE(view->selection().selectedIDs.empty());

    // Shift-drag from the single selection (row 2) onto row 4, then back onto row 3.
    view->shiftChanged(true);
    view->dragOver(rows[4].id);
    EXPECT_EQ(view->selection().selectedIDs, (std::set<Uuid>{rows[2].id, rows[3].id, rows[4].id}));
    // The range is computed anew from the anchor at each move. Dragging back from row 4 to row 3
    // therefore drops row 4 again.
    view->dragOver(rows[3].id);
    EXPECT_EQ(view->selection().selectedIDs, (std::set<Uuid>{rows[2].id, rows[3].id}));
    view->dragOver(std::nullopt);  // between rows: nothing
    EXPECT_EQ(view->selection().selectedIDs.size(), 2u);
    view->mouseUp();
    view->shiftChanged(false);
    view->dragOver(rows[0].id);  // no Shift: nothing
    EXPECT_EQ(view->selection().selectedIDs.size(), 2u);
    EXPECT_EQ(view->sel(), rows[2].id);
    // The order of the two ends does not matter, and an id that is not listed gives an empty
    // range.
    EXPECT_EQ(view->getRangeIDs(rows[3].id, rows[1].id), view->getRangeIDs(rows[1].id, rows[3].id));
    EXPECT_TRUE(view->getRangeIDs(rows[0].id, HistoryTestEnvironment::uuid(99)).empty());

    // Escape undoes one thing at a time: first the note editing, then the multi-selection. With
    // neither left it returns false, which tells the caller that the key was not used.
    view->setDetailEditingNote(true);
    EXPECT_TRUE(view->escapePressed());
    EXPECT_FALSE(view->isDetailEditingNote());
    EXPECT_EQ(view->selection().selectedIDs.size(), 2u);
    EXPECT_TRUE(view->escapePressed());
    EXPECT_TRUE(view->selection().selectedIDs.empty());
    EXPECT_FALSE(view->escapePressed());
    EXPECT_EQ(logged("selection.escapeCleared").size(), 1u);
    EXPECT_EQ(logged("selection.shiftChanged").size(), 4u);
}

TEST_F(HistoryWindowModelTests, WidthsAreClampedToTheWindowAndWrittenWhenADragEnds) {
    makeView();
    EXPECT_EQ(view->widths().nonEmptyWindowMinWidth(), 906);
    EXPECT_EQ(view->windowMinWidth(), 758);  // no recordings
    view->widths().setWindowWidth(1216);
    struct Case {
        double delta;
        double sidebar;
    };
    // Each delta counts from the width at the start of the drag, here 300, and not from the last
    // move. So 200 gives 500, cut to 420, -200 gives 100, raised to 240, and 50 gives 350.
    for (const auto& c : {Case{200, 420}, Case{-200, 240}, Case{50, 350}}) {
        view->widths().sidebarDragChanged(c.delta);
        EXPECT_EQ(view->widths().sidebarWidth(), c.sidebar) << c.delta;
    }
    // Moves during the drag write nothing to the defaults. Only the end stores a value, and only
    // the last one.
    EXPECT_TRUE(writesTo(defaults, HistoryPaneWidths::sidebarWidthKey).empty());
    view->widths().sidebarDragEnded();
    EXPECT_EQ(writesTo(defaults, HistoryPaneWidths::sidebarWidthKey), (std::vector<DefaultsValue>{350.0}));
    view->widths().setSidebarWidth(300);

    // This pane grows when its edge is dragged to the left: 266 + 100 = 366. The opposite drag
    // would give 166 and is held at 266.
    view->widths().wordStatsDragChanged(-100);
    EXPECT_EQ(view->widths().wordStatsWidth(), 366);
    view->widths().wordStatsDragChanged(100);
    EXPECT_EQ(view->widths().wordStatsWidth(), 266);
    view->widths().wordStatsDragEnded();
    EXPECT_EQ(writesTo(defaults, HistoryPaneWidths::wordStatsWidthKey), (std::vector<DefaultsValue>{266.0}));

    view->widths().setWindowWidth(900);
    // In a window of 900 the sidebar may take 900 - 276 - 10 - 320 = 294, so the 400 asked for is
    // cut to that.
    view->widths().setSidebarWidth(400);
    EXPECT_EQ(view->widths().sidebarWidth(), 900 - 276 - 10 - 320);

    // Collapsed sidebar and hidden inspector (without rows both flags follow at once): 596, hence 680.
    view->toggleSidebar();
    view->setWordStatsInspectorPresented(false);
    EXPECT_FALSE(view->isWordStatsInspectorRendered());
    EXPECT_EQ(view->widths().nonEmptyWindowMinWidth(), 680);
}

TEST_F(HistoryWindowModelTests, StoredWidthsAreReadOnceAsNumbersAndUsedAsTheyAre) {
    // Both values have to be stored before the view is made. Text is no number, so the sidebar
    // falls back to 300, while the 500 is taken over unclamped.
    defaults.set(HistoryPaneWidths::sidebarWidthKey, "wide");
    defaults.set(HistoryPaneWidths::wordStatsWidthKey, 500.0);
    makeView();
    EXPECT_EQ(view->widths().sidebarWidth(), 300);
    EXPECT_EQ(view->widths().wordStatsWidth(), 500);
}

TEST_F(HistoryWindowModelTests, AnInspectorShownAgainWithinItsAnimationKeepsItsColumn) {
    record(1, 1741352645);
    makeView();
    view->appear();
    settle();
    // With a row listed, hiding takes an animation of 0.25 s, and the column stays rendered until
    // it ends.
    view->setWordStatsInspectorPresented(false);
    EXPECT_TRUE(view->isWordStatsInspectorRendered());
    timers.advance(0.2);
    view->setWordStatsInspectorPresented(true);
    // The hide begun earlier would have ended 0.05 s into this second. Showing the inspector again
    // has to cancel it, or the column would vanish while presented.
    timers.advance(1);
    EXPECT_TRUE(view->isWordStatsInspectorRendered());
    view->setWordStatsInspectorPresented(false);
    timers.advance(0.25);
    EXPECT_FALSE(view->isWordStatsInspectorRendered());
}

// The export notice is drawn again on each change: a step that shows nothing new, or a report of an export
// replaced since, must not redraw it.
TEST_F(HistoryWindowModelTests, AnExportIsToldOnlyWhenWhatItsNoticeShowsChanges) {
    makeView();
    int told = 0;
    const auto counting = view->changed.connect([&] { ++told; });
    const auto older = view->beginExport();
    // Starting a second export replaces the first. The generation tells them apart, so late
    // reports of the older one can be ignored.
    const auto newer = view->beginExport();
    struct Step {
        const char* what;
        std::function<void()> run;
        int tells;
    };
    // The steps run in order on the same export, and each builds on the state the last one left.
    // 0.10 shows 10 percent and 0.104 still does, so the second step tells nothing.
    const Step steps[] = {
        {"a step into a new percent", [&] { view->advanceExport(newer.generation, 0.10); }, 1},
        {"a step within the same percent", [&] { view->advanceExport(newer.generation, 0.104); }, 0},
        {"a step back", [&] { view->advanceExport(newer.generation, 0.05); }, 0},
        {"the replaced export's step", [&] { view->advanceExport(older.generation, 0.9); }, 0},
        {"the replaced export's end", [&] { view->endExport(older.generation); }, 0},
        {"the cancel", [&] { view->cancelExport(); }, 1},
        {"the end", [&] { view->endExport(newer.generation); }, 1},
        {"the end again", [&] { view->endExport(newer.generation); }, 0},
    };
    for (const auto& step : steps) {
        told = 0;
        step.run();
        EXPECT_EQ(told, step.tells) << step.what;
    }
    EXPECT_FALSE(view->isExporting());
    // The percentage outlives the end of the export. A value of 90 here would mean that the
    // replaced export's step had counted.
    EXPECT_EQ(view->audioExport().percent(), 10);
}

TEST_F(HistoryWindowModelTests, ANoteWrittenTwiceIsSavedOnce) {
    const auto recording = record(1, 1741352645);
    makeView();
    view->appear();
    settle();
    // Recording the entry has already caused changes, so the test compares with the count at this
    // point.
    const int changesBefore = env.catalogChanges();
    view->setBindingNote(recording.id, "周会");
    view->setBindingNote(recording.id, "周会");
    // An id without an entry is ignored: it adds no catalog change and no log line.
    view->setBindingNote(HistoryTestEnvironment::uuid(42), "nobody");
    settle();
    EXPECT_EQ(env.catalogChanges(), changesBefore + 1);
    EXPECT_EQ(env.entries().at(0).note, "周会");
    EXPECT_EQ(view->bindingNote(recording.id), "周会");
    const auto saved = logged("detail.noteSaved");
    ASSERT_EQ(saved.size(), 1u);
    // The length counts characters, not bytes: the note has two characters but takes six bytes in
    // UTF-8.
    EXPECT_EQ(saved[0]["noteCharacters"], 2);
    EXPECT_EQ(saved[0]["previousNoteCharacters"], 0);
}

TEST_F(HistoryWindowModelTests, ABatchDeletionRemovesAudioSidecarsAndEntries) {
    const auto first = record(1, 1741352645);
    const auto second = record(2, 1741352745);
    const auto kept = record(3, 1741352845);
    makeView();
    view->appear();
    settle();
    // The reload had selected the newest recording, the one to be kept. This click moves the
    // selection, so the Shift-click builds a set of just the two older rows.
    view->rowClicked(second.id);
    view->shiftChanged(true);
    view->rowClicked(first.id);
    view->shiftChanged(false);
    EXPECT_EQ(view->effectiveDeleteCount(), 2);
    view->deleteButtonPressed();
    EXPECT_EQ(view->alert(), HistoryWindowModel::Alert::batch);
    view->confirmAlert();
    settle();

    // A deletion has to take the audio and all three sidecars, or files without an entry would
    // stay behind.
    for (const auto& gone : {first, second}) {
        EXPECT_FALSE(fs::exists(gone.filePath));
        EXPECT_FALSE(fs::exists(env.catalog.paths().transcriptURL(gone.id)));
        EXPECT_FALSE(fs::exists(env.catalog.paths().bilingualTranscriptURL(gone.id)));
        EXPECT_FALSE(fs::exists(env.catalog.paths().wordTimelineURL(gone.id)));
    }
    ASSERT_EQ(env.entries().size(), 1u);
    EXPECT_EQ(env.entries()[0].id, kept.id);
    ASSERT_EQ(view->items().size(), 1u);
    EXPECT_TRUE(view->selection().selectedIDs.empty());
    // The clicked row is gone; the pane still shows the kept recording until the deselection applies.
    EXPECT_EQ(view->sel(), std::nullopt);
    // No virtual time has passed since the first click, so its 0.16 s wait never ended and the
    // pane still has the row chosen by the first reload.
    EXPECT_EQ(view->detailSel(), kept.id);
    timers.advance(0.16);
    EXPECT_EQ(view->detailSel(), std::nullopt);
    // The file log loses every line naming a deleted recording, this request included; the runtime record keeps it.
    EXPECT_TRUE(logged("delete.batchRequested").empty());
    std::vector<nlohmann::json> requested;
    for (const auto& [name, fields] : runtimeRecords) {
        if (name == "delete.batchRequested") requested.push_back(fields);
    }
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0]["matchedCount"], 2);
    EXPECT_EQ(requested[0]["requestedCount"], 2);
    bool reloadedForTheBatch = false;
    // One matching line is enough, since the catalog's own notifications add reloads with other
    // reasons.
    for (const auto& reload : logged("catalog.reload")) reloadedForTheBatch |= reload["reason"] == "delete.batch";
    EXPECT_TRUE(reloadedForTheBatch);
}

// The row leaves the list when the deletion is confirmed, before the catalog has answered; one the index says is
// still being recorded (the row was older than that) comes back with the refusal, and one in a batch likewise.
TEST_F(HistoryWindowModelTests, ADeletedRowLeavesAtOnceAndARefusedOneComesBack) {
    const auto first = record(1, 1741352645);
    const auto second = record(2, 1741352745);
    makeView();
    view->appear();
    settle();
    ASSERT_EQ(view->items().size(), 2u);
    std::vector<std::string> notices;
    auto subscription = view->notice.connect([&](const std::string& text) { notices.push_back(text); });
    // The index now says the recording is live while the view still lists it as stopped. The view
    // can learn of the refusal only from the catalog.
    auto relive = second;
    relive.endedAt.reset();
    ASSERT_TRUE(env.run(env.catalog.upsert(relive)));

    // The order matters: the batch pass relies on the refused row being back and on the selection
    // having moved to the first row.
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "single");
        // A copy is needed, because the confirmed deletion takes the row out of the list that the
        // pointer refers to.
        const HistoryItem row = *view->row(second.id);
        ASSERT_FALSE(row.live);
        if (batch) {
            // The refused row came back; the selection had gone on to the first row.
            ASSERT_EQ(view->sel(), first.id);
            view->shiftChanged(true);
            view->rowClicked(second.id);
            view->shiftChanged(false);
            ASSERT_EQ(view->effectiveDeleteCount(), 2);
            view->deleteButtonPressed();
        } else {
            view->requestDelete(row);
        }
        view->confirmAlert();
        // Checked before settling, so no catalog answer has been applied yet.
        EXPECT_FALSE(view->row(second.id)) << "the row waits for the disk";
        settle();
        ASSERT_EQ(notices.size(), batch ? 2u : 1u);
        ASSERT_TRUE(view->row(second.id)) << "the refused row did not come back";
        EXPECT_TRUE(view->row(second.id)->live);
        EXPECT_TRUE(fs::exists(second.filePath));
        // The index said the truth: the next pass lists it as live, and so refuses it at once.
        relive.endedAt = relive.startedAt + 30;
        ASSERT_TRUE(env.run(env.catalog.upsert(relive)));
        // Reloading while the entry has an end lists the row as stopped again. The upsert after
        // the settle then makes the index disagree once more, as the next pass needs.
        view->reloadRecordings("test");
        settle();
        relive.endedAt.reset();
        ASSERT_TRUE(env.run(env.catalog.upsert(relive)));
    }
    // One refused row does not stop the rest of the batch: the first recording is gone together
    // with its file.
    EXPECT_FALSE(view->row(first.id));
    EXPECT_FALSE(fs::exists(first.filePath));
}

TEST_F(HistoryWindowModelTests, TheLiveRowSurvivesEveryDeletePath) {
    const auto stopped = record(1, 1741352645);
    const auto live = record(2, 1741352745, true);
    makeView();
    std::vector<std::string> notices;
    auto subscription = view->notice.connect([&](const std::string& text) { notices.push_back(text); });
    view->appear();
    settle();
    // The live recording is the newest, so the reload selects it and the delete button aims at it.
    ASSERT_EQ(view->sel(), live.id);
    ASSERT_TRUE(view->items()[0].live);

    view->requestDelete(view->items()[0]);  // the row menu offers nothing for it
    EXPECT_EQ(view->alert(), HistoryWindowModel::Alert::none);

    view->deleteButtonPressed();  // the button does
    ASSERT_EQ(view->alert(), HistoryWindowModel::Alert::single);
    // The refusal comes only after the confirmation, as a notice, and the file stays.
    view->confirmAlert();
    settle();
    EXPECT_TRUE(fs::exists(live.filePath));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "这条录音正在录制，停止录音后才能删除。");

    // The set now holds the live and the stopped row. The deletion removes the stopped one and the
    // notice counts the one left out.
    view->shiftChanged(true);
    view->rowClicked(stopped.id);
    view->shiftChanged(false);
    ASSERT_EQ(view->selection().selectedIDs.size(), 2u);
    view->deleteButtonPressed();
    view->confirmAlert();
    settle();
    EXPECT_TRUE(fs::exists(live.filePath));
    EXPECT_FALSE(fs::exists(stopped.filePath));
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1], "1 条正在录制的录音没有删除，停止录音后才能删除。");

    // The deleted row was the single selection: nothing is selected, so the button clears everything.
    ASSERT_EQ(view->sel(), std::nullopt);
    ASSERT_EQ(view->effectiveDeleteCount(), 0);
    view->deleteButtonPressed();
    ASSERT_EQ(view->alert(), HistoryWindowModel::Alert::clearAll);
    view->confirmAlert();
    settle();
    // Clearing everything is refused as a whole while a live recording is in the index, so its
    // entry and file are still there.
    EXPECT_TRUE(fs::exists(live.filePath));
    EXPECT_EQ(env.entries().size(), 1u);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[2], "正在录音，停止录音后才能清空全部录音。");
}

TEST_F(HistoryWindowModelTests, ClearAllIsRefusedWhileListeningAndOtherwiseLeavesTheCatalogToAnnounce) {
    record(1, 1741352645);
    makeView();
    view->appear();
    settle();
    // The only row is already selected, so clicking it deselects it. With nothing selected the
    // delete button means clear all.
    view->rowClicked(view->items()[0].id);
    listening = true;
    // The recording itself is stopped. The refusal comes from `listening` alone.
    view->deleteButtonPressed();
    view->confirmAlert();
    settle();
    EXPECT_EQ(env.entries().size(), 1u);

    listening = false;
    const int changesBefore = env.catalogChanges();
    view->deleteButtonPressed();
    ASSERT_EQ(view->alert(), HistoryWindowModel::Alert::clearAll);
    view->confirmAlert();
    settle();
    EXPECT_TRUE(env.entries().empty());
    // Clearing announces one change for the whole catalog. An extra announcement by the view would
    // make it two.
    EXPECT_EQ(env.catalogChanges(), changesBefore + 1);
    EXPECT_FALSE(view->hasContent());
    EXPECT_EQ(view->sel(), std::nullopt);
    EXPECT_EQ(view->detailSel(), std::nullopt);
}

TEST_F(HistoryWindowModelTests, ARecordingCompressedWhileTheWindowIsOpenKeepsItsRowOnTheM4A) {
    ASSERT_FALSE(env.catalog.prepareDirectoriesBlocking());
    RecordingMetadata session;
    session.id = HistoryTestEnvironment::uuid(7);
    session.startedAt = 1741352645;
    session.endedAt = session.startedAt + 3;
    session.filePath = (env.catalog.paths().recordingsDirectory() / "session.wav").string();
    // The file has to hold real audio, 3 s at 16000 samples per second, because the compressor
    // encodes it. The filler bytes that `record` writes would not do.
    testing::writeWav(session.filePath, testing::sineAtLevel(-20, 3.0, 16000), 16000);
    session.duration = 3;
    session.byteCount = static_cast<std::int64_t>(fs::file_size(session.filePath));
    ASSERT_TRUE(env.run(env.catalog.upsert(session)));
    makeView();
    view->appear();
    settle();
    ASSERT_EQ(view->items().size(), 1u);

    std::thread compression([&] {
        (void)RecordingAudioCompressor::compressWAVToM4ANow({env.catalog, HistoryTestEnvironment::runtimeEvent()},
                                                            session, true);
    });
    // Compression is finished before the main executor runs again, so the next settle picks up the
    // changed entry.
    compression.join();
    settle();
    ASSERT_EQ(view->items().size(), 1u);
    const auto& row = view->items()[0];
    ASSERT_TRUE(row.filePath);
    EXPECT_EQ(fs::path(*row.filePath).extension(), ".m4a");
    EXPECT_LE(row.byteCount, 16384);  // a short recording stays listed after compression
    // The id is the same before and after compression, so the selection stays although the path
    // changed.
    EXPECT_EQ(view->detailSel(), session.id);
}

TEST_F(HistoryWindowModelTests, ANotificationFromAnotherThreadReloadsOnTheMainExecutor) {
    record(1, 1741352645);
    makeView();
    view->appear();
    settle();
    RecordingMetadata added;
    added.id = HistoryTestEnvironment::uuid(2);
    added.startedAt = 1741352745;
    added.endedAt = added.startedAt + 5;
    added.filePath = (env.catalog.paths().recordingsDirectory() / "added.wav").string();
    HistoryTestEnvironment::write(added.filePath, "RIFF");
    std::thread writer([&] { EXPECT_TRUE(env.catalog.upsertBlocking(added)); });
    // After the join the entry is written and its notification sent. The list must still be the
    // old one, because the reload waits for the main executor.
    writer.join();
    EXPECT_EQ(view->items().size(), 1u);  // nothing applied off the main executor
    settle();
    ASSERT_EQ(view->items().size(), 2u);
    EXPECT_EQ(logged("catalog.reload").back()["reason"], "recordingCatalogDidChange");
}

TEST_F(HistoryWindowModelTests, AnImportedRecordingIsSelectedAfterItsReload) {
    record(1, 1741352645);
    makeView();
    view->appear();
    settle();
    // It starts 100 s before the first recording, so only the import notification can move the
    // selection to it.
    const auto imported = record(2, 1741352545);  // older than the first: not what the reload selects
    settle();
    std::vector<std::string> announced;
    auto listening = view->announcement.connect([&](const std::string& text) { announced.push_back(text); });
    // A payload that is no id must be ignored. It would otherwise show up as a second announcement
    // or a second log line.
    NotificationCenter::shared().post(std::string(historyImportSelectRecording), std::string("not an id"));
    NotificationCenter::shared().post(std::string(historyImportSelectRecording), imported.id);
    settle();
    EXPECT_EQ(view->sel(), imported.id);
    // A screen reader hears that the import is listed, once, with the row's day, time and length.
    const HistoryItem* row = view->row(imported.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(announced, std::vector<std::string>{"已导入音频：" + row->date + " " + row->time + " · " + row->dur});
    // An import goes through the same 0.16 s wait as a click before the detail follows.
    timers.advance(0.16);
    EXPECT_EQ(view->detailSel(), imported.id);
    ASSERT_EQ(logged("import.created").size(), 1u);
}

TEST_F(HistoryWindowModelTests, OpenLogOpensTheRecordingsRealRunFolderOrElseDiagnostics) {
    const auto withRun = record(1, 1741352645);
    const auto withLinkedRun = record(2, 1741352745);
    const auto run = env.catalog.paths().diagnosticsDirectory() / "run-1";
    // A run folder belongs to a recording through the id in its `recording.json`, not through its
    // name.
    HistoryTestEnvironment::write(run / "recording.json", R"({"recordingID":")" + withRun.id.uuidString() + "\"}");
    const auto outside = env.base() / "elsewhere";
    HistoryTestEnvironment::write(outside / "recording.json",
                                  R"({"recordingID":")" + withLinkedRun.id.uuidString() + "\"}");
    // This run names the second recording but is a link to a folder outside diagnostics. It must
    // not be opened, so that recording falls back to the diagnostics folder itself.
    fs::create_directory_symlink(outside, env.catalog.paths().diagnosticsDirectory() / "run-2");
    makeView();
    view->appear();
    settle();
    for (const auto& item : view->items()) view->openDiagnosticsLog(item);
    settle();
    ASSERT_EQ(workspace.openedFolders.size(), 2u);
    EXPECT_EQ(workspace.openedFolders[0], env.catalog.paths().diagnosticsDirectory());  // newest first: the linked run
    EXPECT_EQ(workspace.openedFolders[1], run);
    // Both requests are logged, whether a run folder was found or not.
    EXPECT_EQ(logged("diagnostics.open").size(), 2u);

    view->settingsPressed();
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(HistoryWindowModelTests, AListMadeAgainFromTheFilesIsNoticedOnceWithWhatCameBack) {
    fs::create_directories(env.catalog.paths().recordingsDirectory());
    for (const char* name : {"20260307-100000-12345678.wav", "20260308-100000-ABCDEF01.wav"}) {
        testing::writeWav(env.catalog.paths().recordingsDirectory() / name, testing::sineAtLevel(-20, 1.0, 16000),
                          16000);
    }
    // The index breaks off inside its first entry, so the list can only be rebuilt from the two
    // audio files.
    HistoryTestEnvironment::write(env.base() / "recordings.json", "[{\"id\": ");
    env.run(env.catalog.recoverIndex());
    makeView();
    std::vector<std::string> notices;
    // Connected after the view is made and settled, yet the notice still arrives: it is sent when
    // the view appears.
    auto subscription = view->notice.connect([&](const std::string& text) { notices.push_back(text); });
    view->appear();
    settle();
    EXPECT_EQ(view->items().size(), 2u);
    ASSERT_EQ(notices.size(), 1u);
    // Only the part with the count is compared, so the rest of the sentence may change without
    // breaking the test.
    EXPECT_NE(notices[0].find("找回了 2 条录音"), std::string::npos) << notices[0];
    view->disappear();
    // Showing the window a second time must not repeat the notice.
    view->appear();
    settle();
    EXPECT_EQ(notices.size(), 1u);
}

}  // namespace
}  // namespace lumenvale
