#pragma once
#include <optional>
#include <string>

#include "App/Subtitle/HudToastPayload.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Uuid.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {

// The subtitle window's short notice in the middle of the window. Each toast takes a new identifier; its hide, due
// after its duration, acts only while that identifier is still the latest, so a newer toast owns the hide and an
// older timer that runs finds nothing to do. GUI thread only.
class SubtitleToastState {
public:
    struct Size {
        double width = 0;
        double height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };

    explicit SubtitleToastState(TimerService& timers) : timers_(timers) {}
    SubtitleToastState(const SubtitleToastState&) = delete;
    SubtitleToastState& operator=(const SubtitleToastState&) = delete;

    void trigger(const HudToastPayload& toast);

    bool isShown() const { return shown_; }
    const std::string& icon() const { return icon_; }
    const std::optional<std::string>& message() const { return message_; }
    const Uuid& triggerID() const { return triggerID_; }
    // A toast with a message, even an empty one, is 220 × 136; without one 144 × 144.
    static Size size(const std::optional<std::string>& message);

    // Announced after every change of what is shown.
    Signal<>& changed() { return changed_; }

private:
    TimerService& timers_;
    bool shown_ = false;
    std::string icon_ = "doc.on.doc.fill";
    std::optional<std::string> message_;
    Uuid triggerID_ = Uuid::random();
    Signal<> changed_;
    WeakTokenOwner alive_;
};

}  // namespace lumenvale
