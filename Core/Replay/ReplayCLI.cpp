/*
 * Turns command-line arguments into one or more caption replays and reports on each. run() reads
 * the log once, builds a base configuration from the flags, then loops over the freeze values,
 * handing the same records to CaptionReplay::run each time. Each pass prints a heading and either
 * the transcript or the path of a timeline document it wrote. Problems with the log end the
 * command at once, while a timeline failure only marks the exit status and lets the remaining
 * values run.
 */
#include "Core/Replay/ReplayCLI.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Core/Caption/CaptionCore.hpp"
#include "Core/Caption/EngineCapabilities.hpp"
#include "Core/Caption/Logs/ASREventLog.hpp"
#include "Core/Replay/ArenaTimelineExport.hpp"
#include "Core/Replay/CaptionReplay.hpp"

namespace fs = std::filesystem;

namespace lumenvale::ReplayCLI {
namespace {

constexpr double kDefaultFreeze = 0.6;
constexpr int kSmoothPaceMS = 150;

class Arguments {
public:
    // Keeps a reference, not a copy, so the vector must outlive this object; run() passes its own
    // parameter, which does.
    explicit Arguments(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    bool has(std::string_view option) const { return find(option) != arguments_.end(); }

    // The argument after the first occurrence of the option, when there is one.
    std::optional<std::string> valueOf(std::string_view option) const {
        // An option standing last has no value and counts as absent here, though has() still
        // reports it.
        auto found = find(option);
        if (found == arguments_.end() || std::next(found) == arguments_.end()) return std::nullopt;
        return *std::next(found);
    }

private:
    std::vector<std::string>::const_iterator find(std::string_view option) const {
        return std::find(arguments_.begin(), arguments_.end(), option);
    }
    const std::vector<std::string>& arguments_;
};

// Splits the list at commas and drops empty or unparsable pieces: "0.6,,x,0.9" yields 0.6 and 0.9.
// Order and repeats are kept. The result is never empty, since the default steps in when nothing
// usable was given, so run() makes at least one pass.
std::vector<double> freezeValues(const Arguments& arguments) {
    std::vector<double> values;
    if (const auto list = arguments.valueOf("--freeze")) {
        std::string_view rest(*list);
        while (true) {
            const auto comma = rest.find(',');
            // Without a further comma the position is npos, and substr then takes the whole
            // remainder as the last piece.
            const auto piece = rest.substr(0, comma);
            if (!piece.empty()) {
                if (const auto value = parseNumber(piece)) values.push_back(*value);
            }
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    if (values.empty()) values.push_back(kDefaultFreeze);
    return values;
}

std::string fixed(double value, int precision) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("nan");
}

// Writes the bytes over any existing file; the error text when that fails.
std::optional<std::string> writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    if (!stream) return std::strerror(errno);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing pushes out buffered bytes, so an error such as a full disk shows in the stream state
    // before the check below.
    stream.close();
    // The stream may fail without setting errno; EIO then stands in, so the message does not read
    // as success.
    if (!stream) return std::strerror(errno != 0 ? errno : EIO);
    return std::nullopt;
}

}  // namespace

std::optional<double> parseNumber(std::string_view text) {
    // from_chars rejects a leading plus, so one is stripped here. "+-5" keeps its plus and
    // therefore fails, where stripping would have let it pass as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // from_chars would also take "inf" and "nan"; only digits, a point and an exponent are numbers here.
    if (text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "1.5.2" stops after 1.5 and is refused. "1e999" is refused
    // as out of range.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string numberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Text that already has a point or an exponent stays as it is, so 1e20 remains "1e+20", and
    // infinities and NaN gain no ".0".
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

int run(const std::vector<std::string>& argumentList, std::ostream& out) {
    const Arguments arguments(argumentList);
    const auto logArgument = arguments.valueOf("--replay");
    if (!logArgument) {
        out << usageLine << '\n';
        return exitUsage;
    }

    // Made absolute but not normalised: "link/.." is for the system to resolve, as the shell that named it does.
    std::error_code ignored;
    const fs::path logPath = fs::absolute(fs::path(*logArgument), ignored);
    const auto log = ASREventLog::read(logPath);
    if (log.error) {
        out << "error: 读取失败 " << logPath.string() << ": " << *log.error << '\n';
        return exitFailure;
    }
    const auto& records = log.records;
    // The front() and back() calls further down need at least one record.
    if (records.empty()) {
        out << "error: 日志为空 " << logPath.string() << '\n';
        return exitFailure;
    }

    // Holds the settings shared by all passes; the loop copies it and fills in the per-value
    // fields, so one pass cannot affect the next.
    CaptionCore::Config baseConfig;
    baseConfig.segment = !arguments.has("--no-segment");
    baseConfig.freeze = true;
    baseConfig.clauseLevel = !arguments.has("--no-clause");
    const bool earlyCut = arguments.has("--early-cut");

    EngineCapabilities caps;
    caps.punctuatesNatively = true;
    caps.selfSegments = arguments.has("--self-segments");

    const std::vector<double> freezes = freezeValues(arguments);
    const std::string fileName = logPath.filename().string();
    const std::string baseName = logPath.stem().string();
    const double firstT = records.front().t;
    // Takes the last record as the latest moment, which relies on the log being in time order.
    const double lastT = records.back().t;

    out << "== replay " << fileName << " · 事件 " << records.size() << " 条 · 跨度 " << fixed(lastT - firstT, 1)
        << "s ==\n";

    const bool printWords = arguments.has("--words");
    const auto timelineArgument = arguments.valueOf("--timeline-out");
    // Shifts only the timeline document; the heading's span and the --words offsets still count
    // from the first record. With records from 10 to 70 and --t0 20, the heading shows 60.0s while
    // the document's run entry gets 50. An unparsable --t0 leaves the first record's time in
    // place.
    double t0 = firstT;
    if (const auto given = arguments.valueOf("--t0")) {
        if (const auto value = parseNumber(*given)) t0 = *value;
    }

    // Once set to failure it is never set back, so a later value that succeeds cannot hide an
    // earlier error.
    int status = exitSuccess;
    for (const double freeze : freezes) {
        // CaptionReplay::run builds a new core for each call, so no caption state carries over
        // between freeze values.
        CaptionCore::Config config = baseConfig;
        config.freezeStableSeconds = freeze;
        config.earlyCutSelfSegmenting = earlyCut;
        const auto output = CaptionReplay::run(records, config, caps);

        out << "\n-- freeze=" << numberText(freeze) << "s · 🔒" << output.lockCount << " 🏁" << output.finalCount
            << " · 段 " << output.committedLines.size() << " --\n";
        if (!timelineArgument) out << output.transcript() << '\n';
        if (printWords) {
            out << "·· T4 时间线(相对首事件) ··\n";
            for (const auto& line : output.segmentTimings) out << line << '\n';
        }
        // Everything below builds and writes the document, so a run without --timeline-out ends
        // its pass here.
        if (!timelineArgument) continue;

        const fs::path directory = fs::absolute(fs::path(*timelineArgument), ignored);
        // The freeze value in the name keeps the passes apart: 0.6 gives
        // "timeline-freeze0.6.json". A value listed twice writes the same file twice.
        const fs::path target = directory / ("timeline-freeze" + numberText(freeze) + ".json");
        ArenaTimelineExport::File document;
        document.schemaVersion = 1;
        document.run = {"replay-" + baseName + "-freeze" + numberText(freeze), t0, "session.wav", lastT - t0,
                        "replay", 0};
        const ArenaTimelineExport::Config timelineConfig{config.segment,    config.freeze, config.clauseLevel,
                                                         config.softClauseLevel, freeze, kSmoothPaceMS, false};
        document.engines.push_back(ArenaTimelineExport::buildEngine(baseName, baseName, caps, timelineConfig,
                                                                    output.segments, output.wordEvents, t0));
        const auto encoded = ArenaTimelineExport::encode(document);
        // No encoded text means nothing is written for this value; the loop goes on with the next
        // one.
        if (!encoded) {
            out << "error: 时间线编码失败 " << target.string() << ": 含有非有限数值\n";
            status = exitFailure;
            continue;
        }
        // The error is not checked here because a folder that could not be made shows up as a
        // failed open in writeFile().
        fs::create_directories(directory, ignored);
        if (const auto failure = writeFile(target, *encoded)) {
            out << "error: 写入失败 " << target.string() << ": " << *failure << '\n';
            status = exitFailure;
            continue;
        }
        out << "→ " << target.string() << '\n';
    }
    return status;
}

}  // namespace lumenvale::ReplayCLI
