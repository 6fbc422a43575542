#pragma once
#include <string>

namespace lumenvale {

// Why readWholeFile() gave no bytes.
struct ReadFileError {
    enum class Kind {
        missing,     // nothing at the path
        folder,      // a folder
        notRegular,  // a FIFO, socket or device: reading one could block or never end
        tooLarge,    // larger than the caller's limit, or grew past it while read
        io,          // opening or reading failed otherwise; `code` holds the errno
    };

    Kind kind = Kind::io;
    int code = 0;  // the errno for io

    // A short English text for logs.
    std::string description() const;

    friend bool operator==(const ReadFileError&, const ReadFileError&) = default;
};

}  // namespace lumenvale
