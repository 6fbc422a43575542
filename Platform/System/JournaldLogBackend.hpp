#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Log/LogBackend.hpp"

namespace lumenvale {

// The application's log backend: one journal entry per message with MESSAGE, PRIORITY,
// SYSLOG_IDENTIFIER=lumenvale, LUMENVALE_SUBSYSTEM and LUMENVALE_CATEGORY; syslog when no journal takes it.
class JournaldLogBackend final : public LogBackend {
public:
    // Sends one entry of "FIELD=value" texts; returns 0 or a negative errno as the journal client does.
    using JournalSend = std::function<int(const std::vector<std::string>& fields)>;
    // Hands one line to syslog with a syslog priority.
    using SyslogSend = std::function<void(int priority, const std::string& line)>;

    // The real journal and syslog.
    JournaldLogBackend();
    JournaldLogBackend(JournalSend journal, SyslogSend syslog);

    bool isEnabled(LogMessageType type, std::string_view category) const override;
    void write(LogMessageType type, std::string_view subsystem, std::string_view category,
               std::string_view message) override;

    // debug 7, info 6, notice 5, error 3, fault 2 (critical).
    static int priority(LogMessageType type);
    static std::vector<std::string> journalFields(LogMessageType type, std::string_view subsystem,
                                                  std::string_view category, std::string_view message);

private:
    JournalSend journal_;
    SyslogSend syslog_;
};

}  // namespace lumenvale
