#pragma once
#include <string>
#include <string_view>

#include "App/Preferences/PermissionStatus.hpp"
#include "App/Preferences/SystemAudioPermissionProbing.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Published.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"
#include "Platform/System/AuthorizationStatus.hpp"
#include "Platform/System/DefaultsStore.hpp"
#include "Platform/System/MicrophoneAuthorization.hpp"
#include "Platform/System/SpeechRecognitionAuthorization.hpp"
#include "Platform/System/SystemSettingsOpener.hpp"

namespace lumenvale {

// What is known about the three permissions captioning needs: speech recognition, the microphone and the capture
// of system audio. Each state is published and kept in the user defaults, so a state learnt once survives a
// restart. Main executor only (checked in debug builds).
//
// States move only two ways. A merge (refresh) takes a definite platform answer and ignores an undecided one, so
// it never erases what was learnt before. A latch (requests, the probe, the gate, evidence from a session) sets
// any state, unknown included. Both change and write only when the state differs, and announce the change
// (objectWillChange, then the state's own publisher) before the value is stored and written.
class PermissionsManager {
public:
    using Status = PermissionStatus;
    // The settings page to open.
    enum class Kind { screenCapture, speechRecognition, microphone };
    // One of the three published states, for latch().
    using State = Published<Status, PermissionsManager> PermissionsManager::*;

    // Every collaborator is held by reference and must outlive the manager. `defaults` is the process's one
    // defaults store, the same the settings use.
    struct Environment {
        DefaultsStore& defaults;
        Executor& mainExecutor;
        SpeechRecognitionAuthorization& speechRecognition;
        MicrophoneAuthorization& microphoneAccess;
        SystemAudioPermissionProbing& systemAudioProber;
        SystemSettingsOpener& settingsOpener;
    };

    static constexpr std::string_view systemAudioKey = "systemAudioStatus";
    static constexpr std::string_view speechKey = "speechStatus";
    static constexpr std::string_view microphoneKey = "microphoneStatus";

    // The shared instance; createShared must have run first (the start-up services call it).
    static PermissionsManager& shared();
    static PermissionsManager& createShared(Environment environment);

    // Loads the three states; writes nothing.
    explicit PermissionsManager(Environment environment);
    PermissionsManager(const PermissionsManager&) = delete;
    PermissionsManager& operator=(const PermissionsManager&) = delete;

    // Fires once before every change of any state.
    Signal<>& objectWillChange() { return objectWillChange_; }

    // Read with get(), observe with subscribe(); change only through latch().
    Published<Status, PermissionsManager> systemAudio;
    Published<Status, PermissionsManager> speech;
    Published<Status, PermissionsManager> microphone;

    // Re-reads the platform's speech and microphone answers and merges them; system audio is never queried.
    void refresh();
    // refresh(), then asks for speech recognition while it is still unknown. The answer may come on any thread;
    // it is latched on the main executor if the manager still exists.
    void bootstrap();
    // Asks for microphone access and latches the answer. An answer the platform could not settle latches nothing
    // and lets the caller go on, so that the capture reports what is missing instead of a refusal.
    Task<bool> requestMicrophone();
    // Probes system-audio capture for `timeout` seconds. An unknown outcome changes nothing, and a denial never
    // replaces a known grant.
    Task<> deepProbeSystemAudio(double timeout);
    // Sets one state and writes its text under `key` when it differs; an equal value changes and writes nothing.
    void latch(State state, std::string_view key, Status value);
    // Logs the page's address and hands it to the desktop's settings opener; whether the settings program started.
    bool openSettings(Kind kind);

    // The platform's speech authorisation, which the permission gate asks directly.
    SpeechRecognitionAuthorization& speechRecognition() const { return environment_.speechRecognition; }

    // "x-apple.systempreferences:com.apple.preference.security?" followed by the page's anchor.
    static std::string settingsAddress(Kind kind);
    // authorised → granted; denied and restricted → denied; not determined → unknown.
    static Status status(AuthorizationStatus authorization);
    // Exactly "granted" or "denied"; anything else is unknown.
    static Status storedStatus(std::string_view text);

private:
    static Status load(const DefaultsStore& defaults, std::string_view key);
    void merge(State state, std::string_view key, Status system);

    Environment environment_;
    SequenceChecker sequence_;
    Signal<> objectWillChange_;
    // Completions and resumed requests do nothing once the manager is gone.
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
