/*
 * Carries out the second stage of the translation test: session, preparation, translation,
 * outcome. configure stores the language pair and spawns a run, which picks up the request from
 * the pane's state when it starts and writes its result back there. The state is shared with the
 * pane, so after each await a run first checks that the bridge still exists and then that its
 * request is still the current one. A success can also prompt the live session to retry its
 * unfinished translations.
 */
#include "App/Settings/Translate/TranslationTaskBridge.hpp"

#include <algorithm>

#include "App/Preferences/AppSettings.hpp"
#include "App/Settings/SettingsLiveSession.hpp"
#include "App/Translation/TranslationFailureDetails.hpp"
#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Translation/LocalizedFormat.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

TranslationTaskBridge::TranslationTaskBridge(Environment environment, TranslationTestState& state,
                                             std::function<void()> changed)
    : environment_(std::move(environment)), state_(state), changed_(std::move(changed)) {}

TranslationTaskBridge::~TranslationTaskBridge() {
    // Invalidated before the cancellations, so a run woken by them does not touch the bridge or
    // the pane's state.
    liveness_.invalidate();
    // A run waiting on the translator ends there (an apertium child is stopped) instead of finishing for nobody.
    for (const auto& run : runs_) run.cancel();
}

void TranslationTaskBridge::configure(const std::optional<TranslationTestRequest>& request) {
    if (!request) {
        configuration_.reset();
        return;
    }
    // Starting from the previous configuration keeps its generation: two requests in a row for the
    // same pair give 1, then 2. After a reset the count starts again from 0.
    Configuration configuration = configuration_.value_or(Configuration{});
    configuration.source = TranslationSupport::apertiumLanguageIdentifier(request->source);
    configuration.target = TranslationSupport::apertiumLanguageIdentifier(request->target);
    configuration.invalidate();
    configuration_ = std::move(configuration);
    startTranslationTask();
}

// Needs a stored configuration with both languages; configure, its only caller, fills them in just
// before.
void TranslationTaskBridge::startTranslationTask() {
    std::erase_if(runs_, [](const TaskHandle<void>& run) { return run.isDone(); });
    auto session = environment_.platform->makeSession(*configuration_->source, *configuration_->target);
    // Like the platform's task action, it reads the handed-over request when it starts, not when it was asked for.
    runs_.push_back(spawn(environment_.mainExecutor,
                          [this, alive = liveness_.token(), session = std::move(session)]() -> Task<> {
                              // The token is tested first, because state_ is reached through the
                              // bridge.
                              if (!alive.isAlive() || !state_.pendingTranslationTest) co_return;
                              co_await run(session, *state_.pendingTranslationTest);
                          }));
}

// Compares ids, not contents: two tests of the same pair have equal languages and text and differ
// only in the id.
bool TranslationTaskBridge::isCurrent(const TranslationTestRequest& request) const {
    return state_.pendingTranslationTest && state_.pendingTranslationTest->id == request.id;
}

// Session and request are taken by value, so the coroutine keeps its own copies while a later
// hand-over replaces the request in the state.
Task<void> TranslationTaskBridge::run(std::shared_ptr<TranslationSession> session, TranslationTestRequest request) {
    const WeakToken alive = liveness_.token();
    std::optional<TranslationSession::Response> response;
    std::exception_ptr failure;
    try {
        co_await session->prepareTranslation();
        // Preparation can take a while; a run overtaken in the meantime stops here without
        // starting a translation.
        if (!alive.isAlive() || !isCurrent(request)) co_return;
        state_.testStatus = localized("正在翻译…");
        changed_();
        response = co_await session->translate(request.text);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Covers both outcomes: the error of an overtaken run is dropped just like its translation
    // would be.
    if (!alive.isAlive() || !isCurrent(request)) co_return;
    if (failure) {
        fail(failure, request);
        co_return;
    }
    // The response is certain to hold a value here: without a stored failure, translate has
    // returned.
    state_.testResult = TranslationSupport::normalizedTranslatedText(response->targetText, request.target);
    state_.testStatus = localized("测试成功");
    retryLiveTranslationsIfCurrent(request);
    state_.isTestingTranslation = false;
    changed_();
}

void TranslationTaskBridge::fail(const std::exception_ptr& error, const TranslationTestRequest& request) {
    state_.testStatus = localizedFormat(localized("测试失败：%@"), {errorMessage(error, request)});
    state_.isTestingTranslation = false;
    changed_();
}

std::string TranslationTaskBridge::errorMessage(const std::exception_ptr& error, const TranslationTestRequest& request) {
    std::string description = TranslationFailureDetails::from(error, TranslationFailureCategory::unknown).message;
    // Only this exact text is replaced; other descriptions pass through unchanged. The replacement
    // names the pair by the same converted identifiers that configure used for the session.
    if (description != "Unable to Translate") return description;
    return localizedFormat(localized("apertium 翻译语言资源暂未准备好。请确认 %@ → %@ 的 apertium 语言包已安装，然后重试。"),
                           {TranslationSupport::apertiumLanguageIdentifier(request.source),
                            TranslationSupport::apertiumLanguageIdentifier(request.target)});
}

// Both settings are read when the test finishes, not when it began, so a back end or target
// switched during the run prevents a retry that would not concern the present choice.
void TranslationTaskBridge::retryLiveTranslationsIfCurrent(const TranslationTestRequest& request) {
    if (!TranslationSupport::isApertiumBackend(environment_.settings.translationBackend.get())) return;
    if (environment_.settings.translationTargetLanguage.get() != request.target) return;
    environment_.live.retryIncompleteTranslations();
}

}  // namespace lumenvale
