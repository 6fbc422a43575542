/*
 * Gives the harnesses a private temporary folder and a check that aborts the process. The folder
 * is a function-local static, so the first call that needs it creates it, and both clearing and
 * writing go through that accessor. The pointer form of the writer only wraps its bytes and
 * forwards to the other.
 */
#include "fuzz/FuzzSupport.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace lumenvale::FuzzSupport {
namespace {

namespace fs = std::filesystem;

// Removes the folder when the process ends normally; a crash leaves it for the crash's inspection.
struct ScratchFolder {
    fs::path path;

    ScratchFolder() {
        std::string pattern =
            (fs::temp_directory_path() / ("lumenvale-fuzz-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        // mkdtemp replaces the X characters in place, so the pattern must be a writable string and
        // holds the real path only afterwards.
        if (!::mkdtemp(pattern.data())) {
            std::perror("lumenvale fuzz: cannot make a scratch folder");
            std::abort();
        }
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

}  // namespace

const fs::path& scratchFolder() {
    static const ScratchFolder folder;
    return folder.path;
}

void clearScratchFolder() {
    std::error_code error;
    for (fs::directory_iterator it(scratchFolder(), error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

fs::path writeScratchFile(const fs::path& name, std::string_view bytes) {
    // The name must be relative: joining an absolute path would replace the scratch folder.
    const fs::path file = scratchFolder() / name;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the test brings out errors that buffering would hide until the stream
    // closes.
    require(static_cast<bool>(out.flush()), "the scratch file could not be written");
    return file;
}

fs::path writeScratchFile(const fs::path& name, const std::uint8_t* data, std::size_t size) {
    return writeScratchFile(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

void require(bool holds, std::string_view what) {
    if (holds) return;
    std::fprintf(stderr, "lumenvale fuzz: property broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

}  // namespace lumenvale::FuzzSupport
