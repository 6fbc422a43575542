// The usage statistics of whatever recordings.json holds, for every range: the rows are the period's recordings
// newest first, the totals are the sums of the rows (saturating), the bars count every row once, and the same
// recordings always give the same snapshot.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "App/Recordings/RecordingIndexFile.hpp"
#include "App/Settings/Usage/UsageCatalogItem.hpp"
#include "App/Settings/Usage/UsageContext.hpp"
#include "App/Settings/Usage/UsageStatsSnapshot.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fixed time instead of the system clock, so that an input gives the same result whenever it
    // is run.
    constexpr double now = 1772877600;  // 2026-03-07T10:00:00Z
    FuzzSupport::clearScratchFolder();
    const auto index = FuzzSupport::writeScratchFile("base/recordings.json", data, size);
    auto entries = RecordingIndexFile::read(index).entries;

    // Every recording's audio is there (under its own extension), and its bilingual transcript holds its note.
    std::vector<UsageCatalogItem> items;
    // Each entry is pointed at a small file in the scratch folder. The position in the name keeps
    // entries apart even when they had the same path: entry 0 with "/x/talk.m4a" becomes "0.m4a".
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto& entry = entries[i];
        const std::string extension = std::filesystem::path(entry.filePath).extension().string();
        entry.filePath = FuzzSupport::writeScratchFile("base/Recordings/" + std::to_string(i) + extension, "RIFF");
        // The name comes from the identifier alone, so entries that share one also share this
        // file, and the last note written wins. The context's path function below must build the
        // same name.
        FuzzSupport::writeScratchFile("base/Transcripts/" + entry.id.uuidString() + ".bilingual.txt",
                                      entry.note.value_or(""));
        // An entry that gives no item is left out here and so appears in no range.
        if (auto item = UsageCatalogItem::make(entry, now)) items.push_back(std::move(*item));
    }
    // Stable, so recordings with the same start keep their index order. The rows are compared by
    // position further down.
    std::stable_sort(items.begin(), items.end(),
                     [](const UsageCatalogItem& a, const UsageCatalogItem& b) { return a.startedAt > b.startedAt; });

    UsageContext context{UsageCalendar("Asia/Shanghai"), now, "zh-Hans", [](const Uuid& id) {
                             return FuzzSupport::scratchFolder() / "base" / "Transcripts" /
                                    (id.uuidString() + ".bilingual.txt");
                         }};
    for (const UsageRange range : allUsageRanges) {
        const auto snapshot = UsageStatsSnapshot::make(range, now, items, context);
        FuzzSupport::require(UsageStatsSnapshot::make(range, now, items, context) == snapshot,
                             "the same recordings gave another snapshot");
        // The period's recordings are asked for separately, to have something to hold the rows
        // against. Sizes are compared first because the loop indexes this list by the row's
        // position.
        const auto inRange = UsageStatsSnapshot::itemsForRange(range, now, items, context.calendar);
        FuzzSupport::require(snapshot.records.size() == inRange.size(), "rows that are not the period's recordings");
        std::int64_t total = 0;
        for (std::size_t i = 0; i < snapshot.records.size(); ++i) {
            const auto& record = snapshot.records[i];
            FuzzSupport::require(record.id == inRange[i].id, "rows out of the recordings' order");
            FuzzSupport::require(i == 0 || snapshot.records[i - 1].startedAt >= record.startedAt,
                                 "rows not newest first");
            FuzzSupport::require(record.minutes >= 1 && !record.title.empty() && !record.start.empty(),
                                 "a row without minutes, title or start");
            // Added the same way as the snapshot's own total, so a huge duration stops at the
            // limit instead of overflowing. No row is below 1 minute, so the capped sum does not
            // depend on the order of adding.
            total = saturatingAdd(total, record.minutes);
        }
        FuzzSupport::require(snapshot.totalMinutes == total, "the total is not the rows' sum");
        // With no rows the total is 0, which leaves 0 as the only average allowed.
        FuzzSupport::require(snapshot.averageMinutes >= 0 && snapshot.averageMinutes <= snapshot.totalMinutes,
                             "an average outside 0…total");
        std::int64_t counted = 0;
        std::int64_t barMinutes = 0;
        for (const auto& bucket : snapshot.buckets) {
            FuzzSupport::require(bucket.count >= 0 && bucket.minutes >= 0 && !bucket.label.empty(),
                                 "a bar with a negative count or no label");
            // A plain sum will do for the counts, which should come to the number of rows; the
            // minutes can be huge and need the saturating one.
            counted += bucket.count;
            barMinutes = saturatingAdd(barMinutes, bucket.minutes);
        }
        FuzzSupport::require(counted == static_cast<std::int64_t>(snapshot.records.size()),
                             "the bars do not count every row once");
        // The bars may group the rows in another order than the list. The sums still have to
        // agree, at the limit too, since no bar's minutes are negative.
        FuzzSupport::require(barMinutes == snapshot.totalMinutes, "the bars' minutes are not the total");
        // Asked for even when the period has no rows, so it must cope with that as well. Several
        // bars may share the peak's minutes.
        const auto peak = snapshot.peakBucket();
        for (const auto& bucket : snapshot.buckets) {
            FuzzSupport::require(bucket.minutes <= peak.minutes, "a bar above the peak");
        }
    }
    return 0;
}
