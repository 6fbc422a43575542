/*
 * Backs the advanced settings pane: it applies presets, derives the help texts and switch states,
 * and runs the question that precedes deleting recordings. Preset values are written to the
 * settings first and then pushed to the live session, while the texts are worked out from both on
 * each call. The model itself keeps only the status text and a few display flags, and signals
 * `changed_` when it sets them. Applying a preset and deleting recordings are both refused while
 * listening.
 */
#include "App/Settings/Advanced/AdvancedPaneModel.hpp"

#include <charconv>

#include "App/Translation/TranslationTargetDisplayName.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Translation/TranslationPresentationBuilder.hpp"
#include "Core/Translation/LocalizedFormat.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The texts are stored unlocalised; applyProfile() localises the message it is given.
const std::array<AdvancedPaneModel::ProfileRow, 4>& AdvancedPaneModel::profileRows() {
    static const std::array<ProfileRow, 4> rows = {{
        // Its help line names the target the preset picks: recommendedProfileSub().
        {"内测推荐", "", "checkmark.circle",
         Profile::internalBetaRecommended, "已应用内测推荐配置。"},
        {"低延迟", "更早钉死、更快逐词显示、ghost 预翻译开启，适合跟手测试。", "bolt.fill", Profile::lowLatency,
         "已应用低延迟配置。"},
        {"稳翻译", "更晚钉死、更长停止等待，优先保证句子完整和历史译文。", "text.badge.checkmark",
         Profile::stableTranslation, "已应用稳翻译配置。"},
        {"压力测试", "诊断采样更密，适合真实会议或多模型观察时抓性能画像。", "waveform.path.ecg", Profile::stressTest,
         "已应用压力测试配置。"},
    }};
    return rows;
}

AdvancedPaneModel::AdvancedPaneModel(Environment environment) : environment_(std::move(environment)) {}

// Signals the change itself, so a method that ends with this call needs no further signal.
void AdvancedPaneModel::setStatusText(std::string text) {
    statusText_ = std::move(text);
    changed_.send();
}

// While listening, neither the settings nor the live session is touched; only the refusal is
// shown.
void AdvancedPaneModel::applyProfile(Profile profile, std::string_view message) {
    if (isListening()) {
        setStatusText(localized(listeningRefusal));
        return;
    }
    AppSettings& settings = environment_.settings;
    switch (profile) {
        case Profile::internalBetaRecommended: settings.applyInternalBetaRecommendedDefaults(); break;
        case Profile::lowLatency: settings.applyLowLatencyProfile(); break;
        case Profile::stableTranslation: settings.applyStableTranslationProfile(); break;
        case Profile::stressTest: settings.applyStressTestProfile(); break;
    }
    // The preset has stored these already; the setters bring the live translation in line with them.
    environment_.live.setTranslationBackend(settings.translationBackend.get());
    environment_.live.setTranslationTarget(settings.translationTargetLanguage.get());
    environment_.live.setSoftTranslationEnabled(settings.softTranslationEnabled.get());
    setStatusText(localized(message));
}

// The defaults are the recommended preset under another message, so a reset is also refused while
// listening.
void AdvancedPaneModel::resetToDefaults() { applyProfile(Profile::internalBetaRecommended, "已恢复高级默认值。"); }

// Names the target the preset would choose, which can differ from the one selected now.
std::string AdvancedPaneModel::recommendedProfileSub() const {
    const AppSettings& settings = environment_.settings;
    return localizedFormat(localized("稳断句、%@ committed 翻译、关键摘要诊断开启，适合复现问题。"),
                           {translationTargetDisplayName({settings.presetTranslationTarget(), {}})});
}

std::string AdvancedPaneModel::resetSub() const {
    const AppSettings& settings = environment_.settings;
    std::array<char, 32> freeze{};
    // Two fixed decimals keep trailing zeros, so 0.6 is written as "0.60". to_chars adds no
    // terminator, which is why the view below takes its length from `written.ptr`.
    const auto written = std::to_chars(freeze.data(), freeze.data() + freeze.size(),
                                       AppSettings::recommendedFreezeStableSeconds, std::chars_format::fixed, 2);
    return localizedFormat(localized("恢复到当前内测推荐参数：稳断句、%@ 翻译、诊断采集、%@s 真冻结。"),
                           {translationTargetDisplayName({settings.presetTranslationTarget(), {}}),
                            std::string_view(freeze.data(), static_cast<std::size_t>(written.ptr - freeze.data()))});
}

void AdvancedPaneModel::copyCurrentTuning() {
    environment_.clipboard.writeString(environment_.settings.currentTuningSummaryText());
    setStatusText(localized("已复制当前参数快照。"));
}

// Switching off selects the disabled backend rather than returning to an earlier one. The switch's
// state is read from the settings, see apertiumSwitchIsOn().
void AdvancedPaneModel::setApertiumTranslation(bool on) {
    environment_.live.setTranslationBackend(
        std::string(on ? TranslationSupport::apertiumBackendName : TranslationSupport::disabledBackendName));
}

void AdvancedPaneModel::toggleDeveloperTier() {
    showDeveloperTier_ = !showDeveloperTier_;
    changed_.send();
}

void AdvancedPaneModel::toggleCaptureContents() {
    captureContentsExpanded_ = !captureContentsExpanded_;
    changed_.send();
}

