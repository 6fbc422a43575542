/*
 * Keeps three permission states in step with the platform's answers and the stored defaults.
 * Platform answers are first reduced to granted, denied or unknown, and every later change then
 * goes through latch, which publishes and writes it. The asynchronous paths take a liveness token
 * before they wait and consult it before they touch the manager again. createShared has to run
 * once before shared is used.
 */
#include "App/Preferences/PermissionsManager.hpp"

#include <stdexcept>
#include <utility>

#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"

namespace lumenvale {

namespace {

// The slot is a function-local static, built on first use, so it does not depend on the order in
// which other globals are initialised. It holds null until createShared fills it.
std::unique_ptr<PermissionsManager>& sharedPermissionsManagerInstance() {
    static std::unique_ptr<PermissionsManager> instance;
    return instance;
}

std::string_view anchor(PermissionsManager::Kind kind) {
    switch (kind) {
        case PermissionsManager::Kind::screenCapture: return "Privacy_ScreenCapture";
        case PermissionsManager::Kind::speechRecognition: return "Privacy_SpeechRecognition";
        case PermissionsManager::Kind::microphone: return "Privacy_Microphone";
    }
    // Reached only by a value outside the enumerators; settingsAddress then yields the bare
    // prefix.
    return "";
}

}  // namespace

PermissionsManager& PermissionsManager::shared() {
    auto& instance = sharedPermissionsManagerInstance();
    if (!instance) throw std::logic_error("PermissionsManager::shared() used before PermissionsManager::createShared()");
    return *instance;
}

// A second call throws instead of replacing the instance, because references handed out earlier
// would then dangle.
PermissionsManager& PermissionsManager::createShared(Environment environment) {
    auto& instance = sharedPermissionsManagerInstance();
    if (instance) throw std::logic_error("PermissionsManager::createShared() called twice");
    instance = std::make_unique<PermissionsManager>(std::move(environment));
    return *instance;
}

// The three states are declared before environment_ and so are initialised first, which is why
// they load from the parameter and not from the member. sequence_ is declared after environment_
// and can read it.
PermissionsManager::PermissionsManager(Environment environment)
    : systemAudio(load(environment.defaults, systemAudioKey)),
      speech(load(environment.defaults, speechKey)),
      microphone(load(environment.defaults, microphoneKey)),
      environment_(std::move(environment)),
      sequence_(environment_.mainExecutor) {}

PermissionsManager::Status PermissionsManager::storedStatus(std::string_view text) {
    if (text == toString(Status::granted)) return Status::granted;
    if (text == toString(Status::denied)) return Status::denied;
    return Status::unknown;
}

// A missing value, a value that gives no text and an unrecognised text all load as unknown.
PermissionsManager::Status PermissionsManager::load(const DefaultsStore& defaults, std::string_view key) {
    const auto stored = defaults.value(key);
    const auto text = stored ? stored->asText() : std::nullopt;
    return text ? storedStatus(*text) : Status::unknown;
}

PermissionsManager::Status PermissionsManager::status(AuthorizationStatus authorization) {
    switch (authorization) {
        case AuthorizationStatus::authorized: return Status::granted;
        case AuthorizationStatus::denied:
        case AuthorizationStatus::restricted: return Status::denied;
        case AuthorizationStatus::notDetermined: return Status::unknown;
    }
    return Status::unknown;
}

std::string PermissionsManager::settingsAddress(Kind kind) {
    return std::string(SystemSettingsOpener::privacyAddressPrefix) + std::string(anchor(kind));
}

// `state` is a pointer to member, so one body serves all three states. Nothing ties it to `key`:
// the caller must pass the matching pair, or one permission's text is stored under another's name.
void PermissionsManager::latch(State state, std::string_view key, Status value) {
    sequence_.check();
    Published<Status, PermissionsManager>& published = this->*state;
    if (published.get() == value) return;
    objectWillChange_.send();
    published.set(value);
    environment_.defaults.set(key, std::string(toString(value)));
}

void PermissionsManager::merge(State state, std::string_view key, Status system) {
    // An undecided platform answer never overwrites what was learnt earlier, such as a denial the gate recorded.
    if (system == Status::unknown) return;
    latch(state, key, system);
}

void PermissionsManager::refresh() {
    sequence_.check();
    merge(&PermissionsManager::speech, speechKey, status(environment_.speechRecognition.authorizationStatus()));
    merge(&PermissionsManager::microphone, microphoneKey, status(environment_.microphoneAccess.authorizationStatus()));
}

void PermissionsManager::bootstrap() {
    sequence_.check();
    refresh();
    // Tested after refresh, so both a definite platform answer and a remembered one suppress the
    // request. With "denied" stored and the platform undecided, speech stays denied and nothing is
    // asked.
    if (speech.get() != Status::unknown) return;
    environment_.speechRecognition.requestAuthorization(
        [this, alive = liveness_.token(), &main = environment_.mainExecutor](AuthorizationStatus answer) {
            postIfAlive(main, alive, [this, answer] { latch(&PermissionsManager::speech, speechKey, status(answer)); });
        });
}

Task<bool> PermissionsManager::requestMicrophone() {
    sequence_.check();
    // Taken before the suspension, since the manager may be destroyed while the request is
    // pending. The answer lives in the coroutine's own frame, so the caller still gets its result
    // in that case.
    const WeakToken alive = liveness_.token();
    const AuthorizationStatus answer = co_await environment_.microphoneAccess.requestAccess();
    // Here true means "go on", not "granted", and the stored state is left alone.
    if (answer == AuthorizationStatus::notDetermined) {
        LumenvaleLog::capture().notice("microphone access could not be settled; the capture will report why");
        co_return true;
    }
    // With the undecided answer handled above, anything but authorized counts as a refusal, so
    // restricted latches denied and returns false.
    const bool granted = answer == AuthorizationStatus::authorized;
    if (alive.isAlive()) {
        latch(&PermissionsManager::microphone, microphoneKey, granted ? Status::granted : Status::denied);
    }
    co_return granted;
}

Task<> PermissionsManager::deepProbeSystemAudio(double timeout) {
    sequence_.check();
    const WeakToken alive = liveness_.token();
    const Status outcome = co_await environment_.systemAudioProber.run(timeout);
    // The liveness test has to precede the read of systemAudio below, which would otherwise touch
    // a destroyed manager.
    if (!alive.isAlive() || outcome == Status::unknown) co_return;
    // A probe that heard nothing does not undo audio that was actually captured.
    if (outcome == Status::denied && systemAudio.get() == Status::granted) co_return;
    latch(&PermissionsManager::systemAudio, systemAudioKey, outcome);
}

bool PermissionsManager::openSettings(Kind kind) {
    sequence_.check();
    const std::string address = settingsAddress(kind);
    const bool opened = environment_.settingsOpener.open(address);
    LumenvaleLog::app().info([&] {
        return std::string(opened ? "opened settings for " : "no settings page to open for ") + address;
    });
    return opened;
}

}  // namespace lumenvale
