#include "Core/Runtime/Executors/BackgroundPriority.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lumenvale {
namespace {

// -1 is a valid nice, so errors are told apart through errno.
int niceOf(id_t id) {
    errno = 0;
    const int value = ::getpriority(PRIO_PROCESS, id);
    return errno == 0 ? value : 0;
}

}  // namespace

int backgroundNice(int programNice, int threadNice) {
    const int wanted = std::min(programNice + backgroundNiceStep, lowestPriorityNice);
    return std::max(wanted, threadNice);
}

int lowerCurrentThreadToBackground() {
    // On Linux a nice belongs to each thread; the main thread's (whose id is the process's) is the program's own.
    const auto thread = static_cast<id_t>(::gettid());
    const int current = niceOf(thread);
    const int target = backgroundNice(niceOf(static_cast<id_t>(::getpid())), current);
    if (target != current) ::setpriority(PRIO_PROCESS, thread, target);
    return niceOf(thread);
}

}  // namespace lumenvale
