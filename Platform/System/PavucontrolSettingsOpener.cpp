/*
 * Turns a privacy address into a pavucontrol command line and starts it as an independent process.
 * open() first asks argumentsFor, which accepts only known anchors, then spawns the program and
 * leaves a detached thread to wait for its end. No part of the address reaches the command line;
 * it only selects between fixed arguments.
 */
#include "Platform/System/PavucontrolSettingsOpener.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace lumenvale {
namespace {

// pavucontrol's tabs, counted from 1.
constexpr std::string_view recordingTab = "--tab=2";
constexpr std::string_view inputDevicesTab = "--tab=4";

// Starts the program detached from our terminal and signals; its pid, or nothing.
std::optional<pid_t> spawnDetached(const std::vector<std::string>& arguments) {
    // The pointers borrow the strings in `arguments`, which must outlive the spawn call; the
    // closing null marks the end of the vector.
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaultSignals;
    sigfillset(&defaultSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    // The mask and default signals set above take effect only with their flags; SETSID gives the
    // child its own session.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Closes every descriptor from 3 up in the child, so none of ours stay open in it; output and
    // error are still shared.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    pid_t pid = 0;
    // Searches PATH, and returns the error number itself rather than setting errno.
    const int result = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) return std::nullopt;
    return pid;
}

}  // namespace

std::optional<std::vector<std::string>> PavucontrolSettingsOpener::argumentsFor(std::string_view address) {
    if (!address.starts_with(privacyAddressPrefix)) return std::nullopt;
    const std::string_view anchor = address.substr(privacyAddressPrefix.size());
    // The recogniser hears what the input devices deliver.
    if (anchor == "Privacy_Microphone" || anchor == "Privacy_SpeechRecognition") return std::vector<std::string>{std::string(program), std::string(inputDevicesTab)};
    if (anchor == "Privacy_ScreenCapture") return std::vector<std::string>{std::string(program), std::string(recordingTab)};
    return std::nullopt;
}

bool PavucontrolSettingsOpener::open(std::string_view address) {
    const auto arguments = argumentsFor(address);
    if (!arguments) return false;
    const auto pid = spawnDetached(*arguments);
    if (!pid) return false;
    // The volume control lives as long as the user keeps it open; someone has to collect its exit status.
    std::thread([child = *pid] {
        // Only an interrupted wait is repeated; any other failure ends the thread.
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace lumenvale
