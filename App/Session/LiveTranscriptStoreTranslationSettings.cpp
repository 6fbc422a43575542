// The session store's translation settings, the status it shows for them and the language preparation.
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Session/TranslationLanguagePreparationPolicy.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Translation/TranslationPresentationBuilder.hpp"
#include "Core/Translation/TranslationSegmentMutator.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

// --- Settings ---

void LiveTranscriptStore::setTranslationBackend(const std::string& backend) {
    sequence_.check();
    auto& setting = environment_.settings.translationBackend;
    if (setting.get() == backend) {
        refreshCaptionDisplay("settings.translationBackend");
        return;
    }
    // Stored before anything else because the steps below read the backend back from the settings:
    // prewarmCurrentTranslationPair takes no backend argument and would still see the old one.
    setting.set(backend);
    if (TranslationSupport::isDisabledBackend(backend)) {
        // Has to come before the message is set: the withdrawal ends by emptying
        // translationStatusMessage, so in the other order the notice would be wiped at once.
        withdrawTranslationWork();
        // The translations made so far stay with their sentences.
        statusMessage.set(localized("翻译已关闭。"));
        refreshCaptionDisplay("settings.translationBackend");
        return;
    }
    retranslateAfterSettingChange("settings.translationBackend");
}

void LiveTranscriptStore::setTranslationTarget(const std::string& target) {
    sequence_.check();
    auto& setting = environment_.settings.translationTargetLanguage;
    if (setting.get() == target) {
        // The default in effect, now chosen: stored, so a pair installed later no longer takes its place.
        if (!environment_.settings.translationTargetChosen()) setting.set(target);
        refreshCaptionDisplay("settings.translationTarget");
        return;
    }
    // A target picked here goes through the full retranslation, since results in the old language
    // are of no use for the new one.
    setting.set(target);
    retranslateAfterSettingChange("settings.translationTarget");
}

// Cancels the committed and the ghost task and drops what they left behind. The health goes with
// them because subtitleTranslationStatusViewState reads it: unresolved units of the old pair would
// otherwise keep the new one marked as incomplete. The committed segments are not touched, so a
// caller that wants the results gone clears them itself, as retranslateAfterSettingChange does.
void LiveTranscriptStore::withdrawTranslationWork() {
    translationRuntime_.cancelCommittedTask();
    translationRuntime_.committedHealthPairKey.reset();
    translationRuntime_.committedHealth.reset();
    translationRuntime_.hasCommittedLanguageResourceFailures = false;
    cancelGhostTranslation();
    translationPreparationDisplayState_ = TranslationPreparationDisplayState::idle();
    translationStatusMessage.set(std::string());
}

// The order matters. Old work is withdrawn first, then the results are cleared on a copy and
// published in one step, and only then is new work kicked off, so it starts from sentences without
// a translation.
void LiveTranscriptStore::retranslateAfterSettingChange(const std::string& reason) {
    withdrawTranslationWork();
    auto segments = core_->committedSegments.get();
    TranslationSegmentMutator::clearResults(segments);
    core_->setCommittedSegments(std::move(segments));
    // Runs with the results already cleared. The tracker skips an empty bilingual text, so
    // clearing the results does not by itself cost a recording its saved translations.
    updatePersistedTranscriptIfStopped();
    // Must follow the withdrawal, which would reset the preparing state and the message that this
    // call may set.
    prewarmCurrentTranslationPair(reason);
    kickCommittedTranslation();
    refreshCaptionDisplay(reason);
}

void LiveTranscriptStore::setSoftTranslationEnabled(bool enabled) {
    sequence_.check();
    auto& setting = environment_.settings.softTranslationEnabled;
    // Unlike the backend and the target, an unchanged value returns without a display refresh.
    if (setting.get() == enabled) return;
    setting.set(enabled);
    if (!enabled) cancelGhostTranslation();
    refreshCaptionDisplay("settings.softTranslation");
}

// --- Status ---

SubtitleTranslationStatusViewState LiveTranscriptStore::subtitleTranslationStatusViewState() const {
    const auto& settings = environment_.settings;
    const std::string& backend = settings.translationBackend.get();
    if (TranslationSupport::isDisabledBackend(backend)) return {};
    const auto status = TranslationSupport::backendStatus(backend, settings.translationTargetLanguage.get());
    const auto& committed = core_->committedSegments.get();
    // Looks at the last sentence alone: with three sentences of which just the second lacks a
    // translation, this is false. A missing and an empty translation count alike, and an empty
    // list gives false.
    const bool lastIsUntranslated =
        !committed.empty() && !(committed.back().translatedText && !committed.back().translatedText->empty());
    const bool hasIncomplete = translationRuntime_.committedHealth.hasUnresolvedUnits() ||
                               translationRuntime_.hasCommittedTask() || lastIsUntranslated;
    // A backend that cannot run shows its own detail in place of the stored message, and the last
    // field stays false even when work is incomplete.
    if (!status.isRunnable) return {status.detail, hasIncomplete, false};
    const std::string& text = translationStatusMessage.get();
    // The last field needs both incomplete work and a text: a running committed task with an empty
    // message gives an empty text, true, false.
    return {text, hasIncomplete, hasIncomplete && !text.empty()};
}

