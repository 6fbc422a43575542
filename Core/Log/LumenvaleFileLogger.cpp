/*
 * Records runtime events as JSON lines, one file per local day in the Logs folder, and also sends
 * each admitted event to the journal. The calling thread filters by level, collects the time,
 * thread and call site and encodes the line; the file work is then handed to one queue. Writing,
 * pruning and deleting all go through that queue, and the code counts on its jobs running one at a
 * time and in order: the failure flag has no lock, and waitUntilWritten depends on the order.
 * Failures to write are reported to the journal and the line is dropped.
 */
#include "Core/Log/LumenvaleFileLogger.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <utility>
#include <vector>

#include "Core/Diagnostics/BuildInfo.hpp"
#include "Core/Diagnostics/DiagnosticsRunContext.hpp"
#include "Core/Diagnostics/RecognitionEngineNames.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/Files/AtomicWrite.hpp"
#include "Core/Runtime/Files/DataFolder.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Files/WriteAll.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Text/WallClockText.hpp"

namespace fs = std::filesystem;

namespace lumenvale {
namespace {

// 1,209,600 seconds, measured against a file's modification time and not against the day in its
// name.
constexpr double kRetentionSeconds = 14 * 86'400.0;
// A day's log stays far below this; pruning loads nothing larger into memory and leaves it as it is.
constexpr std::uint64_t kMaximumPrunedLogBytes = 256ull * 1024 * 1024;

// JSON has no form for NaN or the infinities, so they are carried as text.
std::string nonFiniteText(double value) {
    if (std::isnan(value)) return "nan";
    return value > 0 ? "inf" : "-inf";
}

// Without a format, to_chars gives the shortest text that reads back as the same double, whatever
// the locale: 0.1 gives "0.1". The buffer is ample for that form.
std::string doubleText(double value) {
    if (!std::isfinite(value)) return nonFiniteText(value);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// On Linux the main thread's id equals the process id.
bool isMainThread() { return gettid() == getpid(); }

// Goes to the journal alone; calling event() here would queue another line for the file that has
// just failed.
void reportFailure(const std::string& description) {
    LumenvaleLog::app().error([&] { return "Lumenvale file logger failed: " + description; });
}

// With no destination and zero capacity ICU only measures the result. Valid text therefore ends in
// the overflow status, or in the not-terminated warning when it is empty, and malformed bytes give
// another error. The size fits int32_t because the caller reads at most 256 MB.
bool isValidUtf8(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    return status == U_ZERO_ERROR || status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING;
}

// Non-hidden entries of a folder; nullopt when it cannot be listed.
std::optional<std::vector<fs::path>> visibleEntries(const fs::path& directory) {
    std::error_code error;
    fs::directory_iterator iterator(directory, error);
    if (error) return std::nullopt;
    std::vector<fs::path> entries;
    for (const auto& entry : iterator) {
        auto path = entry.path();
        if (!path.filename().string().starts_with('.')) entries.push_back(std::move(path));
    }
    return entries;
}

// The folder that holds Core/, App/ and Platform/, as this build saw it.
std::string_view sourceRoot() {
    // Taken from this file's own compiled path: "/build/src/Core/Log/LumenvaleFileLogger.cpp"
    // gives "/build/src/". The tail has to change if this file moves; when it does not match, the
    // root is empty and sourceText falls back to bare file names.
    static const std::string root = [] {
        const std::string self = std::source_location::current().file_name();
        const std::string_view tail = "Core/Log/LumenvaleFileLogger.cpp";
        return self.ends_with(tail) ? self.substr(0, self.size() - tail.size()) : std::string();
    }();
    return root;
}

}  // namespace

// baseDirectory is called afresh at each use, from the queue's jobs and, in bootstrap, from the
// caller's thread, so it has to bear calls from both.
LumenvaleFileLogger::LumenvaleFileLogger(const Clock& clock, std::function<fs::path()> baseDirectory)
    : clock_(clock), baseDirectory_(std::move(baseDirectory)), queue_("Lumenvale.FileLogger") {}

// Closed in the body, while the members that queued jobs reach through `this` still exist.
LumenvaleFileLogger::~LumenvaleFileLogger() { queue_.close(); }

LumenvaleFileLogger& LumenvaleFileLogger::shared() {
    // The log facade and the clock are made first so that they outlive the lines drained at exit.
    static const bool facadeReady = (LumenvaleLog::app(), LumenvaleLog::backend(), SystemClock::shared(), true);
    (void)facadeReady;
    static LumenvaleFileLogger logger(SystemClock::shared());
    return logger;
}

std::function<fs::path()> LumenvaleFileLogger::defaultBaseDirectory() {
    return [] { return LumenvalePaths::appSupportBase(); };
}

fs::path LumenvaleFileLogger::logsDirectory() const { return baseDirectory_() / "Logs"; }

void LumenvaleFileLogger::event(std::string_view name, const nlohmann::json& fields, bool important,
                                const std::source_location& site) {
    const DiagnosticsLevel level = LumenvaleLog::currentLevel();
    // Off drops even important events; core and standard let only important ones through, verbose
    // and trace let all through.
    if (level == DiagnosticsLevel::off) return;
    if (!important && !writesRoutineBreadcrumbs(level)) return;

    // Gathered here because the write happens later, on the queue, where the time and thread would
    // be different ones.
    const double now = clock_.wallNow();
    const bool mainThread = isMainThread();
    const std::string source = sourceText(site);
    const auto pid = static_cast<std::int64_t>(getpid());

    LumenvaleLog::app().notice([&] {
        std::vector<std::string> pairs;
        if (fields.is_object()) {
            for (const auto& [key, value] : fields.items()) pairs.push_back(key + "=" + summaryText(value));
        }
        std::sort(pairs.begin(), pairs.end());
        std::string message = "Lumenvale event " + std::string(name);
        for (const auto& pair : pairs) message += " " + pair;
        return message;
    });

    // Null means no fields and gives a line with just the common keys. An array or a bare value
    // has had its journal message above but gets no line in the file.
    if (!fields.is_object() && !fields.is_null()) return;
    nlohmann::json record = {
        {"t", now},
        {"iso", isoText(now)},
        {"event", std::string(name)},
        {"pid", pid},
        {"mainThread", mainThread},
        {"source", source},
    };
    if (fields.is_object()) {
        // An event's own "source" (an audio source, a language) keeps its key; the call site moves beside it.
        if (fields.contains("source")) record["callSite"] = source;
        // Copied last, so a field named like one of the common keys replaces it. That is why the
        // call site is saved under "callSite" first.
        for (const auto& [key, value] : fields.items()) record[key] = jsonSafe(value);
    }
    auto line = Json::encodeCompactSorted(record, JsonOptions{.escapeSlashes = true});
    if (!line) return;
    line->push_back('\n');
    // The day comes from the event's own time, so a line queued just before midnight still goes to
    // the file of its day when it is written after midnight.
    queue_.async([this, line = std::move(*line), day = dayStamp(now)] { write(line, day); });
}

void LumenvaleFileLogger::bootstrap() {
    // Queued ahead of the level check, so old logs expire even when diagnostics are off.
    queue_.async([this] { pruneOldLogs(); });
    if (LumenvaleLog::currentLevel() == DiagnosticsLevel::off) return;

    nlohmann::json host = DiagnosticsRunContext::hostSnapshot();
    // The list below moves host into its "host" entry. Braced lists are evaluated left to right,
    // so entries that read host must stand before that one. physicalMemoryGB divides by 10^9 and
    // drops the rest: 17,179,869,184 bytes give 17, and a missing or negative size gives 0.
    const auto memoryBytes = host.value("physicalMemoryBytes", std::int64_t{0});
    event("app.bootstrap",
          {
              {"version", BuildInfo::version()},
              {"build", BuildInfo::build()},
              {"bundleID", BuildInfo::bundleIdentifier()},
              {"buildConfiguration", "release"},
              {"internalToolsEnabled", false},
              {"diagnosticsLevel", std::string(storageName(LumenvaleLog::currentLevel()))},
              {"os", host.value("osVersion", std::string())},
              {"physicalMemoryGB", static_cast<std::uint64_t>(std::max<std::int64_t>(memoryBytes, 0) / 1'000'000'000)},
              {"activeProcessorCount", host.value("activeProcessorCount", std::int64_t{0})},
              {"baseDirectory", baseDirectory_().string()},
              {"app", DiagnosticsRunContext::appSnapshot()},
              {"host", std::move(host)},
              {"runtime",
               {{"recognition",
                 {{"engine", RecognitionEngineNames::engine}, {"provider", RecognitionEngineNames::provider}}}}},
          },
          true);
}

void LumenvaleFileLogger::deleteEntries(const std::set<Uuid>& recordingIDs, const std::set<std::string>& texts) {
    std::set<std::string> needles;
    // Lower-cased because pruneLogEntries searches lower-cased lines.
    for (const auto& id : recordingIDs) needles.insert(UnicodeText::lowercased(id.uuidString()));
    for (const auto& text : texts) {
        auto lowered = UnicodeText::lowercased(text);
        // Short texts are left out, since they would also match unrelated lines: "abcd" is
        // searched for, "abc" is not.
        if (UnicodeText::characterCount(lowered) > 3) needles.insert(std::move(lowered));
    }
    if (needles.empty()) return;
    // Waits for the job, so the captured reference stays valid and the matching lines have been
    // dealt with on return. Lines queued earlier are written first and are searched too.
    queue_.sync([&] { pruneLogEntries(needles); });
}

void LumenvaleFileLogger::deleteAllLogs() {
    queue_.sync([&] {
        std::error_code ignored;
        // Takes the folder itself away as well; the next write prepares it again.
        fs::remove_all(logsDirectory(), ignored);
    });
}

bool LumenvaleFileLogger::waitUntilWritten(std::chrono::milliseconds limit) {
    // Shared with the job because it may run after the time limit, when this call has already
    // returned. True means that the lines queued earlier have been handled, not that each write
    // succeeded.
    auto written = std::make_shared<std::promise<void>>();
    auto done = written->get_future();
    queue_.async([written] { written->set_value(); });
    return done.wait_for(limit) == std::future_status::ready;
}

// Opens and closes the file for each line, so no descriptor is held across a change of day or a
// deletion of the logs.
void LumenvaleFileLogger::write(const std::string& line, const std::string& dayStamp) {
    const auto failed = [this](const std::string& description) {
        // Once per streak: a folder or file that stays refused would otherwise fill the journal line by line.
        if (!std::exchange(writeFailing_, true)) reportFailure(description);
    };
    const fs::path base = baseDirectory_();
    const fs::path directory = base / "Logs";
    // Repeated for every line because deleteAllLogs may have removed the folder since the last
    // one.
    if (const auto error = DataFolder::prepareInside(base, "Logs")) {
        failed("could not create " + directory.string() + ": " + error.message() +
               (error == std::errc::not_a_directory ? " (not a real folder)" : ""));
        return;
    }
    const fs::path file = directory / ("runtime-" + dayStamp + ".jsonl");
    // Never through a link, and never waiting on a FIFO or device planted under the name.
    const int descriptor =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    if (descriptor < 0) {
        failed("could not open " + file.string() + ": " + std::strerror(errno));
        return;
    }
    struct stat status {};
    // The type can be checked only after the open, and on the descriptor, so the answer belongs to
    // the file about to be written.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        failed("could not open " + file.string() + ": not a regular file");
        return;
    }
    // O_NOFOLLOW does not see a hard link: a second name means the file also lives somewhere else.
    if (status.st_nlink > 1) {
        ::close(descriptor);
        failed("could not open " + file.string() + ": the file has other links");
        return;
    }
    if (const int failure = writeAll(descriptor, line)) {
        ::close(descriptor);
        failed("could not write " + file.string() + ": " + std::strerror(failure));
        return;
    }
    // Some file systems, network ones above all, report a failed write only when the file is
    // closed.
    if (::close(descriptor) != 0) {
        failed("could not close " + file.string() + ": " + std::strerror(errno));
        return;
    }
    // Ends the streak, so the next failure is reported again.
    writeFailing_ = false;
}

void LumenvaleFileLogger::pruneOldLogs() {
    if (!DataFolder::isReal(logsDirectory())) return;
    const auto entries = visibleEntries(logsDirectory());
    if (!entries) return;
    const double cutoff = clock_.wallNow() - kRetentionSeconds;
    for (const auto& path : *entries) {
        const std::string name = path.filename().string();
        // Only names of the form that write() produces are candidates; other files in the folder
        // are left alone.
        if (!name.starts_with("runtime-") || path.extension() != ".jsonl") continue;
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) continue;
        // Brings seconds and nanoseconds onto the scale of wallNow. A file modified exactly at the
        // cutoff is kept.
        const double modified =
            static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
        if (modified < cutoff) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }
}

// Drops each line that contains any needle, which must already be lower-case. The search covers
// the raw JSON text, so a hit in any key or value is enough.
void LumenvaleFileLogger::pruneLogEntries(const std::set<std::string>& needles) {
    if (!DataFolder::isReal(logsDirectory())) return;
    const auto entries = visibleEntries(logsDirectory());
    if (!entries) return;
    for (const auto& path : *entries) {
        if (path.extension() != ".jsonl") continue;
        const auto text = readWholeFile(path, kMaximumPrunedLogBytes, FinalLink::refuse);
        // A file that is not valid UTF-8 is left whole.
        if (!text || !isValidUtf8(*text)) continue;

        // These are views into `text`, which must stay unchanged until the kept lines have been
        // copied.
        std::vector<std::string_view> lines;
        std::string_view rest(*text);
        for (auto feed = rest.find('\n'); feed != std::string_view::npos; feed = rest.find('\n')) {
            lines.push_back(rest.substr(0, feed));
            rest.remove_prefix(feed + 1);
        }
        // A text ending in a line feed leaves an empty last piece, which is not a line.
        if (!rest.empty() || text->empty()) lines.push_back(rest);

        std::string kept;
        std::size_t keptCount = 0;
        for (const auto line : lines) {
            // The lower-cased copy serves the search only; the kept line goes back with its
            // original bytes.
            const std::string lowered = UnicodeText::lowercased(line);
            const bool matches = std::any_of(needles.begin(), needles.end(), [&](const std::string& needle) {
                return lowered.find(needle) != std::string::npos;
            });
            if (matches) continue;
            kept.append(line);
            kept.push_back('\n');
            ++keptCount;
        }
        // With nothing to remove the file is not rewritten, which also leaves the modification
        // time that pruneOldLogs goes by.
        if (keptCount == lines.size()) continue;
        std::error_code ignored;
        if (keptCount == 0) {
            fs::remove(path, ignored);
        } else {
            (void)atomicWrite(path, kept);
        }
    }
}

// Local time, unlike isoText: in a zone two hours ahead of UTC, an event at 23:30Z lands in the
// next day's file.
std::string LumenvaleFileLogger::dayStamp(double wallSeconds) { return WallClockText::local(wallSeconds, "%Y-%m-%d"); }

// Shows whole seconds only; the record's "t" holds the unformatted time.
std::string LumenvaleFileLogger::isoText(double wallSeconds) {
    return WallClockText::utc(wallSeconds, "%Y-%m-%dT%H:%M:%SZ");
}

// Rebuilds objects and arrays recursively, so a non-finite number is replaced at any depth: [1.5,
// infinity] becomes [1.5, "inf"]. Other values come back as they are.
nlohmann::json LumenvaleFileLogger::jsonSafe(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::number_float: {
            const double number = value.get<double>();
            return std::isfinite(number) ? value : nlohmann::json(nonFiniteText(number));
        }
        case nlohmann::json::value_t::object: {
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [key, member] : value.items()) object[key] = jsonSafe(member);
            return object;
        }
        case nlohmann::json::value_t::array: {
            nlohmann::json array = nlohmann::json::array();
            for (const auto& element : value) array.push_back(jsonSafe(element));
            return array;
        }
        default:
            return value;
    }
}

// Strings appear bare, without quotes or escapes. The remaining types become compact JSON, with
// malformed UTF-8 replaced because dump would otherwise throw on it.
std::string LumenvaleFileLogger::summaryText(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::string:
            return value.get<std::string>();
        case nlohmann::json::value_t::number_float:
            return doubleText(value.get<double>());
        case nlohmann::json::value_t::null:
            return "nil";
        default:
            return jsonSafe(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

std::string LumenvaleFileLogger::sourceText(const std::source_location& site) {
    const std::string_view file = site.file_name();
    const std::string_view root = sourceRoot();
    const fs::path path{std::string(file)};
    std::string text = path.filename().string();
    if (!root.empty() && file.starts_with(root)) {
        const std::string_view relative = file.substr(root.size());
        const auto slash = relative.find('/');
        if (slash != std::string_view::npos) text = std::string(relative.substr(0, slash)) + "/" + text;
    }
    return text + ":" + std::to_string(site.line());
}

}  // namespace lumenvale
