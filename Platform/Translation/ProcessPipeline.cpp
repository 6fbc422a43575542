/*
 * Runs a chain of child programs and exchanges terminated messages with it. start connects the
 * programs with pipes, keeps a socket to the first one's input and another to the last one's
 * output, and gathers all error output in one shared pipe. exchange sends one frame and waits for
 * one reply, watching for cancellation and the deadline in the same poll loop. A failure inside
 * that loop ends the chain through terminate, after which the object cannot be used again.
 * exitDescription then builds the message from the exit statuses and the end of the error output.
 */
#include "Platform/Translation/ProcessPipeline.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace lumenvale {
namespace {

constexpr size_t errorTailLimit = 2048;

// Resets the variable to -1, so closing the same one twice is harmless and cannot hit a descriptor
// number that was reused since.
void closeQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Moves a descriptor above the standard three, so a closed stdin or stdout in our own process can never make
// a pipe end land on 0..2 and be mistaken for a child's standard stream.
int lifted(int fd) {
    if (fd < 0 || fd > 2) return fd;
    // Picks the lowest free descriptor from 3 upwards and keeps close-on-exec set.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

bool makePipe(int& readEnd, int& writeEnd) {
    int fds[2];
    // Close-on-exec keeps these ends out of programs started elsewhere in the process; a stray
    // copy of a write end would keep the reader from ever seeing end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd = lifted(fds[0]);
    writeEnd = lifted(fds[1]);
    return readEnd >= 0 && writeEnd >= 0;
}

// A socket instead of a pipe on our side, so a dead child yields EPIPE from send(MSG_NOSIGNAL) and never a
// SIGPIPE that would end the application.
bool makeSocketPair(int& ours, int& theirs) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    ours = lifted(fds[0]);
    theirs = lifted(fds[1]);
    return ours >= 0 && theirs >= 0;
}

// The flag belongs to one end of a socket pair or pipe, so the ends given to the children stay
// blocking.
void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::string programName(const ProcessPipeline::Stage& stage) { return stage.empty() ? std::string() : stage[0]; }

// Children start with no signal blocked and the default action for those a terminal or a dead reader sends.
void initSpawnAttributes(posix_spawnattr_t& attributes) {
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    sigaddset(&defaultSignals, SIGINT);
    sigaddset(&defaultSignals, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    // The mask and the default actions set above take effect only with these flags.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// Starts one stage reading `input` and writing `output` and `errors`; posix_spawnp's result.
int spawnStage(const ProcessPipeline::Stage& stage, int input, int output, int errors,
               const posix_spawnattr_t& attributes, char* const* envp, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // All three sources are above 2 thanks to lifted, so no dup2 overwrites a descriptor that a
    // later one still needs. Closing everything from 3 up must come last, since it removes the
    // sources too.
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, errors, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    std::vector<char*> argv;
    for (const auto& argument : stage) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Returns the error number instead of setting errno, which is why start passes rc to strerror.
    // A name without a slash is searched for in PATH.
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

}  // namespace

// Copies the environment without its locale entries and adds a single LC_ALL, so the user's
// language settings cannot change the encoding the programs use.
std::vector<std::string> ProcessPipeline::utf8Environment() {
    std::vector<std::string> out;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view item(*entry);
        if (item.rfind("LC_", 0) == 0 || item.rfind("LANG=", 0) == 0 || item.rfind("LANGUAGE=", 0) == 0) continue;
        out.emplace_back(item);
    }
    out.emplace_back("LC_ALL=C.UTF-8");
    return out;
}

std::variant<std::unique_ptr<ProcessPipeline>, ProcessPipeline::Failure> ProcessPipeline::start(
    const std::vector<Stage>& stages, const std::vector<std::string>& environment) {
    if (stages.empty()) return Failure{FailureKind::spawnFailed, "no programs to start"};
    // spawnStage needs argv[0], so an empty stage is refused before anything is started.
    for (const auto& stage : stages) {
        if (stage.empty()) return Failure{FailureKind::spawnFailed, "empty argument vector"};
    }
    std::unique_ptr<ProcessPipeline> pipeline(new ProcessPipeline());
    pipeline->stages_ = stages;

    int firstInput = -1;
    int lastOutput = -1;
    int errorWrite = -1;
    if (!makeSocketPair(pipeline->input_, firstInput) || !makeSocketPair(pipeline->output_, lastOutput) ||
        !makePipe(pipeline->errors_, errorWrite)) {
        // Saved before the descriptors are closed, because close may change errno.
        const std::string reason = std::strerror(errno);
        closeQuietly(firstInput);
        closeQuietly(lastOutput);
        closeQuietly(errorWrite);
        return Failure{FailureKind::spawnFailed, "cannot create pipes: " + reason};
    }

    std::vector<char*> envp;
    for (const auto& item : environment) envp.push_back(const_cast<char*>(item.c_str()));
    envp.push_back(nullptr);

    posix_spawnattr_t attributes;
    initSpawnAttributes(attributes);

    std::string failure;
    int stageInput = firstInput;
    // With three stages, the first reads firstInput and writes pipe A, the second reads A and
    // writes pipe B, and the third reads B and writes lastOutput. The loop ends at the first
    // failure, so pids_ and stages_ keep matching indexes.
    for (size_t i = 0; i < stages.size() && failure.empty(); ++i) {
        int nextInput = -1;
        int stageOutput = lastOutput;
        if (i + 1 < stages.size() && !makePipe(nextInput, stageOutput)) {
            failure = std::string("cannot create pipe: ") + std::strerror(errno);
            break;
        }
        pid_t pid = 0;
        const int rc = spawnStage(stages[i], stageInput, stageOutput, errorWrite, attributes, envp.data(), pid);
        if (rc != 0) {
            failure = "cannot start " + stages[i][0] + ": " + std::strerror(rc);
        } else {
            pipeline->pids_.push_back(pid);
        }
        // The parent drops its copies once the child has them. If it kept a write end, the next
        // stage would never see end of file when its predecessor exits.
        if (stageInput != firstInput) closeQuietly(stageInput);
        if (stageOutput != lastOutput) closeQuietly(stageOutput);
        stageInput = nextInput;
    }
    if (stageInput != firstInput) closeQuietly(stageInput);
    posix_spawnattr_destroy(&attributes);
    // Now only the children hold the far ends, so output_ and errors_ reach end of file when the
    // last holder exits.
    closeQuietly(firstInput);
    closeQuietly(lastOutput);
    closeQuietly(errorWrite);

    // Done before terminate can run below, because drainErrors reads until nothing is left and
    // would hang on a blocking descriptor.
    setNonBlocking(pipeline->input_);
    setNonBlocking(pipeline->output_);
    setNonBlocking(pipeline->errors_);
    if (!failure.empty()) {
        pipeline->terminate();
        return Failure{FailureKind::spawnFailed, failure};
    }
    return pipeline;
}

ProcessPipeline::~ProcessPipeline() { terminate(); }

void ProcessPipeline::terminate(std::chrono::milliseconds grace) {
    usable_ = false;
    // Closing the input gives the first program end of file, which lets a healthy chain finish by
    // itself within the grace period.
    closeQuietly(input_);
    closeQuietly(output_);
    // Starts over from the current pids_, so a second call leaves statuses_ empty; exitDescription
    // has to run before that.
    statuses_.assign(pids_.size(), 0);
    std::vector<bool> reaped(pids_.size(), false);
    auto reapFinished = [&] {
        bool all = true;
        for (size_t i = 0; i < pids_.size(); ++i) {
            if (reaped[i]) continue;
            int status = 0;
            const pid_t done = ::waitpid(pids_[i], &status, WNOHANG);
            // WNOHANG returns 0 for a child that is still running. ECHILD means there is no such
            // child left to wait for; its status stays 0 and reads as a normal exit.
            if (done == pids_[i] || (done < 0 && errno == ECHILD)) {
                statuses_[i] = status;
                reaped[i] = true;
            } else {
                all = false;
            }
        }
        return all;
    };
    // A chain that ended by itself gets a moment to finish exiting, so its real exit status can be reported.
    const auto giveUpAt = std::chrono::steady_clock::now() + grace;
    while (!reapFinished() && std::chrono::steady_clock::now() < giveUpAt) ::usleep(2000);
    // Whatever outlived the grace period is killed and then waited for without a time limit, so no
    // zombie process remains.
    for (size_t i = 0; i < pids_.size(); ++i) {
        if (reaped[i]) continue;
        ::kill(pids_[i], SIGKILL);
        int status = 0;
        while (::waitpid(pids_[i], &status, 0) < 0 && errno == EINTR) {
        }
        statuses_[i] = status;
    }
    // Emptied so that a later terminate cannot signal a process id the system has given to another
    // program.
    pids_.clear();
    // Read after the children are gone, so their last error output is included in the failure
    // message.
    drainErrors();
    closeQuietly(errors_);
}

void ProcessPipeline::drainErrors() {
    if (errors_ < 0) return;
    char chunk[1024];
    for (;;) {
        const ssize_t n = ::read(errors_, chunk, sizeof chunk);
        if (n > 0) {
            errorTail_.append(chunk, static_cast<size_t>(n));
            continue;
        }
        // Every child closed its error output: stop watching it, or poll would report it forever.
        if (n == 0) closeQuietly(errors_);
        break;
    }
    // Keeps the end, where the final error usually is: of 5000 bytes the first 2952 are erased.
    if (errorTail_.size() > errorTailLimit) errorTail_.erase(0, errorTail_.size() - errorTailLimit);
}

std::string ProcessPipeline::exitDescription() {
    // Name the stage that failed on its own: a non-zero exit first, then a crash. A broken pipe only follows a
    // failure further down, and SIGKILL is our own doing.
    std::string description = "the pipeline ended";
    // Takes the first stage whose status matches and returns true, so the chain of calls below
    // stops at the first kind of failure found.
    auto describe = [&](auto matches) {
        for (size_t i = 0; i < statuses_.size() && i < stages_.size(); ++i) {
            const int status = statuses_[i];
            if (!matches(status)) continue;
            description = WIFEXITED(status)
                              ? programName(stages_[i]) + " exited with status " + std::to_string(WEXITSTATUS(status))
                              : programName(stages_[i]) + " was killed by signal " + std::to_string(WTERMSIG(status));
            return true;
        }
        return false;
    };
    // If stage 0 died from SIGPIPE and stage 1 exited with status 1, this first pass skips stage 0
    // and names stage 1. If nothing matches, the general text stays.
    describe([](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }) || describe([](int status) {
        return WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL && WTERMSIG(status) != SIGPIPE;
    }) ||
        describe([](int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE; });
    auto tail = errorTail_;
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == ' ')) tail.pop_back();
    if (!tail.empty()) description += ": " + tail;
    return description;
}

