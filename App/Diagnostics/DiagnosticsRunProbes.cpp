/*
 * Answers questions about a run folder from file presence, modification times and two JSON files.
 * The manifest and the report pass through one size-bounded reader that yields only JSON objects.
 * isCoreOnlyRun reads the manifest and so decides which artifacts the two status lists name.
 * Staleness compares the oldest report file with the newest input, and the beta audit is tallied
 * from the JSON report. Files may change between calls, so answers taken one after another need
 * not describe the same moment.
 */
#include "App/Diagnostics/DiagnosticsRunProbes.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>

#include "App/Diagnostics/DiagnosticsJsonValue.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"

namespace lumenvale {

namespace fs = std::filesystem;

namespace {

// Run-relative files whose change can outdate a report. Missing ones are skipped, so runs that
// write only some of them share this list.
constexpr std::array<const char*, 10> runProbeReportInputs = {
    "manifest.json",          "settings.json", "events/lifecycle.ndjson", "timeline.json",
    "transcript.txt",         "bilingual-transcript.txt", "perf.csv",    "perf.json",
    "events/boundary.ndjson", "events/translation.ndjson",
};

std::optional<double> runProbeModifiedAt(const fs::path& path) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link gives its own time and not its target's.
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) * 1e-9;
}

// The earliest or latest modification of the files that exist.
template <class Range>
std::optional<double> runProbeModificationBound(const fs::path& directory, const Range& files, bool latest) {
    std::optional<double> bound;
    for (const auto& file : files) {
        const std::optional<double> date = runProbeModifiedAt(directory / file);
        if (!date) continue;
        // The first date found is taken whatever its value. Dates 100 and 103 give 103 for the
        // latest and 100 for the earliest.
        if (!bound || (latest ? *date > *bound : *date < *bound)) bound = date;
    }
    return bound;
}

std::optional<nlohmann::json> runProbeReadObject(const fs::path& path, std::uint64_t maxBytes) {
    const std::optional<std::string> bytes = readWholeFile(path, maxBytes);
    if (!bytes) return std::nullopt;
    std::optional<nlohmann::json> parsed = Json::parse(*bytes);
    // Valid JSON of another type, such as an array, is refused here, so callers can look up
    // members at once.
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

}  // namespace

bool DiagnosticsRunProbes::exists(const Run& run, const fs::path& relative) {
    struct stat info {};
    // A dangling symbolic link counts as existing, since the link itself is examined.
    return ::lstat((run.directory / relative).c_str(), &info) == 0;
}

std::vector<DiagnosticsArtifactStatus> DiagnosticsRunProbes::coreArtifactStatuses(const Run& run) {
    std::vector<DiagnosticsArtifactStatus> statuses{{"manifest", exists(run, "manifest.json")}};
    if (isCoreOnlyRun(run)) {
        statuses.push_back({"settings", exists(run, "settings.json")});
        statuses.push_back({"lifecycle", hasLifecycleEvents(run)});
    } else {
        statuses.push_back({"timeline", exists(run, "timeline.json")});
        statuses.push_back({"perf", exists(run, "perf.csv")});
    }
    return statuses;
}

std::vector<DiagnosticsArtifactStatus> DiagnosticsRunProbes::contentArtifactStatuses(const Run& run) {
    if (isCoreOnlyRun(run)) return {};
    return {{"source", exists(run, "transcript.txt")}, {"bilingual", exists(run, "bilingual-transcript.txt")}};
}

bool DiagnosticsRunProbes::hasTranslationEvents(const Run& run) { return exists(run, "events/translation.ndjson"); }

bool DiagnosticsRunProbes::hasLifecycleEvents(const Run& run) { return exists(run, "events/lifecycle.ndjson"); }

