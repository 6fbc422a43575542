// The translation settings' effect on the session, the status shown for them and the language preparation.
#include "App/Preferences/AppSettings.hpp"
#include "App/Session/Translation/LiveSessionTranslation.hpp"
#include "App/Session/Translation/TranslationLanguagePreparationPolicy.hpp"
#include "Core/Caption/CaptionCore.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Translation/LocalizedFormat.hpp"
#include "Core/Translation/TranslationPresentationBuilder.hpp"
#include "Core/Translation/TranslationSegmentMutator.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

// --- Settings ---

void LiveSessionTranslation::setBackend(const std::string& backend) {
    auto& setting = wiring_.settings.translationBackend;
    // Choosing the backend already in use only refreshes the display; going on would clear every
    // finished translation for nothing.
    if (setting.get() == backend) {
        refresh("settings.translationBackend");
        return;
    }
    // Stored before the rest because prepareLanguages, reached through
    // retranslateAfterSettingChange, reads the backend back from the settings.
    setting.set(backend);
    if (TranslationSupport::isDisabledBackend(backend)) {
        withdrawWork();
        // The translations made so far stay with their sentences.
        wiring_.setSessionStatus(localized("翻译已关闭。"));
        refresh("settings.translationBackend");
        return;
    }
    retranslateAfterSettingChange("settings.translationBackend");
}

void LiveSessionTranslation::setTarget(const std::string& target) {
    auto& setting = wiring_.settings.translationTargetLanguage;
    if (setting.get() == target) {
        // The default in effect, now chosen: stored, so a pair installed later no longer takes its place.
        if (!wiring_.settings.translationTargetChosen()) setting.set(target);
        refresh("settings.translationTarget");
        return;
    }
    setting.set(target);
    retranslateAfterSettingChange("settings.translationTarget");
}

// Clears no results itself; retranslateAfterSettingChange does that afterwards.
void LiveSessionTranslation::withdrawWork() {
    runtime_.cancelCommittedTask();
    forgetPairHealth();
    withdrawPreview();
    setStatus(std::string());
}

// The old work is withdrawn before the results are cleared, so a unit still in flight for the old
// pair cannot write into the freshly emptied sentences.
void LiveSessionTranslation::retranslateAfterSettingChange(const std::string& reason) {
    withdrawWork();
    // A copy of the list is cleared and then handed back whole, so the engine takes the change as
    // one replacement.
    auto segments = wiring_.core.committedSegments.get();
    TranslationSegmentMutator::clearResults(segments);
    wiring_.core.setCommittedSegments(std::move(segments));
    wiring_.translationsChanged();
    // Preparation is asked for before the queue is kicked. The kick is needed either way, since
    // prepareLanguages returns early for a backend other than Apertium, a same-language pair or a
    // missing translator.
    prepareLanguages(reason);
    kick();
    refresh(reason);
}

void LiveSessionTranslation::setPreviewEnabled(bool enabled) {
    auto& setting = wiring_.settings.softTranslationEnabled;
    // Unlike the other two setters, an unchanged value asks for no refresh.
    if (setting.get() == enabled) return;
    setting.set(enabled);
    if (!enabled) withdrawPreview();
    refresh("settings.softTranslation");
}

// --- Status ---

SubtitleTranslationStatusViewState LiveSessionTranslation::subtitleStatus() const {
    const auto& settings = wiring_.settings;
    const std::string& backend = settings.translationBackend.get();
    if (TranslationSupport::isDisabledBackend(backend)) return {};
    const auto status = TranslationSupport::backendStatus(backend, settings.translationTargetLanguage.get());
    const auto& committed = wiring_.core.committedSegments.get();
    // Only the last sentence is examined, and an empty translation counts as missing. A last
    // sentence holding just an error counts as untranslated too, because the error is not
    // consulted.
    const bool lastIsUntranslated =
        !committed.empty() && !(committed.back().translatedText && !committed.back().translatedText->empty());
    const bool hasIncomplete =
        runtime_.committedHealth.hasUnresolvedUnits() || runtime_.hasCommittedTask() || lastIsUntranslated;
    // When the backend cannot run, its own detail replaces the status line and the last flag stays
    // false, even with sentences outstanding.
    if (!status.isRunnable) return {status.detail, hasIncomplete, false};
    const std::string& text = wiring_.statusLine();
    // The last flag needs both unfinished work and a text to show: a running queue with an empty
    // status line gives an empty text, true, false.
    return {text, hasIncomplete, hasIncomplete && !text.empty()};
}

