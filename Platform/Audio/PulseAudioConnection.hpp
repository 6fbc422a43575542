#pragma once
#include <pulse/pulseaudio.h>

#include <string>

namespace lumenvale {

// One connection to the PulseAudio server (PipeWire's pulse server speaks it too) on a threaded main loop of its
// own: the loop's thread runs the server's callbacks, other threads lock the loop to call in. The server is
// libpulse's usual choice (PULSE_SERVER, then the user's runtime directory). Capture and playback each hold one.
class PulseAudioConnection {
public:
    struct Options {
        std::string loopName;  // the loop thread's name, as tools show it (the kernel keeps 15 bytes of it)
        // Whether libpulse may start a server when none answers (it never does for root).
        bool autospawn = false;
        // Every wait for the server ends with PA_ERR_TIMEOUT after this.
        double timeoutSeconds = 5.0;
    };

    // Holds the loop's lock for one scope; waits inside it release the lock while they wait.
    class Lock {
    public:
        explicit Lock(PulseAudioConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    explicit PulseAudioConnection(Options options);
    ~PulseAudioConnection();
    PulseAudioConnection(const PulseAudioConnection&) = delete;
    PulseAudioConnection& operator=(const PulseAudioConnection&) = delete;

    // Starts the loop and connects; 0 or the server's error code. A failure leaves nothing behind.
    int connect(const char* applicationName);
    // Disconnects and stops the loop; nothing of the server is called back afterwards.
    void disconnect();
    bool isConnected() const { return context_ != nullptr; }

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* context() const { return context_; }

    // The rest is called with the loop locked.

    // Waits until `done()` holds or the time-out passed; true when it holds.
    template <class Done>
    bool waitUntil(Done done) {
        if (done()) return true;
        Deadline deadline = armDeadline();
        while (!done() && !deadline.passed) pa_threaded_mainloop_wait(loop_);
        disarm(deadline);
        return done();
    }
    // Waits for an operation to end and releases it: 0 when it completed, else an error code.
    int finish(pa_operation* operation);
    // The context's last error, or `fallback` when it names none.
    int contextError(int fallback) const;
    // A state callback for libpulse objects whose userdata is this connection: wakes every waiter.
    static void wake(void* connection);

private:
    struct Deadline {
        pa_threaded_mainloop* loop = nullptr;
        pa_time_event* timer = nullptr;
        bool passed = false;
    };
    Deadline armDeadline();
    void disarm(Deadline& deadline);

    const Options options_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

}  // namespace lumenvale
