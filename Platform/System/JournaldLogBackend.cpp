/*
 * Turns each log message into a list of journal fields and sends it, falling back to one syslog
 * line when the journal does not take it. Both senders are passed in as functions, so the choice
 * between them can be exercised without either service. The default constructor supplies the real
 * ones.
 */
#include "Platform/System/JournaldLogBackend.hpp"

#include <sys/uio.h>
#include <syslog.h>
#include <systemd/sd-journal.h>

#include <mutex>

namespace lumenvale {
namespace {

int sendToJournal(const std::vector<std::string>& fields) {
    std::vector<iovec> vector;
    vector.reserve(fields.size());
    for (const auto& field : fields) {
        // The entries point into the strings without copying them, so fields must stay alive until
        // the send returns. Lengths are explicit, so line breaks in a message need no escaping.
        vector.push_back(iovec{const_cast<char*>(field.data()), field.size()});
    }
    return sd_journal_sendv(vector.data(), static_cast<int>(vector.size()));
}

void sendToSyslog(int priority, const std::string& line) {
    static std::once_flag opened;
    // Runs once even when several threads log their first line together.
    std::call_once(opened, [] { openlog("lumenvale", LOG_PID | LOG_NDELAY, LOG_USER); });
    // The line is an argument, not the format, so a % in a message is printed as it stands.
    syslog(priority, "%s", line.c_str());
}

}  // namespace

JournaldLogBackend::JournaldLogBackend() : JournaldLogBackend(sendToJournal, sendToSyslog) {}

JournaldLogBackend::JournaldLogBackend(JournalSend journal, SyslogSend syslog)
    : journal_(std::move(journal)), syslog_(std::move(syslog)) {}

bool JournaldLogBackend::isEnabled(LogMessageType, std::string_view) const { return true; }

int JournaldLogBackend::priority(LogMessageType type) {
    switch (type) {
        case LogMessageType::debug:
            return LOG_DEBUG;
        case LogMessageType::info:
            return LOG_INFO;
        case LogMessageType::notice:
            return LOG_NOTICE;
        case LogMessageType::error:
            return LOG_ERR;
        case LogMessageType::fault:
            return LOG_CRIT;
    }
    return LOG_NOTICE;
}

std::vector<std::string> JournaldLogBackend::journalFields(LogMessageType type, std::string_view subsystem,
                                                           std::string_view category, std::string_view message) {
    return {
        "MESSAGE=" + std::string(message),
        "PRIORITY=" + std::to_string(priority(type)),
        "SYSLOG_IDENTIFIER=lumenvale",
        "LUMENVALE_SUBSYSTEM=" + std::string(subsystem),
        "LUMENVALE_CATEGORY=" + std::string(category),
    };
}

void JournaldLogBackend::write(LogMessageType type, std::string_view subsystem, std::string_view category,
                               std::string_view message) {
    // Zero or more counts as delivered. An empty journal function goes straight to syslog, and
    // with both functions empty the message is dropped. The syslog line carries the category but
    // not the subsystem.
    if (journal_ && journal_(journalFields(type, subsystem, category, message)) >= 0) return;
    // No journal socket (a container, a system without systemd): the classic system log instead.
    if (syslog_) syslog_(priority(type), "[" + std::string(category) + "] " + std::string(message));
}

}  // namespace lumenvale
