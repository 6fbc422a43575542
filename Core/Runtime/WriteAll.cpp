#include "Core/Runtime/Files/WriteAll.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace lumenvale {

int writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // Nothing written with room asked for cannot end by itself.
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace lumenvale
