/*
 * Gives a read failure as text, with fixed words for every kind except io.
 */
#include "Core/Runtime/Files/ReadFileError.hpp"

#include <system_error>

namespace lumenvale {

std::string ReadFileError::description() const {
    switch (kind) {
        case Kind::missing:
            return "no such file";
        case Kind::folder:
            return "a folder, not a file";
        case Kind::notRegular:
            return "not a regular file";
        case Kind::tooLarge:
            return "file too large";
        case Kind::io:
            // Only this kind uses code, an errno value whose system message is returned below.
            break;
    }
    return std::error_code(code, std::generic_category()).message();
}

}  // namespace lumenvale
