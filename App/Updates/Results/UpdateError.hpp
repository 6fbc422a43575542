#pragma once
#include <string_view>

namespace lumenvale {

// Why an update check found nothing to offer. The codes are ours and stable: the log writes them as numbers.
struct UpdateError {
    enum class Code {
        noUpdate = 1,         // the feed holds no item newer than this program
        notConfigured = 2,    // the build has no feed address
        insecureAddress = 3,  // the address, or a redirect, is not https
        network = 4,          // no connection, a certificate that does not verify, or the 15 s time-out
        httpStatus = 5,       // the server answered with a status other than 200
        tooLarge = 6,         // the body passed the size limit (1 MiB)
        format = 7,           // the body is not a feed in the documented format
    };

    static constexpr std::string_view domain = "LumenvaleUpdateError";

    Code code;

    int number() const { return static_cast<int>(code); }
    friend bool operator==(const UpdateError&, const UpdateError&) = default;
};

}  // namespace lumenvale
