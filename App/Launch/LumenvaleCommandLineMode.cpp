/*
 * Sorts a command line by fixed precedence: replay, help, the policy print-out, then refusal of
 * whatever "--" flags are left. The first match prints its output and yields an exit status; with
 * no match the result is nullopt and the window may start. The process is ended only in the
 * wrapper, so the decision itself can be called with any stream.
 */
#include "App/Launch/LumenvaleCommandLineMode.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "Core/Replay/ReplayCLI.hpp"

namespace lumenvale::LumenvaleCommandLineMode {
namespace {

constexpr std::array<std::string_view, 2> kRetiredSelfTestFlags = {"--segmenter-selftest", "--coordinator-selftest"};

// Constant text, printed line by line as it stands; no setting or build option is consulted.
constexpr std::array<std::string_view, 5> kInternalToolsPolicy = {
    "buildConfiguration=release", "defaultEnabled=false", "isEnabled=false", "defaultShowOnLaunch=false",
    "showOnLaunch=false"};

// What `--help` prints: the program's one mode besides the window, and where its input comes from.
constexpr std::string_view kHelp =
    "用法：lumenvale               启动实时字幕（不带参数）\n"
    "      lumenvale --replay <识别事件日志> [选项]\n"
    "      lumenvale --help        显示本说明（-h 同义）\n"
    "\n"
    "--replay 离线重放一次会话的识别事件，打印每个 freeze 值下的分句结果（--timeline-out <文件夹> 另存时间线）。\n"
    "识别事件日志在会话诊断的文件夹里：\n"
    "  ~/.local/share/Lumenvale/Diagnostics/Live-<日期-时间>/events/<识别语言>.ndjson\n"
    "  例如 events/English_(American).ndjson。设置 › 高级 › 诊断与录音 中打开“保存会议性能与回放日志”后，\n"
    "  每次听写都会写出一个这样的文件夹。同一文件夹里的其他日志（lifecycle.ndjson、boundary.ndjson 等）\n"
    "  不含识别事件，会被当作空日志拒绝。\n";

// Compares whole arguments, so "--replay=x" does not count as "--replay"; it ends up among the
// unknown flags instead.
bool contains(const std::vector<std::string>& arguments, std::string_view value) {
    return std::find(arguments.begin(), arguments.end(), value) != arguments.end();
}

}  // namespace

std::optional<int> run(const std::vector<std::string>& arguments, std::ostream& out) {
    // A replay asked for is run, whatever else the line holds: its log may even be named "-h".
    if (contains(arguments, "--replay")) return ReplayCLI::run(arguments, out);
    if (contains(arguments, "--help") || contains(arguments, "-h")) {
        out << kHelp << '\n' << ReplayCLI::usageLine << '\n';
        return 0;
    }

    if (contains(arguments, "--internal-tools-policy")) {
        for (const auto line : kInternalToolsPolicy) out << line << '\n';
        return 0;
    }

    std::vector<std::string> flags;
    // Starts at 1 to skip the program path. Only arguments beginning with "--" are collected, so a
    // plain file name or "-x" is ignored and does not keep the window from starting.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i].starts_with("--")) flags.push_back(arguments[i]);
    }
    // All flags are searched for a retired one before any is called unknown: "--foo
    // --segmenter-selftest" gets the retirement message, not a complaint about "--foo".
    for (const auto& flag : flags) {
        if (std::find(kRetiredSelfTestFlags.begin(), kRetiredSelfTestFlags.end(), flag) != kRetiredSelfTestFlags.end()) {
            out << "Lumenvale: " << flag
                << " was retired when the self-tests moved into the unit-test suites; run scripts/test in the source "
                   "tree instead.\n";
            return 64;
        }
    }
    if (!flags.empty()) {
        out << "Lumenvale: unknown command-line flag " << flags.front()
            << ".\nRefusing to launch the GUI from a CLI-looking invocation; start lumenvale without arguments for "
               "the interactive app.\n";
        return 64;
    }
    return std::nullopt;
}

void runIfRequested(const std::vector<std::string>& arguments) {
    const auto status = run(arguments, std::cout);
    if (!status) return;
    std::cout.flush();
    // Leaves without unwinding the stack, so destructors of the callers' local objects do not run.
    // That is why this belongs before any service is built.
    std::exit(*status);
}

}  // namespace lumenvale::LumenvaleCommandLineMode
