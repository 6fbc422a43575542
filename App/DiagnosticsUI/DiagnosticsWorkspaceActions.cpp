/*
 * Opens the newest diagnostics run or its report folder, or copies a plain-text hand-off about the
 * run to the clipboard. The three actions at the end share runOnWorker: a Blocking method reads
 * the disk on the worker, then a closure uses the opener or clipboard on the main executor. The
 * hand-off is joined from separate text sections, where a value that cannot be shown becomes "-"
 * so its label stays. Without a run, the folder actions fall back to the Diagnostics folder and
 * the copy action to a shorter text.
 */
#include "App/DiagnosticsUI/DiagnosticsWorkspaceActions.hpp"

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <utility>
#include <vector>

#include "App/Desktop/Clipboard.hpp"
#include "App/Desktop/DesktopOpener.hpp"
#include "App/Diagnostics/DiagnosticsJsonValue.hpp"
#include "App/Diagnostics/DiagnosticsRunProbes.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"

namespace lumenvale {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

namespace Probes = DiagnosticsRunProbes;
namespace Commands = DiagnosticsCommandBuilder;

// Puts the separator between pieces only, so no trailing one is left and an empty list gives "".
// Sections that already hold several lines can be joined with "\n" again without extra blank
// lines.
std::string handoffJoined(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) text += separator;
        text += pieces[i];
    }
    return text;
}

// Uses std::to_chars because it ignores the locale, so the decimal mark is a point on every
// system. With two decimals 0.456 becomes "0.46" and 3 becomes "3.00".
std::string handoffFixed(double number, int decimals) {
    // Wide enough for the largest double in fixed notation.
    std::array<char, 400> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), number, std::chars_format::fixed, decimals);
    if (error != std::errc()) return "-";
    return std::string(buffer.data(), end);
}

// A manifest value: "-" for nothing, null, "", an object or a list; numbers with two decimals.
std::string handoffValue(const json* value) {
    if (value == nullptr || value->is_null() || value->is_object() || value->is_array()) return "-";
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        return text.empty() ? "-" : text;
    }
    if (value->is_boolean()) return value->get<bool>() ? "true" : "false";
    // Integers go through double as well, so a count of 2 in the manifest is printed as "2.00".
    if (value->is_number()) return handoffFixed(value->get<double>(), 2);
    return "-";
}

// Accepts JSON numbers only: 83 becomes "83.0s", while the string "83" gives "-" without a unit.
std::string handoffSeconds(const json* value) {
    if (value == nullptr || !value->is_number()) return "-";
    return handoffFixed(value->get<double>(), 1) + "s";
}

const json* handoffMember(const json* object, std::string_view key) {
    return DiagnosticsJsonValue::member(object, key);
}

// A key's value when the key is present, else the fallback key's.
std::string handoffValueOr(const json* object, std::string_view key, std::string_view fallback) {
    // The fallback depends on the pointer, not on the text: a key found with an empty string or a
    // list prints "-" and the fallback key is not consulted.
    const json* value = handoffMember(object, key);
    return handoffValue(value != nullptr ? value : handoffMember(object, fallback));
}

