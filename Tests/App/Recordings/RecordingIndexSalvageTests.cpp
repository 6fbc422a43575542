/*
 * Feeds damaged copies of an encoded recording index to the salvage reader and checks which
 * entries, and which fields of a half-lost entry, come back. The helpers build known entries, find
 * where each one lies in the encoded text and compare results by identifier, so the order of the
 * returned entries is not checked. The damage offsets lean on the encoder writing flat objects
 * with their keys in sorted order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "App/Recordings/RecordingIndexFile.hpp"
#include "App/Recordings/RecordingIndexSalvage.hpp"
#include "Core/Runtime/Json/Json.hpp"

namespace lumenvale {
namespace {

// `n` must be a single digit: it completes the twelve-digit last group of the identifier, and the
// parsed result is dereferenced unchecked. Entry 1 starts at 1772881200, an hour after the base
// time, and ends at 1772881290. The duration 90.25 has an exact binary form, so it can be compared
// for plain equality.
RecordingMetadata salvageEntry(int n) {
    RecordingMetadata entry;
    entry.id = *Uuid::parse("00000000-0000-4000-8000-00000000000" + std::to_string(n));
    entry.startedAt = 1772877600 + n * 3600;
    entry.endedAt = entry.startedAt + 90;
    entry.duration = 90.25;
    entry.filePath = "/data/Recordings/" + entry.id.uuidString() + ".m4a";
    entry.note = "note " + std::to_string(n);
    return entry;
}

// Where entry `n` (0-based) of the encoded index begins and ends.
std::pair<std::size_t, std::size_t> entrySpan(const std::string& bytes, int n) {
    std::size_t begin = 0;
    // Each further search starts one past the last brace found, or it would find the same one
    // again. Counting braces matches counting entries only while no value contains one.
    for (int i = 0; i <= n; ++i) begin = bytes.find("{", begin + (i == 0 ? 0 : 1));
    // The second value is the position of the closing brace itself: `substr(0, second)` drops the
    // brace, and `second + 1` is the place just after it.
    return {begin, bytes.find('}', begin)};
}

void expectWhole(const std::vector<RecordingMetadata>& found, const RecordingMetadata& entry) {
    const auto it = std::find_if(found.begin(), found.end(), [&](const auto& f) { return f.id == entry.id; });
    // A failed ASSERT leaves only this helper, before the iterator is dereferenced; the calling
    // test goes on with its next check.
    ASSERT_NE(it, found.end()) << entry.id.uuidString();
    EXPECT_EQ(it->filePath, entry.filePath);
    EXPECT_EQ(it->startedAt, entry.startedAt);
    EXPECT_EQ(it->endedAt, entry.endedAt);
    EXPECT_EQ(it->duration, entry.duration);
    EXPECT_EQ(it->note, entry.note);
}

// An entry the damage falls inside keeps the fields that stand before it (the index writes them in key order).
void expectKeptBefore(const std::vector<RecordingMetadata>& found, const RecordingMetadata& entry,
                      const std::string& firstLost) {
    const auto it = std::find_if(found.begin(), found.end(), [&](const auto& f) { return f.id == entry.id; });
    ASSERT_NE(it, found.end()) << entry.id.uuidString();
    EXPECT_EQ(it->filePath, entry.filePath);
    EXPECT_EQ(it->duration, entry.duration);
    EXPECT_EQ(it->endedAt, entry.endedAt);
    // Plain string order stands in for position in the entry: with "startedAt" as the first loss,
    // "startedAt" > "note" holds and the note is expected; with "note" it is not, and neither is
    // the start.
    EXPECT_EQ(it->note, firstLost > "note" ? entry.note : std::nullopt);
    EXPECT_EQ(it->startedAt, firstLost > "startedAt" ? entry.startedAt : 0);
}

TEST(RecordingIndexSalvage, EveryWholeEntryKeepsItsFieldsWhereverTheDamageLies) {
    const std::vector<RecordingMetadata> stored = {salvageEntry(1), salvageEntry(2), salvageEntry(3)};
    const std::string sound = *RecordingIndexFile::encode(stored);
    struct Damage {
        const char* name;
        std::function<std::string()> spoil;
        std::vector<int> whole;  // the entries that stay whole
        int cut = -1;            // the entry the damage falls in, after its identifier and file path
        std::string firstLost;   // the first of its fields the damage takes
    };
    // The first cut keeps 40 bytes of the last entry. The file path sorts before the identifier
    // and is 57 characters long by itself, so no identifier survives and only two entries are
    // expected. The cut inside the start keeps five characters after the quoted key, too few for
    // the ten-digit number, and the start must then read 0, not a shortened number.
    const std::vector<Damage> damages = {
        {"cut inside the last entry",
         [&] { return sound.substr(0, entrySpan(sound, 2).first + 40); },
         {0, 1}},
        {"a stray byte inside the first entry",
         [&] {
             std::string bytes = sound;
             bytes.insert(entrySpan(sound, 0).first + 1, "x");
             return bytes;
         },
         {1, 2}},
        {"an invalid UTF-8 byte in the first entry's note",
         [&] {
             std::string bytes = sound;
             // The byte 0xFF occurs nowhere in valid UTF-8. It replaces the first letter of the
             // note's value, not of its key, since the search text includes the digit.
             bytes.replace(bytes.find("note 1"), 1, "\xFF");
             return bytes;
         },
         {1, 2}, 0, "note"},
        {"cut inside the last entry's start",
         [&] { return sound.substr(0, sound.find("\"startedAt\"", entrySpan(sound, 2).first) + 16); },
         {0, 1}, 2, "startedAt"},
        {"a NUL between the entries", [&] {
             std::string bytes = sound;
             // Built by count because a "\0" literal would be taken as an empty C string and
             // insert nothing.
             bytes.insert(entrySpan(sound, 1).second + 1, std::string(1, '\0'));
             return bytes;
         },
         {0, 1, 2}},
        {"wrapped in an object", [&] { return "{\"recordings\": " + sound + "}"; }, {0, 1, 2}},
        // Every field of the last entry stands before the cut ("~" sorts after every key).
        {"wrapped and cut", [&] { return "{\"recordings\": " + sound.substr(0, entrySpan(sound, 2).second); },
         {0, 1}, 2, "~"},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        const auto found = RecordingIndexSalvage::entries(damage.spoil());
        // The count also catches duplicates and stray fragments: a bad byte in the first note
        // expects 2 + 1 = 3 entries, the plain cut 2 + 0 = 2.
        EXPECT_EQ(found.size(), damage.whole.size() + (damage.cut >= 0 ? 1 : 0));
        for (const int n : damage.whole) expectWhole(found, stored[n]);
        if (damage.cut >= 0) expectKeptBefore(found, stored[damage.cut], damage.firstLost);
    }
}

// A text `byteCount` and a numeric `note` are dropped without losing the entry. The ISO text for
// the start is an accepted form, read as 1772877600, and so is a whole number for the duration.
TEST(RecordingIndexSalvage, AFieldOfTheWrongTypeCostsOnlyItself) {
    const auto found = RecordingIndexSalvage::entries(
        R"([{"id": "00000000-0000-4000-8000-000000000001", "filePath": "/a.wav", "byteCount": "many",)"
        R"( "startedAt": "2026-03-07T10:00:00Z", "duration": 12, "note": 7}])");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].filePath, "/a.wav");
    EXPECT_EQ(found[0].startedAt, 1772877600);
    EXPECT_EQ(found[0].duration, 12);
    EXPECT_FALSE(found[0].note.has_value());
}

TEST(RecordingIndexSalvage, NestingBeyondTheBoundIsNotFollowedAndWhatFollowsIsStillRead) {
    std::string bytes;
    // Each round opens an object and an array, giving 400,000 levels that are never closed. A
    // reader recursing once per level would risk running out of stack before reaching the real
    // entry behind them.
    for (int i = 0; i < 200'000; ++i) bytes += "{\"a\":[";
    bytes += *RecordingIndexFile::encode({salvageEntry(4)});
    const auto found = RecordingIndexSalvage::entries(bytes);
    ASSERT_EQ(found.size(), 1u);
    expectWhole(found, salvageEntry(4));
}

}  // namespace
}  // namespace lumenvale
