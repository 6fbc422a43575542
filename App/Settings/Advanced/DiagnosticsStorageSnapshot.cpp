/*
 * Turns one diagnostics run into the finished texts, badges and tones of the storage rows. The
 * path overload of make picks the run and hands it to the other overload, which parses the audit,
 * then fills the snapshot field by field. Having no run is a normal input: each row then gets its
 * own fallback text, and the helpers return before they dereference the run. Nothing is kept
 * between calls, so files that change later show up only in a new snapshot.
 */
#include "App/Settings/Advanced/DiagnosticsStorageSnapshot.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

#include "App/Diagnostics/DiagnosticsRunProbes.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

namespace Probes = DiagnosticsRunProbes;
using StorageTone = DiagnosticsStorageSnapshot::Tone;

// The localized template with its one "%@" replaced.
std::string storageFormat(std::string_view key, const std::string& argument) {
    std::string text = localized(key);
    // The inserted argument is not scanned again, so a run id that contains "%@" itself stays
    // intact. A translation without the placeholder comes back unchanged and drops the argument.
    if (const auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

// Medium date, short time.
std::string storageDateText(double secondsSince1970, const DiagnosticsStorageSnapshot::Options& options) {
    // NaN or an infinite time gives an empty text, so the run's subtitle then ends after its
    // separator.
    if (!std::isfinite(secondsSince1970)) return {};
    // The fallback locale name is itself a translation key, so the string table decides which
    // locale formats the date.
    std::string name = options.locale.empty() ? localized("zh_Hans_CN") : options.locale;
    // forLanguageTag expects BCP 47 hyphens, while ICU names use underscores: "zh_Hans_CN" becomes
    // "zh-Hans-CN".
    for (char& c : name) {
        if (c == '_') c = '-';
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(name, status);
    // A malformed tag falls back to ICU's root locale, so a date still appears.
    if (U_FAILURE(status)) locale = icu::Locale::getRoot();
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    if (!format) return {};
    // The format takes ownership of the zone, so neither factory's raw pointer is deleted here.
    // ICU answers an unknown zone id with a zone that behaves like GMT, not with null.
    format->adoptTimeZone(options.timeZoneID.empty()
                              ? icu::TimeZone::detectHostTimeZone()
                              : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(options.timeZoneID)));
    icu::UnicodeString formatted;
    // ICU dates count milliseconds, so 1.5 seconds is passed as 1500.
    format->format(secondsSince1970 * 1000.0, formatted);
    std::string utf8;
    formatted.toUTF8String(utf8);
    return utf8;
}

// The order of the tests carries the meaning. The complete pair returns first, which is why the
// single-file branches can call the other file missing. Staleness is ignored when neither file
// exists, because there is no report to be out of date.
std::string storageReportSubtitle(const std::optional<DiagnosticsCatalog::Run>& run) {
    if (!run) return localized("还没有保存过会议分析数据；会先打开 Diagnostics 文件夹。");
    const std::string id = run->id();
    const bool complete = Probes::hasCompleteReport(*run);
    const bool stale = Probes::isReportStale(*run);
    if (complete && stale) return storageFormat("最近会话 %@ 的原始数据晚于报告；建议重新生成。", id);
    if (complete) return storageFormat("最近会话 %@ 已有 diagnostics-report.md/json。", id);
    if (Probes::exists(*run, Probes::reportMarkdownPath)) {
        return stale ? storageFormat("最近会话 %@ 的 Markdown 报告已陈旧，且 JSON 报告缺失。", id)
                     : storageFormat("最近会话 %@ 已有 diagnostics-report.md；JSON 报告缺失。", id);
    }
    if (Probes::exists(*run, Probes::reportJsonPath)) {
        return stale ? storageFormat("最近会话 %@ 的 JSON 报告已陈旧，且 Markdown 报告缺失。", id)
                     : storageFormat("最近会话 %@ 已有 diagnostics-report.json；Markdown 报告缺失。", id);
    }
    return storageFormat("最近会话 %@ 还没有 report；发布包只提供打开已有报告。", id);
}

DiagnosticsStorageSnapshot::AuditSummary storageAuditSummary(const std::optional<DiagnosticsCatalog::Run>& run,
                                                              const std::optional<DiagnosticsBetaAuditStatus>& audit) {
    // The checks run from the outside in: no run, no JSON file, no audit inside it, then the
    // audit's own severity. The first two stay neutral because there is nothing to judge yet; a
    // report without an audit is a warning.
    if (!run) return {localized("无会话"), localized("还没有保存过会议分析数据。"), StorageTone::neutral};
    if (!Probes::exists(*run, Probes::reportJsonPath)) {
        return {localized("待生成"), localized("没有 diagnostics-report.json；发布包不包含本地报告生成工具。"),
                StorageTone::neutral};
    }
    if (!audit) {
        return {localized("缺失"), localized("报告里没有 betaAudit；请重新生成报告或检查 diagnostics-report.json。"),
                StorageTone::warning};
    }
    using Severity = DiagnosticsBetaAuditStatus::Severity;
    switch (audit->severity()) {
        case Severity::pass:
            // An absent leak count is shown as "-", so it cannot be mistaken for a counted zero.
            return {localized("通过"),
                    storageFormat("Internal Beta Audit 通过，ghostLeaks=%@。",
                                  audit->ghostLeakCount ? std::to_string(*audit->ghostLeakCount) : "-"),
                    StorageTone::pass};
        case Severity::warning:
            return {localized("警告"),
                    DiagnosticsStorageSnapshot::auditIssueSubtitle(localized("警告"), audit->warningChecks),
                    StorageTone::warning};
        case Severity::failure:
            return {localized("失败"),
                    DiagnosticsStorageSnapshot::auditIssueSubtitle(localized("失败"), audit->failedChecks),
                    StorageTone::failure};
        // Leaves the switch for the return below, which quotes the raw status text so that the
        // unrecognised word can be seen.
        case Severity::unknown: break;
    }
    return {localized("未知"), storageFormat("无法识别 audit 状态：%@。", audit->status), StorageTone::warning};
}

}  // namespace

// Fills the template's two placeholders by position, so a translation has to keep the prefix
// before the names. With fewer placeholders, the values that find no place are dropped.
std::string DiagnosticsStorageSnapshot::auditIssueSubtitle(const std::string& prefix,
                                                           const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        // The separator goes in only once something has been joined: "a" and "b" give "a、b", and a
        // single name stands alone.
        if (!joined.empty()) joined += "、";
        joined += name;
    }
    if (names.empty()) joined = "-";
    std::string text = localized("%@：%@。按报告里的 Suggested Next Steps 修完再继续堆数据。");
    const auto first = text.find("%@");
    if (first == std::string::npos) return text;
    text.replace(first, 2, prefix);
    // The search resumes behind the inserted prefix, so a "%@" inside the prefix is never taken
    // for the second placeholder. With first = 0 and the 6 UTF-8 bytes of "警告", it starts at byte
    // 6.
    if (const auto second = text.find("%@", first + prefix.size()); second != std::string::npos) {
        text.replace(second, 2, joined);
    }
    return text;
}