std::string handoffManifestSummary(const DiagnosticsCatalog::Run& run) {
    const std::optional<json> manifest = Probes::manifestObject(run);
    if (!manifest) return "context: manifest unavailable";
    // The root pointer refers to the local manifest, so everything taken from it has to be turned
    // into strings before this function returns.
    const json* root = &*manifest;
    const json* recognition = handoffMember(root, "recognition");
    const json* boundary = handoffMember(root, "boundary");
    const json* translation = handoffMember(root, "translation");
    const json* runtimeRecognition = handoffMember(handoffMember(root, "runtime"), "recognition");
    const json* tools = handoffMember(root, "internalTools");
    // The title is chosen by presence, so an empty title prints "-" even when optionID has a
    // value.
    const std::string recognitionText = handoffMember(recognition, "title") != nullptr
                                            ? handoffValue(handoffMember(recognition, "title"))
                                            : handoffValue(handoffMember(recognition, "optionID"));
    // Both clause fields fall back to the same key: a manifest holding only
    // clauseLevelSegmentation shows its value under hardClause and softClause alike.
    return handoffJoined(
        {
            "context: mode=" + handoffValue(handoffMember(root, "runMode")) +
                " productComparable=" + handoffValue(handoffMember(root, "productComparable")) +
                " duration=" + handoffSeconds(handoffMember(root, "durationSeconds")),
            "recognition: " + recognitionText,
            "boundary: segment=" + handoffValue(handoffMember(boundary, "sentenceSegmentation")) +
                " hardClause=" + handoffValueOr(boundary, "hardClauseLevelSegmentation", "clauseLevelSegmentation") +
                " softClause=" + handoffValueOr(boundary, "softClauseLevelSegmentation", "clauseLevelSegmentation") +
                " freeze=" + handoffValue(handoffMember(boundary, "trueFreeze")) +
                " stable=" + handoffValue(handoffMember(boundary, "freezeStableSeconds")),
            "translation: " + handoffValue(handoffMember(translation, "backend")) + " -> " +
                handoffValue(handoffMember(translation, "targetLanguage")) +
                " soft=" + handoffValue(handoffMember(translation, "softTranslationEnabled")) +
                " runnable=" + handoffValue(handoffMember(translation, "backendRunnable")) +
                " appleSupported=" + handoffValue(handoffMember(translation, "appleOfflineSupported")),
            "runtime: engine=" + handoffValue(handoffMember(runtimeRecognition, "engine")) +
                " provider=" + handoffValue(handoffMember(runtimeRecognition, "provider")),
            "internalTools: enabled=" + handoffValue(handoffMember(tools, "enabled")) +
                " build=" + handoffValue(handoffMember(tools, "buildConfiguration")) +
                " defaultEnabled=" + handoffValue(handoffMember(tools, "defaultEnabled")) +
                " launch=" + handoffValue(handoffMember(tools, "showOnLaunch")) +
                " debug=" + handoffValue(handoffMember(tools, "debugWindowVisible")) +
                " arena=" + handoffValue(handoffMember(tools, "arenaWindowVisible")),
            "interference: " + handoffValue(handoffMember(root, "resourceInterference")),
        },
        "\n");
}

// The label brings its own trailing space. A file that is not there still shows where it was
// expected, as in "perf: missing (<run>/perf.csv)".
std::string handoffFileLine(std::string_view label, const fs::path& file) {
    struct stat info {};
    // lstat does not follow links, so a dangling link counts as present, as does a folder of that
    // name; a failed call for whatever reason, such as a denied directory, reads as missing.
    const bool present = ::lstat(file.c_str(), &info) == 0;
    return std::string(label) + (present ? file.string() : "missing (" + file.string() + ")");
}

// The first matching state wins, so a report that is both stale and incomplete is given as stale,
// and "fresh" needs all three checks passed.
std::string handoffFreshness(const DiagnosticsCatalog::Run& run) {
    if (!Probes::hasReport(run)) return "reportFreshness: report=missing";
    if (Probes::isReportStale(run)) return "reportFreshness: report=stale";
    if (!Probes::hasCompleteReport(run)) return "reportFreshness: report=partial";
    return "reportFreshness: report=fresh";
}

std::string handoffAudit(const DiagnosticsCatalog::Run& run) {
    const std::optional<DiagnosticsBetaAuditStatus> audit = Probes::betaAuditStatus(run);
    if (!audit) return "betaAudit: missing report (generate diagnostics-report.json first)";
    // An absent ghost leak count prints "-", which keeps "not measured" apart from a measured 0.
    // The lists of failed and warning checks add their lines only when they have entries.
    std::vector<std::string> lines{"betaAudit: status=" + audit->status +
                                   " failures=" + std::to_string(audit->failureCount) +
                                   " warnings=" + std::to_string(audit->warningCount) + " ghostLeaks=" +
                                   (audit->ghostLeakCount ? std::to_string(*audit->ghostLeakCount) : "-")};
    if (!audit->failedChecks.empty()) lines.push_back("betaAuditFailed: " + handoffJoined(audit->failedChecks, ","));
    if (!audit->warningChecks.empty()) {
        lines.push_back("betaAuditWarnings: " + handoffJoined(audit->warningChecks, ","));
    }
    return handoffJoined(lines, "\n");
}

