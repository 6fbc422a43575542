#pragma once
// A private PulseAudio daemon for integration tests: its own runtime, state and config folders under a temporary
// folder, a null sink, a sine "microphone", and a unix socket that this process's libpulse clients are pointed at.
// Header-only so that the platform and the app test programs can both use it.
#include <fcntl.h>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lumenvale::testing {

class PulseAudioTestServer {
public:
    static constexpr const char* sinkName = "lumenvale_test_sink";
    static constexpr const char* microphoneName = "lumenvale_test_mic";
    static constexpr const char* microphoneDescription = "Lumenvale Test Microphone";
    static constexpr double microphoneFrequency = 440;
    static constexpr int sampleRate = 48000;

    struct Options {
        // Off, audio goes through the socket, as with a server whose record streams hold only their own buffer
        // (PipeWire's): a client that stops reading loses what does not fit in it.
        bool sharedMemory = true;
    };

    PulseAudioTestServer() : PulseAudioTestServer(Options{}) {}
    explicit PulseAudioTestServer(Options options) : options_(options) {
        char pattern[] = "/tmp/lumenvale-pulse-XXXXXX";
        if (!mkdtemp(pattern)) {
            error_ = "mkdtemp failed";
            return;
        }
        root_ = pattern;
        for (const char* sub : {"runtime", "state", "config", "xdg"}) {
            std::filesystem::create_directories(root_ / sub);
            chmod((root_ / sub).c_str(), 0700);
        }
        socket_ = (root_ / "native").string();
        const auto script = root_ / "daemon.pa";
        std::ofstream(script) << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket_ << "\n"
                              << "load-module module-null-sink sink_name=" << sinkName << " rate=" << sampleRate
                              << " channels=2\n"
                              << "load-module module-sine-source source_name=" << microphoneName
                              << " rate=" << sampleRate << " frequency=" << microphoneFrequency << "\n"
                              << "update-source-proplist " << microphoneName << " device.description=\""
                              << microphoneDescription << "\"\n"
                              << "set-default-sink " << sinkName << "\n"
                              << "set-default-source " << microphoneName << "\n";
        startDaemon();
    }

    ~PulseAudioTestServer() {
        restoreClientEnvironment();
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            if (!reap(std::chrono::seconds(5))) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
        if (!root_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored);
        }
    }

    PulseAudioTestServer(const PulseAudioTestServer&) = delete;
    PulseAudioTestServer& operator=(const PulseAudioTestServer&) = delete;

    bool ready() const { return ready_; }

    // Kills the daemon at once, as a crash of the sound server does; its clients see their connection drop.
    bool killDaemon() {
        if (pid_ <= 0) return false;
        kill(pid_, SIGKILL);
        const bool reaped = reap(std::chrono::seconds(10));
        if (reaped) pid_ = -1;
        return reaped;
    }
    // Starts the daemon on the same socket and sinks after killDaemon(), as a sound server restarted by the desktop.
    bool restartDaemon() {
        if (pid_ > 0 || root_.empty()) return false;
        ready_ = false;
        return startDaemon();
    }
    const std::string& error() const { return error_; }
    const std::filesystem::path& folder() const { return root_; }
    std::string monitorName() const { return std::string(sinkName) + ".monitor"; }

    std::string log() const {
        std::ifstream in(root_ / "daemon.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Plays a file into the null sink with paplay and waits for it to finish; true on exit status 0. paplay's own
    // latency is two seconds, and the null sink then hands its monitor the sound in blocks that long; a player of
    // a desktop's (a browser, a video player) asks for tens of milliseconds: `latencyMilliseconds` asks for that.
    bool play(const std::filesystem::path& file, int latencyMilliseconds = 0) const {
        std::vector<std::string> arguments{"paplay", "--device=" + std::string(sinkName)};
        if (latencyMilliseconds > 0) arguments.push_back("--latency-msec=" + std::to_string(latencyMilliseconds));
        arguments.push_back(file.string());
        const pid_t child = spawn(arguments, currentEnvironment());
        if (child <= 0) return false;
        int status = 0;
        if (waitpid(child, &status, 0) != child) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Writes mono 16-bit PCM; samples are clipped to -1 ... 1.
    static void writeWav(const std::filesystem::path& file, const std::vector<float>& samples, int rate) {
        std::ofstream out(file, std::ios::binary);
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
        out.write("RIFF", 4);
        u32(36 + dataBytes);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(static_cast<uint32_t>(rate));
        u32(static_cast<uint32_t>(rate * 2));
        u16(2);
        u16(16);
        out.write("data", 4);
        u32(dataBytes);
        for (float s : samples) {
            const float clipped = s < -1 ? -1 : (s > 1 ? 1 : s);
            u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(clipped * 32767))));
        }
    }

