#pragma once
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Core/Log/DiagnosticsLevel.hpp"
#include "Core/Log/LogMessageType.hpp"
#include "Core/Log/LumenvaleLog.hpp"

namespace lumenvale {

// One category of the application's log. Each call takes its message as a function returning text (or as ready
// text); the function runs only when the level admits the call and the backend wants its type:
//   debug from "verbose", info from "standard", notice and error unless "off", fault always.
class LumenvaleLogger {
public:
    explicit LumenvaleLogger(std::string category) : category_(std::move(category)) {}

    const std::string& category() const { return category_; }

    template <class Message>
    void debug(Message&& message) const {
        log(LogMessageType::debug, std::forward<Message>(message));
    }
    template <class Message>
    void info(Message&& message) const {
        log(LogMessageType::info, std::forward<Message>(message));
    }
    template <class Message>
    void notice(Message&& message) const {
        log(LogMessageType::notice, std::forward<Message>(message));
    }
    template <class Message>
    void error(Message&& message) const {
        log(LogMessageType::error, std::forward<Message>(message));
    }
    template <class Message>
    void fault(Message&& message) const {
        log(LogMessageType::fault, std::forward<Message>(message));
    }

    // The lowest level at which a call of this type is logged.
    static constexpr DiagnosticsLevel minimumLevel(LogMessageType type) {
        switch (type) {
            case LogMessageType::debug:
                return DiagnosticsLevel::verbose;
            case LogMessageType::info:
                return DiagnosticsLevel::standard;
            case LogMessageType::notice:
            case LogMessageType::error:
                return DiagnosticsLevel::core;
            case LogMessageType::fault:
                return DiagnosticsLevel::off;
        }
        return DiagnosticsLevel::off;
    }

private:
    template <class Message>
    void log(LogMessageType type, Message&& message) const {
        if (!LumenvaleLog::allows(minimumLevel(type))) return;
        auto backend = LumenvaleLog::backend();
        if (!backend || !backend->isEnabled(type, category_)) return;
        if constexpr (std::is_invocable_v<Message>) {
            const std::string text(std::forward<Message>(message)());
            backend->write(type, LumenvaleLog::subsystem, category_, text);
        } else {
            backend->write(type, LumenvaleLog::subsystem, category_, std::string_view(message));
        }
    }

    std::string category_;
};

}  // namespace lumenvale