std::string handoffOperator(const Commands::EnvironmentLookup& lookup) {
    const std::optional<fs::path> root = Commands::repoRoot(lookup);
    // Without a repository root the same five labels are still printed, with the documents given
    // by their relative paths and no command to paste.
    if (!root) {
        return "operatorDocs:\n"
               "runbook: missing (Docs/Archive/InternalBeta/INTERNAL_BETA_RUNBOOK.md)\n"
               "acceptance: missing (Docs/Archive/InternalBeta/INTERNAL_BETA_ACCEPTANCE.md)\n"
               "verifyLocal: missing repo root\n"
               "verifyBetaCandidate: missing repo root";
    }
    // Quoted for the shell commands only, where a space in the path would split the argument of
    // cd; the two document lines show plain paths. The cd comes first because the scripts are
    // named relative to the root.
    const std::string quotedRoot = Commands::shellQuoted(root->string());
    return handoffJoined(
        {
            "operatorDocs:",
            handoffFileLine("runbook: ", *root / "Docs/Archive/InternalBeta/INTERNAL_BETA_RUNBOOK.md"),
            handoffFileLine("acceptance: ", *root / "Docs/Archive/InternalBeta/INTERNAL_BETA_ACCEPTANCE.md"),
            "verifyLocal: cd " + quotedRoot + " && scripts/verify-local.sh",
            "verifyBetaCandidate: cd " + quotedRoot + " && scripts/verify-beta-candidate.sh",
        },
        "\n");
}

// Always the seven defaults: commands a manifest names are never offered, since any file under Diagnostics could
// name them and the hand-off moves them into the real repository.
std::string handoffCommands(const DiagnosticsCatalog::Run& run, const Commands::EnvironmentLookup& lookup) {
    // No early return when the root is absent: the optional goes to directoryPrefix as it is, and
    // the commands are listed in either case.
    const std::string prefix = Commands::directoryPrefix(Commands::repoRoot(lookup));
    const std::string runPath = Commands::shellQuoted(run.directory.string());
    // The run path goes in quoted, so a folder with spaces stays one argument. "<manifest.csv>" is
    // a placeholder the reader replaces before running manifestAppend.
    return handoffJoined(
        {
            "analysisCommands:",
            "latestReport: " + prefix + " npm run report:latest",
            "thisRunReport: " + Commands::reportCommand(run.directory, lookup),
            "manifestRow: " + Commands::manifestRowCommand(run.directory, lookup),
            "manifestAppend: " + Commands::manifestRowCommand(run.directory, lookup) + " --append <manifest.csv>",
            "freezeSweep: " + prefix + " npm run sweep -- " + runPath +
                " --freeze 0.3,0.45,0.6,0.9,1.2 --out out/live-sweep",
            "segmentationArenaWithReference: " +
                Commands::segmentationArenaCommand(run.directory / "timeline.json", lookup),
            "referenceHint: Put creator/manual reference.json next to this run's timeline.json before running "
            "segmentationArenaWithReference.",
        },
        "\n");
}

}  // namespace

DiagnosticsWorkspaceActions::DiagnosticsWorkspaceActions(Environment environment)
    : environment_(std::move(environment)) {}

// Reads the manifest, the report state and the presence of each file while building the text, so
// it blocks and belongs on the worker. The result is a picture of the folder at that moment: a run
// still being written can show files as missing that appear later.
std::string DiagnosticsWorkspaceActions::handoffText(const DiagnosticsCatalog::Run& run,
                                                     const Commands::EnvironmentLookup& lookup) {
    const fs::path& dir = run.directory;
    return handoffJoined(
        {
            "Lumenvale diagnostics handoff",
            "run: " + run.id(),
            "directory: " + dir.string(),
            handoffManifestSummary(run),
            handoffFileLine("manifest: ", dir / "manifest.json"),
            handoffFileLine("timeline: ", dir / "timeline.json"),
            handoffFileLine("transcript: ", dir / "transcript.txt"),
            handoffFileLine("bilingualTranscript: ", dir / "bilingual-transcript.txt"),
            handoffFileLine("boundary: ", dir / "events/boundary.ndjson"),
            handoffFileLine("translation: ", dir / "events/translation.ndjson"),
            handoffFileLine("perf: ", dir / "perf.csv"),
            handoffFileLine("reportMarkdown: ", dir / Probes::reportMarkdownPath),
            handoffFileLine("reportJSON: ", dir / Probes::reportJsonPath),
            handoffFreshness(run),
            handoffAudit(run),
            handoffOperator(lookup),
            handoffCommands(run, lookup),
        },
        "\n");
}

