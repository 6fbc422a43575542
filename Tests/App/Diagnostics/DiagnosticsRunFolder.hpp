#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "App/Diagnostics/DiagnosticsCatalog.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale::testing {

// A run folder under <base>/Diagnostics for the probe, badge, hand-off and settings tests, with the files' times
// set to the nanosecond around a fixed moment.
class DiagnosticsRunFolder {
public:
    static constexpr double moment = 1'770'000'000.0;

    explicit DiagnosticsRunFolder(const std::filesystem::path& base, const std::string& name = "Live-2026-03-01-10-15-00")
        : directory_(DiagnosticsCatalog::diagnosticsDirectory(base) / name) {
        std::filesystem::create_directories(directory_);
    }

    const std::filesystem::path& directory() const { return directory_; }
    DiagnosticsCatalog::Run run() const { return {directory_, moment}; }

    // Writes the run-relative file, modified `offset` seconds after the moment.
    void write(const std::string& relative, const std::string& contents = "x", double offset = 0) const {
        TemporaryFolder::writeAll(directory_ / relative, contents);
        touch(relative, offset);
    }
    void writeAll(std::initializer_list<const char*> files, double offset = 0) const {
        for (const char* file : files) write(file, "x", offset);
    }
    void touch(const std::string& relative, double offset) const { setModified(directory_ / relative, moment + offset); }

    static void setModified(const std::filesystem::path& path, double seconds) {
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(std::floor(seconds));
        times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(std::llround((seconds - std::floor(seconds)) * 1e9));
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    }

    // The core-only run the recorder writes at level core.
    void makeCoreRun() const {
        write("manifest.json",
              R"({"kind":"liveSessionCoreDiagnosticsManifest","capturesFullDiagnostics":false,"runMode":"live"})");
        writeAll({"settings.json", "events/lifecycle.ndjson"});
    }
    // A full run with every file but the report.
    void makeFullRun() const {
        write("manifest.json", R"({"kind":"liveSessionDiagnosticsManifest","capturesFullDiagnostics":true})");
        writeAll({"settings.json", "events/lifecycle.ndjson", "timeline.json", "perf.csv", "transcript.txt",
                  "bilingual-transcript.txt", "events/boundary.ndjson", "events/translation.ndjson"});
    }
    void writeReportJson(const std::string& json, double offset = 0) const {
        write("report/diagnostics-report.json", json, offset);
    }

private:
    std::filesystem::path directory_;
};

}  // namespace lumenvale::testing