std::string LiveSessionTranslation::statusText() const {
    const auto& settings = wiring_.settings;
    return TranslationPresentationBuilder::statusText(
        settings.translationBackend.get(), settings.translationTargetLanguage.get(),
        wiring_.core.committedSegments.get(), wiring_.statusLine(), runtime_.hasGhostTask(),
        runtime_.hasCommittedTask());
}

// Pending means neither optional is set, while done and failed need non-empty text, so the counts
// need not add up to the number of sentences. Two translated, one failed, one untouched and one
// with an empty translation give 待 1 已 2 失败 1, four out of five.
std::string LiveSessionTranslation::queueSummary() const {
    long long pending = 0;
    long long done = 0;
    long long failed = 0;
    for (const auto& segment : wiring_.core.committedSegments.get()) {
        if (!segment.translatedText && !segment.translationError) ++pending;
        if (segment.translatedText && !segment.translatedText->empty()) ++done;
        if (segment.translationError && !segment.translationError->empty()) ++failed;
    }
    const std::string state = runtime_.hasCommittedTask() ? localized("进行中") : localized("空闲");
    return localizedFormat(localized("%@ · 待 %lld 已 %lld 失败 %lld"), {state, pending, done, failed});
}

// --- Language preparation ---

void LiveSessionTranslation::prepareLanguages(const std::string& reason) {
    const auto& settings = wiring_.settings;
    if (!TranslationSupport::isApertiumBackend(settings.translationBackend.get())) return;
    const std::string target = settings.translationTargetLanguage.get();
    const std::string source(TranslationSupport::defaultSourceLanguage);
    if (TranslationSupport::isSameLanguageTarget(target, source)) return;
    auto translator = runtime_.translator();
    if (!translator) return;
    // The callback keeps its own copies of the pair, because the settings may have moved on by the
    // time it runs; handlePreparationFinished compares the two.
    const auto started = runtime_.startLanguagePreparation(
        source, target, std::move(translator), reason,
        [this, token = alive_.token(), source, target](const TranslationLanguagePreparationResult& result) {
            if (token.isAlive()) handlePreparationFinished(source, target, result);
        });
    using Started = TranslationLanguagePreparationStartResult;
    // A ready pair leaves the status line alone, and the callback is not called for it. For a pair
    // already being prepared this callback is dropped as well, and the one given at the start
    // answers.
    if (started == Started::alreadyPrepared) return;
    showPreparing(source, target);
    refresh(started == Started::started ? "translation.languagePreparation.started"
                                        : "translation.languagePreparation.alreadyPreparing");
}

void LiveSessionTranslation::showPreparing(const std::string& source, const std::string& target) {
    // The pair is recorded along with the text, so clearPreparing can tell whose text is showing.
    preparation_ = TranslationPreparationDisplayState::preparing(source, target);
    wiring_.setStatusLine(localized("正在准备离线翻译语言资源…"));
}

void LiveSessionTranslation::clearPreparing(const std::string& source, const std::string& target) {
    // Text belonging to another pair, or not about preparation at all, must survive this pair's
    // end.
    if (!preparation_.isPreparingPair(source, target)) return;
    setStatus(std::string());
}

void LiveSessionTranslation::handlePreparationFinished(const std::string& source, const std::string& target,
                                                       const TranslationLanguagePreparationResult& result) {
    const auto& settings = wiring_.settings;
    // A preparation for a pair no longer selected says nothing about the current one.
    if (!TranslationSupport::isApertiumBackend(settings.translationBackend.get()) ||
        source != TranslationSupport::defaultSourceLanguage || target != settings.translationTargetLanguage.get()) {
        return;
    }
    // The preparation text goes before the follow-up is chosen, otherwise clearing it could wipe
    // the message that the surface case puts there.
    clearPreparing(source, target);
    refresh("translation.languagePreparation.done." + std::string(toString(result)));
    const auto followUp = TranslationLanguagePreparationPolicy::followUp(result, source, target);
    using Kind = TranslationLanguagePreparationFollowUp::Kind;
    switch (followUp.kind) {
        case Kind::resume:
            kick();
            break;
        case Kind::continueUnprepared:
            // The queue is started directly, with a context built from the pair just handled, so
            // the sentences are attempted even though the preparation did not succeed. The tail is
            // not forced.
            startCommittedTask({target, source, TranslationSupport::isSameLanguageTarget(target, source)}, false);
            break;
        case Kind::none:
            break;
        case Kind::surface:
            setStatus(followUp.message);
            refresh("translation.languagePreparation.actionable");
            break;
    }
}

}  // namespace lumenvale
