/*
 * Runs the first stage of the translation test and derives the pane's texts from the test state.
 * runTranslationTest raises the testing flag and spawns checkAvailability, which ends the test
 * itself for a same-language target, an unsupported pair or a failed check, and otherwise passes a
 * request to the bridge through handOver. Model and bridge write the same state_, and changed_
 * fires after a group of writes so that the getters further down can be read again. A real change
 * of the stored target language puts the display back to "not tested".
 */
#include "App/Settings/Translate/TranslatePaneModel.hpp"

#include "App/Preferences/AppSettings.hpp"
#include "App/Settings/SettingsLiveSession.hpp"
#include "App/Translation/ApertiumTranslator.hpp"
#include "App/Translation/TranslationFailureDetails.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Uuid.hpp"
#include "Core/Translation/LocalizedFormat.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {
namespace translate_pane_model {

// Shared by the constructor, the reset and translationTestSubtitle, which recognises the untested
// state by comparing against this text.
std::string notTestedStatus() { return localized("尚未测试"); }

}  // namespace translate_pane_model

// The bridge keeps a reference to state_ and a callback that uses changed_, so both are declared
// before bridge_ in the class: they are built first and destroyed after it.
TranslatePaneModel::TranslatePaneModel(Environment environment)
    : environment_(std::move(environment)),
      state_{.testStatus = translate_pane_model::notTestedStatus()},
      bridge_(environment_, state_, [this] { changed_.send(); }) {
    // A new state holds no request, so this leaves the bridge without a configuration and starts
    // no run.
    bridge_.configure(state_.pendingTranslationTest);
    // The options announce every assignment, equal ones too, before storing: only a real change resets.
    targetObserver_ =
        environment_.settings.translationTargetLanguage.publisher().subscribe([this](const std::string& target) {
            if (target != environment_.settings.translationTargetLanguage.get()) resetTranslationTest();
        });
}

TranslatePaneModel::~TranslatePaneModel() {
    // The token dies before the checks are cancelled, so a check that resumes because of the
    // cancellation already finds it dead and leaves the members alone.
    liveness_.invalidate();
    for (const auto& check : checks_) check.cancel();
}

// Nothing is reset here: the observer set up in the constructor does that once the stored target
// really changes.
void TranslatePaneModel::selectTarget(const std::string& target) { environment_.live.setTranslationTarget(target); }

void TranslatePaneModel::runTranslationTest() {
    if (state_.isTestingTranslation) return;
    // Read once and passed along by value, so the whole check works on one target even if the
    // setting changes meanwhile.
    std::string target = environment_.settings.translationTargetLanguage.get();
    // Raised before the task is spawned, so a second call is turned away by the test at the top
    // even if the check has not begun.
    state_.isTestingTranslation = true;
    state_.testResult.clear();
    state_.testStatus = localized("检查翻译可用性…");
    changed_.send();
    // A reset during the check lets a second one start beside it.
    std::erase_if(checks_, [](const TaskHandle<void>& check) { return check.isDone(); });
    // The handle is kept so that the destructor can cancel a check that is still waiting.
    checks_.push_back(spawn(environment_.mainExecutor, checkAvailability(std::move(target))));
}

