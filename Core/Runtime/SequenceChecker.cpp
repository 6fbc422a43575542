/*
 * Prints the caller's function, file and line to stderr, then ends the process.
 */
#include "Core/Runtime/Executors/SequenceChecker.hpp"

#include <cstdio>
#include <cstdlib>

namespace lumenvale {

void SequenceChecker::fail(const std::source_location& where) {
    std::fprintf(stderr, "Lumenvale: %s called off the executor or thread its object is bound to (%s:%u)\n",
                 where.function_name(), where.file_name(), static_cast<unsigned>(where.line()));
    // abort() need not flush open streams, so the message goes out first.
    std::fflush(stderr);
    std::abort();
}

}  // namespace lumenvale