std::variant<std::string, ProcessPipeline::Failure> ProcessPipeline::exchange(
    std::string_view frame, char terminator, std::chrono::steady_clock::time_point deadline, std::stop_token stop) {
    if (!usable_) return Failure{FailureKind::exited, "the pipeline is no longer running"};

    // Declared before the stop callback, so the descriptor is closed only after the callback can no longer run.
    struct WakeDescriptor {
        int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        ~WakeDescriptor() {
            if (fd >= 0) ::close(fd);
        }
    } wake;
    // Nothing has been sent yet, so the pipeline is left running and usable.
    if (wake.fd < 0) return Failure{FailureKind::spawnFailed, std::string("eventfd: ") + std::strerror(errno)};
    // Runs on the thread that requests the stop and makes the descriptor readable, which wakes
    // poll at once. The descriptor is never read; the check at the top of the loop sees the
    // request.
    std::stop_callback onStop(stop, [fd = wake.fd] {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
    });
    // The chain is ended on every failure because a half-sent frame or a late reply would be taken
    // for part of the next exchange. Only a chain that exited gets 200 ms, so that its real status
    // can be collected.
    auto fail = [&](FailureKind kind, std::string detail) -> std::variant<std::string, Failure> {
        terminate(kind == FailureKind::exited ? std::chrono::milliseconds(200) : std::chrono::milliseconds(0));
        if (kind == FailureKind::exited) detail = exitDescription();
        return Failure{kind, std::move(detail)};
    };

    std::string outgoing(frame);
    outgoing += terminator;
    size_t sent = 0;
    for (;;) {
        if (stop.stop_requested()) return fail(FailureKind::cancelled, "cancelled");
        const auto end = readBuffer_.find(terminator);
        // A reply counts only once the whole frame is sent. With terminator ';' and a buffer of
        // "ab;cd", the reply is "ab" and "cd" stays for the next exchange.
        if (end != std::string::npos && sent == outgoing.size()) {
            std::string reply = readBuffer_.substr(0, end);
            readBuffer_.erase(0, end + 1);
            return reply;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return fail(FailureKind::timedOut, "no answer in time");
        // Rounded up, so a remainder of 0.4 ms waits 1 ms instead of spinning with a zero timeout.
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();

        // Reading and writing are watched together, because a program blocked on a full output
        // would stop taking input and both sides would wait forever. input_ comes last so that a
        // smaller count leaves it out once the frame is sent.
        pollfd fds[4] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}, {wake.fd, POLLIN, 0}, {input_, POLLOUT, 0}};
        const nfds_t count = sent < outgoing.size() ? 4 : 3;
        // The cap keeps a distant deadline within int range; after a capped wait the loop just
        // goes round and checks the time again.
        const int ready = ::poll(fds, count, static_cast<int>(std::min<long long>(remaining, 60'000)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return fail(FailureKind::exited, "");
        }
        // Emptied on every round, so a talkative program cannot block on a full error pipe. Once
        // errors_ is -1, poll ignores its entry.
        if (fds[1].revents) drainErrors();
        if (count == 4 && (fds[3].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::send(input_, outgoing.data() + sent, outgoing.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                // send may take only part of the frame; the rest goes out when the socket is
                // writable again.
                sent += static_cast<size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                return fail(FailureKind::exited, "");
            }
        }
        // A hang-up can arrive with data still waiting, so it is read like normal input; only a
        // read of 0 bytes means the chain has ended.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char chunk[8192];
            const ssize_t n = ::read(output_, chunk, sizeof chunk);
            if (n > 0) {
                readBuffer_.append(chunk, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                return fail(FailureKind::exited, "");
            }
        }
    }
}

}  // namespace lumenvale