std::string LiveTranscriptStore::translationStatusText() const {
    const auto& settings = environment_.settings;
    return TranslationPresentationBuilder::statusText(
        settings.translationBackend.get(), settings.translationTargetLanguage.get(), core_->committedSegments.get(),
        translationStatusMessage.get(), translationRuntime_.hasGhostTask(), translationRuntime_.hasCommittedTask());
}

// --- Language preparation ---

void LiveTranscriptStore::prewarmCurrentTranslationPair(const std::string& reason) {
    const auto& settings = environment_.settings;
    if (!TranslationSupport::isAppleBackend(settings.translationBackend.get())) return;
    const std::string target = settings.translationTargetLanguage.get();
    const std::string source(TranslationSupport::defaultSourceLanguage);
    // A target in the source language needs no translation, so there is nothing to prepare and the
    // status stays as it is.
    if (TranslationSupport::isSameLanguageTarget(target, source)) return;
    auto translator = translationRuntime_.translator();
    if (!translator) return;
    // The callback keeps its own copies of the pair, so the handler can compare what was prepared
    // with what is selected by then. The token is asked before any member is used, because the
    // preparation may outlast the store.
    const auto started = translationRuntime_.startLanguagePreparation(
        source, target, std::move(translator), reason,
        [this, token = alive_.token(), source, target, reason](const TranslationLanguagePreparationResult& result) {
            if (token.isAlive()) handleTranslationLanguagePreparationFinished(source, target, result, reason);
        });
    using Started = TranslationLanguagePreparationStartResult;
    // A pair that is ready leaves the status alone. One that was already being prepared still goes
    // on to show the message, since a setting change may have cleared it in the meantime.
    if (started == Started::alreadyPrepared) return;
    setTranslationPreparationStatus(source, target);
    refreshCaptionDisplay(started == Started::started ? "translation.languagePreparation.started"
                                                      : "translation.languagePreparation.alreadyPreparing");
}

// State and message are set together; clearTranslationPreparationStatus relies on the state to
// know whose message is showing.
void LiveTranscriptStore::setTranslationPreparationStatus(const std::string& source, const std::string& target) {
    translationPreparationDisplayState_ = TranslationPreparationDisplayState::preparing(source, target);
    translationStatusMessage.set(localized("正在准备离线翻译语言资源…"));
}

void LiveTranscriptStore::clearTranslationPreparationStatus(const std::string& source, const std::string& target) {
    // The message is emptied only while the state still names this pair. Otherwise the text may
    // belong to another pair or to a later notice, and clearing it would lose that.
    if (!translationPreparationDisplayState_.isPreparingPair(source, target)) return;
    translationPreparationDisplayState_ = TranslationPreparationDisplayState::idle();
    translationStatusMessage.set(std::string());
}

void LiveTranscriptStore::handleTranslationLanguagePreparationFinished(
    const std::string& source, const std::string& target, const TranslationLanguagePreparationResult& result,
    const std::string&) {
    const auto& settings = environment_.settings;
    // A preparation for a pair no longer selected says nothing about the current one.
    if (!TranslationSupport::isAppleBackend(settings.translationBackend.get()) ||
        source != TranslationSupport::defaultSourceLanguage || target != settings.translationTargetLanguage.get()) {
        return;
    }
    // Cleared before the follow-up is carried out, so that a message set by the surface case below
    // is not wiped again.
    clearTranslationPreparationStatus(source, target);
    refreshCaptionDisplay("translation.languagePreparation.done." + std::string(toString(result)));
    const auto followUp = TranslationLanguagePreparationPolicy::followUp(result, source, target);
    using Kind = TranslationLanguagePreparationFollowUp::Kind;
    switch (followUp.kind) {
        case Kind::resume:
            kickCommittedTranslation();
            break;
        case Kind::continueUnprepared:
            // Goes ahead although the preparation did not succeed in full, handing over the pair
            // directly where the resume case leaves the choice to kickCommittedTranslation.
            startCommittedTranslationTask({target, source, TranslationSupport::isSameLanguageTarget(target, source)},
                                          false);
            break;
        case Kind::none:
            break;
        case Kind::surface:
            // The state is idle while the message stays, so a later
            // clearTranslationPreparationStatus finds no matching pair and leaves the message
            // standing. withdrawTranslationWork still removes it on the next setting change.
            translationPreparationDisplayState_ = TranslationPreparationDisplayState::idle();
            translationStatusMessage.set(followUp.message);
            refreshCaptionDisplay("translation.languagePreparation.actionable");
            break;
    }
}

}  // namespace lumenvale
