/*
 * Turns a log message type into its lower-case name, answering "notice" for a value outside the
 * enumeration.
 */
#include "Core/Log/LogMessageType.hpp"

namespace lumenvale {

std::string_view toString(LogMessageType type) {
    switch (type) {
        case LogMessageType::debug:
            return "debug";
        case LogMessageType::info:
            return "info";
        case LogMessageType::notice:
            return "notice";
        case LogMessageType::error:
            return "error";
        case LogMessageType::fault:
            return "fault";
    }
    return "notice";
}

}  // namespace lumenvale