bool DiagnosticsRunProbes::isCoreOnlyRun(const Run& run) {
    const std::optional<nlohmann::json> manifest = manifestObject(run);
    if (!manifest) return false;
    // The kind is tested first: a match makes the run core-only whatever "capturesFullDiagnostics"
    // says.
    const nlohmann::json* kind = DiagnosticsJsonValue::member(&*manifest, "kind");
    if (kind && kind->is_string() && kind->get_ref<const std::string&>() == "liveSessionCoreDiagnosticsManifest") {
        return true;
    }
    const nlohmann::json* full = DiagnosticsJsonValue::member(&*manifest, "capturesFullDiagnostics");
    // Only a JSON false counts. A missing member, the number 0 or the text "false" leaves the run
    // a full one.
    return full && full->is_boolean() && !full->get<bool>();
}

std::optional<nlohmann::json> DiagnosticsRunProbes::manifestObject(const Run& run) {
    return runProbeReadObject(run.directory / "manifest.json", maxManifestBytes);
}

bool DiagnosticsRunProbes::hasReport(const Run& run) {
    return exists(run, reportMarkdownPath) || exists(run, reportJsonPath);
}

bool DiagnosticsRunProbes::hasCompleteReport(const Run& run) {
    return exists(run, reportMarkdownPath) && exists(run, reportJsonPath);
}

std::optional<fs::path> DiagnosticsRunProbes::reportURLForOpening(const Run& run) {
    if (exists(run, reportMarkdownPath)) return run.directory / reportMarkdownPath;
    if (exists(run, reportJsonPath)) return run.directory / reportJsonPath;
    return std::nullopt;
}

std::optional<double> DiagnosticsRunProbes::reportInputModifiedAt(const Run& run) {
    return runProbeModificationBound(run.directory, runProbeReportInputs, true);
}

bool DiagnosticsRunProbes::isReportStale(const Run& run) {
    if (!hasReport(run)) return false;
    const std::array<const char*, 2> reports = {reportMarkdownPath, reportJsonPath};
    // With both report files present the older one counts, so rewriting just one of them does not
    // make the pair fresh.
    const std::optional<double> reportDate = runProbeModificationBound(run.directory, reports, false);
    const std::optional<double> inputDate = reportInputModifiedAt(run);
    // No input exists, or the report vanished after the check above; without both dates nothing is
    // called stale.
    if (!reportDate || !inputDate) return false;
    // Negative when the report is older. A report at 100.0 with an input at 100.4 gives -0.4 and
    // is not stale; an input at 100.6 gives -0.6 and is.
    return *reportDate - *inputDate < -staleTolerance;
}

std::optional<DiagnosticsBetaAuditStatus> DiagnosticsRunProbes::betaAuditStatus(const Run& run) {
    const std::optional<nlohmann::json> report = runProbeReadObject(run.directory / reportJsonPath, maxReportBytes);
    if (!report) return std::nullopt;
    const nlohmann::json* audit = DiagnosticsJsonValue::member(&*report, "betaAudit");
    if (audit == nullptr || !audit->is_object()) return std::nullopt;

    DiagnosticsBetaAuditStatus result;
    result.status = DiagnosticsJsonValue::stringValue(DiagnosticsJsonValue::member(audit, "status"), "-");
    result.ghostLeakCount = DiagnosticsJsonValue::intValue(DiagnosticsJsonValue::member(audit, "ghostLeakCount"));
    const nlohmann::json* checks = DiagnosticsJsonValue::member(audit, "checks");
    // One element that is not an object voids the whole list: the result then carries the status
    // and leak count but no tallied checks.
    const bool usable = checks && checks->is_array() &&
                        std::all_of(checks->begin(), checks->end(), [](const auto& c) { return c.is_object(); });
    if (!usable) return result;
    for (const nlohmann::json& check : *checks) {
        const std::string status = DiagnosticsJsonValue::stringValue(DiagnosticsJsonValue::member(&check, "status"), "");
        const bool failed = status == "fail";
        if (!failed && status != "warn") continue;
        (failed ? result.failureCount : result.warningCount) += 1;
        const nlohmann::json* name = DiagnosticsJsonValue::member(&check, "name");
        // The count has already been raised, so a check without a text name still counts, and the
        // counts can exceed the number of names listed.
        if (name && name->is_string()) {
            (failed ? result.failedChecks : result.warningChecks).push_back(name->get<std::string>());
        }
    }
    return result;
}

}  // namespace lumenvale