// Only opens the question; the deletion itself waits for answerClearRecordings().
void AdvancedPaneModel::requestClearRecordings() {
    if (isListening()) return;
    confirmClearRecordings_ = true;
    changed_.send();
}

void AdvancedPaneModel::answerClearRecordings(bool deleteAll) {
    // Cleared before any branch, so the question closes whether the answer is no, refused or
    // carried out.
    confirmClearRecordings_ = false;
    if (!deleteAll) {
        changed_.send();
        return;
    }
    // A session may have started while the question was open; its recording and diagnostics run must survive.
    if (isListening()) {
        // setStatusText() signals the change, which also makes the closed question visible.
        setStatusText(localized(clearRecordingsListeningText));
        return;
    }
    // The deletion is optional in the environment. Its task is spawned on the main executor and
    // not awaited here, so this method learns nothing of its outcome.
    if (environment_.deleteAllRecordings) spawn(environment_.mainExecutor, environment_.deleteAllRecordings());
    changed_.send();
}

// An unknown id falls back to the first option, so the order of `options` matters; with no options
// the answer is false.
bool AdvancedPaneModel::engineSelfSegments(std::string_view optionID, const std::vector<RecognitionOption>& options) {
    if (options.empty()) return false;
    for (const RecognitionOption& option : options) {
        if (option.id == optionID) return option.capabilities().selfSegments;
    }
    return options.front().capabilities().selfSegments;
}

bool AdvancedPaneModel::engineSelfSegments() const {
    return engineSelfSegments(environment_.settings.selectedRecognitionOptionID.get(),
                              environment_.recognitionOptions());
}

std::string AdvancedPaneModel::trueFreezeSub() const {
    return localized(engineSelfSegments() ? "当前为自分段引擎（pocketsphinx），钉死交给引擎 final 决定，此项不生效。"
                                          : "稳定句子会被钉死进入历史，不再随 partial 重算。");
}

std::string AdvancedPaneModel::freezeStableSub() const {
    return localized(engineSelfSegments() ? "自分段引擎下不生效：句子边界由引擎 final 决定。"
                                          : "越小越跟手，越大越稳；内测推荐 0.60s。");
}

// A status from the live session takes precedence; the general explanation appears only when that
// is empty.
std::string AdvancedPaneModel::translationQueueSubtitle() const {
    std::string status = environment_.live.translationStatusText();
    if (!status.empty()) return status;
    return localized("稳定句子提交后会进入 committed 翻译队列，停止录音前会尽量补齐并落盘。");
}

// Takes the summary and segments as arguments, so the pill can be worked out without a live
// session.
AdvancedPaneModel::QueuePill AdvancedPaneModel::queuePill(std::string summary,
                                                          const ChunkedList<CaptionSegment>& committed) {
    QueuePill pill;
    pill.text = std::move(summary);
    const bool incomplete = TranslationPresentationBuilder::hasIncomplete(committed);
    // Enabling and tone are decided separately: with both failed and incomplete segments the pill
    // is disabled and shows the failure tone, not the warning. With neither it is enabled and
    // keeps its default tone.
    pill.enabled = !incomplete;
    if (TranslationPresentationBuilder::hasFailures(committed)) {
        pill.tone = QueueTone::failure;
    } else if (incomplete) {
        pill.tone = QueueTone::warning;
    }
    return pill;
}

AdvancedPaneModel::QueuePill AdvancedPaneModel::queuePill() const {
    return queuePill(environment_.live.committedTranslationQueueSummary(), environment_.live.committedSegments());
}

std::string AdvancedPaneModel::apertiumTranslationSubtitle() const {
    if (environment_.apertiumOfflineSupported) return localized("使用本机安装的离线翻译语言对处理已稳定的句子。");
    std::string text = localized("本机没有可用的离线翻译；需要%@。");
    // The placeholder is looked up after localisation, since its position depends on the language;
    // a text without one is returned unchanged.
    if (const auto at = text.find("%@"); at != std::string::npos) {
        text.replace(at, 2, environment_.apertiumOfflineRequirementText);
    }
    return text;
}

bool AdvancedPaneModel::apertiumSwitchIsOn() const {
    return TranslationSupport::isApertiumBackend(environment_.settings.translationBackend.get());
}

bool AdvancedPaneModel::apertiumSwitchEnabled() const {
    // Without on-device translation a switch that is on may still be turned off.
    return environment_.apertiumOfflineSupported || apertiumSwitchIsOn();
}

// Combines the stored level with two live conditions, read afresh on each call, so a status kept
// by the caller can go stale.
DiagnosticsCaptureStatus AdvancedPaneModel::captureStatus() const {
    return DiagnosticsCaptureStatus::current(environment_.settings.diagnosticsLevel.get(), isListening(),
                                             environment_.live.isDiagnosticsRunning());
}

// While listening this shows the same text that answerClearRecordings() gives as its refusal.
std::string AdvancedPaneModel::clearRecordingsSubtitle() const {
    return localized(isListening() ? clearRecordingsListeningText
                                   : std::string_view("删除所有保存在本地的音频、原文和译文，释放硬盘空间。"));
}

// Formats with exactly `decimals` places: 0.6 with 2 gives "0.60s", and 2.0 with 0 gives "2s".
// to_chars ignores the locale, so the decimal separator is a point in every language.
std::string AdvancedPaneModel::secondsText(double value, int decimals) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    text += 's';
    return text;
}

}  // namespace lumenvale
