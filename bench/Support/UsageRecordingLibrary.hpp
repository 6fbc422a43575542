#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingIndexFile.hpp"

namespace lumenvale {
namespace {

// A recording library for the usage benches: `count` index entries over about three years up to `newest` (about
// nine a day), each with a small audio file, every second one with a bilingual transcript of a few KB, written
// where `catalog` reads them. Answers the entries in index order, newest first.
inline std::vector<RecordingMetadata> writeUsageRecordingLibrary(const RecordingCatalog& catalog, int count,
                                                                  double newest) {
    std::filesystem::create_directories(catalog.paths().recordingsDirectory());
    std::filesystem::create_directories(catalog.paths().transcriptsDirectory());
    const std::string transcript = [] {
        std::string text;
        while (text.size() < 3000) text += "We met to plan the release.\n我们开会计划发布。\n";
        return text;
    }();
    std::vector<RecordingMetadata> entries;
    for (int i = 0; i < count; ++i) {
        RecordingMetadata entry;
        entry.id = Uuid::random();
        entry.startedAt = newest - i * 2.6 * 3600.0;
        entry.endedAt = entry.startedAt + 95 + i % 600;
        entry.duration = *entry.endedAt - entry.startedAt;
        entry.filePath = (catalog.paths().recordingsDirectory() / (entry.id.uuidString() + ".wav")).string();
        std::ofstream(entry.filePath, std::ios::binary) << std::string(64, '\0');
        entry.byteCount = 64;
        if (i % 3 == 0) entry.note = "周会 " + std::to_string(i);
        if (i % 2 == 0) std::ofstream(catalog.paths().bilingualTranscriptURL(entry.id)) << transcript;
        entries.push_back(std::move(entry));
    }
    std::ofstream(catalog.paths().indexURL()) << *RecordingIndexFile::encode(entries);
    return entries;
}

}  // namespace
}  // namespace lumenvale