Task<void> TranslatePaneModel::checkAvailability(std::string target) {
    const WeakToken alive = liveness_.token();
    if (!alive.isAlive()) co_return;
    const std::string source(TranslationSupport::defaultSourceLanguage);
    // Nothing to translate: the sample sentence itself becomes the result, and the test ends
    // without a request to the bridge.
    if (TranslationSupport::isSameLanguageTarget(target, source)) {
        state_.testResult = std::string(sampleText);
        state_.testStatus = localized("同语种直通");
        state_.isTestingTranslation = false;
        changed_.send();
        co_return;
    }

    // A fresh translator each time: no verdict is kept from an earlier test.
    const auto translator = ApertiumTranslator::make(environment_.mainExecutor, environment_.platform);
    TranslationAvailabilityStatus status = TranslationAvailabilityStatus::unsupported;
    // The error is stored rather than handled in the catch block, so that the liveness test after
    // the await comes before any write to the state, for success and failure alike.
    std::exception_ptr failure;
    try {
        status = co_await translator->availabilityStatus(source, target);
    } catch (const CancellationError&) {
        // Cancellation is not a test failure: it ends the task without a status text.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // The model may have been destroyed during the await; from here on members are touched only if
    // it still exists.
    if (!alive.isAlive()) co_return;
    if (failure) {
        // The check itself broke: say so rather than leave the button spinning.
        state_.testStatus = localizedFormat(
            localized("测试失败：%@"), {TranslationFailureDetails::from(failure, TranslationFailureCategory::unknown).message});
        state_.isTestingTranslation = false;
        changed_.send();
        co_return;
    }
    // Installed and supported pairs take the same path and differ only in the status shown,
    // because the bridge prepares the pair before translating in either case. An unsupported pair
    // ends here, so it has to lower the flag itself.
    switch (status) {
        case TranslationAvailabilityStatus::installed:
            state_.testStatus = localized("正在翻译…");
            handOver(target);
            break;
        case TranslationAvailabilityStatus::supported:
            state_.testStatus = localized("正在准备离线翻译语言资源…");
            handOver(target);
            break;
        case TranslationAvailabilityStatus::unsupported:
            state_.testStatus = localizedFormat(localized("不支持的翻译方向: %@ → %@"), {source, target});
            state_.isTestingTranslation = false;
            changed_.send();
            break;
    }
}

// The request has to be in state_ before the bridge is configured, since the bridge's run reads it
// from there when it starts.
void TranslatePaneModel::handOver(const std::string& target) {
    state_.pendingTranslationTest = TranslationTestRequest{
        .id = Uuid::random().uuidString(),
        .source = std::string(TranslationSupport::defaultSourceLanguage),
        .target = target,
        .text = std::string(sampleText),
    };
    // The flag covers the first stage only. A new test may therefore start while the bridge is
    // still translating; once it hands over its own request, the older run no longer matches by id
    // and stops writing.
    state_.isTestingTranslation = false;
    changed_.send();
    // Every hand-over is a new request (its id is new): the bridge configures for it.
    bridge_.configure(state_.pendingTranslationTest);
}

void TranslatePaneModel::resetTranslationTest() {
    state_.isTestingTranslation = false;
    state_.testResult.clear();
    // Must be exactly this text, or the subtitle would take it for a reported outcome.
    state_.testStatus = translate_pane_model::notTestedStatus();
    changed_.send();
}

// Display name only; the check and the request use TranslationSupport::defaultSourceLanguage.
std::string TranslatePaneModel::sourceLanguage() const { return localized("英语"); }

const std::string& TranslatePaneModel::targetLanguage() const {
    return environment_.settings.translationTargetLanguage.get();
}

bool TranslatePaneModel::canRunTranslationTest() const {
    return !state_.isTestingTranslation && TranslationSupport::canRunApertiumTranslationTest(targetLanguage());
}

// A result wins over the running status. After a failure or an unsupported pair there is no
// result, so this says "not tested" while the subtitle carries the reason.
std::string TranslatePaneModel::translationResultText() const {
    if (!state_.testResult.empty()) return state_.testResult;
    if (state_.isTestingTranslation) return state_.testStatus;
    return localized("未测试");
}

// True exactly when translationResultText falls through to its last line; the two conditions have
// to change together.
bool TranslatePaneModel::translationResultIsPlaceholder() const {
    return state_.testResult.empty() && !state_.isTestingTranslation;
}

std::string TranslatePaneModel::translationTestSubtitle() const {
    if (state_.isTestingTranslation || !state_.testResult.empty()) return state_.testStatus;
    // Idle without a result: the description until something has been reported, then what was reported (an
    // unsupported pair, a failure, a hand-over still in the bridge).
    if (state_.testStatus == translate_pane_model::notTestedStatus()) {
        return localized("验证离线翻译和当前目标语言的语言对是否可用。");
    }
    return state_.testStatus;
}

std::string TranslatePaneModel::testButtonTitle() const {
    return localized(state_.isTestingTranslation ? "测试中" : "开始测试");
}

std::string TranslatePaneModel::testButtonSymbol() const {
    return state_.isTestingTranslation ? "hourglass" : "play.fill";
}

}  // namespace lumenvale
