#pragma once
#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lumenvale::testing {

// Processes whose parent is this test process, zombies included: what a leak of children would leave.
inline std::vector<pid_t> childProcesses() {
    std::vector<pid_t> out;
    DIR* proc = ::opendir("/proc");
    if (!proc) return out;
    const pid_t self = ::getpid();
    while (dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The command name may hold blanks and parentheses; the fields after the last ')' are fixed.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == self) out.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    ::closedir(proc);
    return out;
}

}  // namespace lumenvale::testing