DiagnosticsStorageSnapshot DiagnosticsStorageSnapshot::make(const std::filesystem::path& appSupportBase,
                                                            const Options& options) {
    std::vector<DiagnosticsCatalog::Run> runs = DiagnosticsCatalog::runs(appSupportBase);
    // Relies on the catalogue listing the newest run first. The list is local, so its front
    // element can be moved out.
    return make(runs.empty() ? std::nullopt : std::optional(std::move(runs.front())), options);
}

DiagnosticsStorageSnapshot DiagnosticsStorageSnapshot::make(const std::optional<DiagnosticsCatalog::Run>& run,
                                                            const Options& options) {
    DiagnosticsStorageSnapshot snapshot;
    snapshot.latestRun = run;
    // The report is parsed once for the badges and the audit row.
    const std::optional<DiagnosticsBetaAuditStatus> audit = run ? Probes::betaAuditStatus(*run) : std::nullopt;
    // The badges receive the same parsed audit as the audit row below, so both describe one
    // reading of the report.
    snapshot.badges = DiagnosticsRunStatusBadges::make(run, audit);
    snapshot.latestRunSubtitle = run ? run->id() + " · " + storageDateText(run->modifiedAt, options)
                                     : localized("还没有保存过会议分析数据。");
    snapshot.latestReportSubtitle = storageReportSubtitle(run);
    snapshot.audit = storageAuditSummary(run, audit);
    return snapshot;
}

}  // namespace lumenvale