// Keeps the first line and the operator section of the normal hand-off but leaves out the file
// list and the analysis commands, since those need a run directory.
std::string DiagnosticsWorkspaceActions::noRunHandoffText(const fs::path& diagnosticsFolder,
                                                          const Commands::EnvironmentLookup& lookup) {
    return handoffJoined(
        {
            "Lumenvale diagnostics handoff",
            "run: missing",
            "directory: no Live-* run found under " + diagnosticsFolder.string(),
            handoffOperator(lookup),
            "nextStep: enable Settings -> 高级 -> 诊断与录音 -> 保存会议性能与回放日志, run one real session, stop it, then "
            "generate the latest report.",
        },
        "\n");
}

std::optional<DiagnosticsCatalog::Run> DiagnosticsWorkspaceActions::latestRunBlocking() const {
    // The hook is optional and runs before the listing, so whatever it prepares on disk is in
    // place when the runs are read.
    if (environment_.prepareDirectories) environment_.prepareDirectories();
    std::vector<DiagnosticsCatalog::Run> runs = DiagnosticsCatalog::runs(environment_.appSupportBase);
    if (runs.empty()) return std::nullopt;
    // Takes the first entry as the latest, which relies on DiagnosticsCatalog::runs listing the
    // newest run first; a change of that order would redirect all three actions.
    return std::move(runs.front());
}

fs::path DiagnosticsWorkspaceActions::latestRunFolderBlocking() const {
    if (const auto run = latestRunBlocking()) return run->directory;
    return DiagnosticsCatalog::diagnosticsDirectory(environment_.appSupportBase);
}

// Gives the folder that holds the report, not the report itself. A run without a usable report
// leads to the Diagnostics folder, not to the run's own folder, just as having no run does.
fs::path DiagnosticsWorkspaceActions::latestReportFolderBlocking() const {
    if (const auto run = latestRunBlocking()) {
        if (const std::optional<fs::path> report = Probes::reportURLForOpening(*run)) {
            struct stat info {};
            // Not a link, FIFO or folder named like a report.
            if (::lstat(report->c_str(), &info) == 0 && S_ISREG(info.st_mode)) return report->parent_path();
        }
    }
    return DiagnosticsCatalog::diagnosticsDirectory(environment_.appSupportBase);
}

std::string DiagnosticsWorkspaceActions::latestRunHandoffBlocking() const {
    if (const auto run = latestRunBlocking()) return handoffText(*run, environment_.lookup);
    return noRunHandoffText(DiagnosticsCatalog::diagnosticsDirectory(environment_.appSupportBase), environment_.lookup);
}

// Runs work on the worker and then the closure it returned on the main executor, followed by done
// if one was given. Work may therefore block but must leave desktop calls to its closure. When the
// object has gone before work starts, neither work nor done is called.
void DiagnosticsWorkspaceActions::runOnWorker(std::function<std::function<void()>()> work,
                                              std::function<void()> done) {
    environment_.worker.post([this, token = liveness_.token(), work = std::move(work), done = std::move(done)] {
        // Declared outside the inner block so that the closure outlives the lock, which is
        // released before anything is posted to the main executor.
        std::function<void()> onMain;
        {
            // The task holds a bare this, so the token has to be locked before work touches a
            // member, and the lock is kept until work has returned.
            const WeakToken::Lock lock = token.lock();
            if (!lock) return;
            onMain = work();
        }
        // The token is passed on because the object can also go away between the end of work and
        // the main executor's turn, and the closure uses this again.
        postIfAlive(environment_.mainExecutor, token, [onMain = std::move(onMain), done] {
            onMain();
            if (done) done();
        });
    });
}

void DiagnosticsWorkspaceActions::openLatestRunOrRoot(std::function<void()> done) {
    runOnWorker(
        [this] {
            // The folder is worked out in the capture, which is evaluated on the worker when the
            // closure is made; only the body, with openFolder, waits for the main executor. Moving
            // the call into the body would put the disk reads on the main executor.
            return [this, folder = latestRunFolderBlocking()] { environment_.opener.openFolder(folder); };
        },
        std::move(done));
}

void DiagnosticsWorkspaceActions::openLatestReportOrRoot(std::function<void()> done) {
    runOnWorker(
        [this] {
            return [this, folder = latestReportFolderBlocking()] { environment_.opener.openFolder(folder); };
        },
        std::move(done));
}

void DiagnosticsWorkspaceActions::copyLatestRunHandoff(std::function<void()> done) {
    runOnWorker(
        [this] {
            // The whole text is finished on the worker, so the main executor only writes a ready
            // string to the clipboard.
            return [this, text = latestRunHandoffBlocking()] { environment_.clipboard.writeString(text); };
        },
        std::move(done));
}

}  // namespace lumenvale
