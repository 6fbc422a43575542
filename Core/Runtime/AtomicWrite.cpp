/*
 * Wraps the open, write and commit sequence in one call; an early return destroys the local
 * AtomicFile, which removes its temporary file.
 */
#include "Core/Runtime/Files/AtomicWrite.hpp"

#include "Core/Runtime/Files/AtomicFile.hpp"

namespace lumenvale {

std::optional<FileError> atomicWrite(const std::filesystem::path& path, std::string_view bytes,
                                     AtomicFile::Durability durability) {
    AtomicFile file(path);
    if (auto error = file.open()) return error;
    if (auto error = file.write(bytes)) return error;
    return file.commit(durability);
}

}  // namespace lumenvale