private:
    bool startDaemon() {
        // The daemon refuses to start without --system=false when run as root; it still runs as a per-user daemon.
        std::vector<std::string> arguments = {"pulseaudio",
                                              "--daemonize=no",
                                              "--system=false",
                                              "--exit-idle-time=-1",
                                              "--high-priority=no",
                                              "--realtime=no",
                                              "--use-pid-file=no",
                                              options_.sharedMemory ? "--disable-shm=no" : "--disable-shm=yes",
                                              "--log-target=file:" + (root_ / "daemon.log").string(),
                                              "-n",
                                              "-F",
                                              (root_ / "daemon.pa").string()};
        std::vector<std::string> environment = {
            "HOME=" + root_.string(),
            "XDG_RUNTIME_DIR=" + (root_ / "xdg").string(),
            "XDG_CONFIG_HOME=" + (root_ / "config").string(),
            "PULSE_RUNTIME_PATH=" + (root_ / "runtime").string(),
            "PULSE_STATE_PATH=" + (root_ / "state").string(),
            "PATH=/usr/bin:/bin",
        };
        pid_ = spawnDaemon(arguments, environment);
        if (pid_ <= 0) {
            error_ = "could not start pulseaudio";
            return false;
        }
        if (!waitForSocket(std::chrono::seconds(15))) {
            error_ = "pulseaudio did not open its socket; log: " + log();
            return false;
        }
        pointClientsHere();
        ready_ = true;
        return true;
    }

    static std::vector<char*> nullTerminated(const std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (const auto& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
        pointers.push_back(nullptr);
        return pointers;
    }

    static pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
        auto argv = nullTerminated(arguments);
        auto envp = nullTerminated(environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        pid_t pid = 0;
        const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return result == 0 ? pid : -1;
    }

    // The daemon dies with the test process (a crashed test must not leave it running), and it does not hold the
    // test's output open, which would keep ctest waiting for it.
    static pid_t spawnDaemon(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
        auto argv = nullTerminated(arguments);
        auto envp = nullTerminated(environment);
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid != 0) return pid;
        // Only async-signal-safe calls from here on.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execve("/usr/bin/pulseaudio", argv.data(), envp.data());
        _exit(127);
    }

    static std::vector<std::string> currentEnvironment() {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        return environment;
    }

    bool waitForSocket(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socket_.c_str(), sizeof(address.sun_path) - 1);
            const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            close(fd);
            if (accepted) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    bool reap(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Clients of this process (and children it starts) reach this daemon only; nothing touches the user's own.
    // A restarted daemon points them here again: what they held before the first start is what goes back.
    void pointClientsHere() {
        if (saved_.empty()) {
            for (const char* name : clientVariables) {
                const char* value = std::getenv(name);
                saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            }
        }
        setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
        setenv("PULSE_COOKIE", (root_ / "cookie").c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", (root_ / "runtime").c_str(), 1);
        setenv("PULSE_STATE_PATH", (root_ / "state").c_str(), 1);
    }

    void restoreClientEnvironment() {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                setenv(clientVariables[i], saved_[i]->c_str(), 1);
            else
                unsetenv(clientVariables[i]);
        }
        saved_.clear();
    }

    static constexpr const char* clientVariables[] = {"PULSE_SERVER", "PULSE_COOKIE", "PULSE_RUNTIME_PATH",
                                                      "PULSE_STATE_PATH"};

    Options options_;
    std::filesystem::path root_;
    std::string socket_;
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string error_;
    std::vector<std::optional<std::string>> saved_;
};

}  // namespace lumenvale::testing
