/*
 * Runs one server connection on a libpulse threaded loop. connect() starts the loop thread, then
 * builds the context under the loop's lock and waits for it to settle; finish() waits the same way
 * for a single operation. Both sleep in waitUntil() until a state callback or the deadline timer
 * signals the loop, and disconnect() takes everything down in reverse order.
 */
#include "Platform/Audio/PulseAudioConnection.hpp"

#include <utility>

namespace lumenvale {

// Keeps its own copy of the loop pointer, so the unlock goes to the loop that was locked; with no
// loop, both ends do nothing.
PulseAudioConnection::Lock::Lock(PulseAudioConnection& connection) : loop_(connection.loop_) {
    if (loop_) pa_threaded_mainloop_lock(loop_);
}

PulseAudioConnection::Lock::~Lock() {
    if (loop_) pa_threaded_mainloop_unlock(loop_);
}

PulseAudioConnection::PulseAudioConnection(Options options) : options_(std::move(options)) {}

PulseAudioConnection::~PulseAudioConnection() { disconnect(); }

void PulseAudioConnection::wake(void* connection) {
    pa_threaded_mainloop_signal(static_cast<PulseAudioConnection*>(connection)->loop_, 0);
}

// The loop has no timed wait: a one-shot timer event wakes the waiters at the deadline.
PulseAudioConnection::Deadline PulseAudioConnection::armDeadline() {
    Deadline deadline{loop_, nullptr, false};
    timeval when{};
    pa_gettimeofday(&when);
    // Seconds become whole microseconds: 2.5 gives 2,500,000.
    pa_timeval_add(&when, static_cast<pa_usec_t>(options_.timeoutSeconds * PA_USEC_PER_SEC));
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    deadline.timer = api->time_new(
        api, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
            auto* d = static_cast<Deadline*>(data);
            d->passed = true;
            pa_threaded_mainloop_signal(d->loop, 0);
        },
        &deadline);
    return deadline;
}

void PulseAudioConnection::disarm(Deadline& deadline) {
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    if (deadline.timer) api->time_free(deadline.timer);
    deadline.timer = nullptr;
}

int PulseAudioConnection::contextError(int fallback) const {
    const int error = context_ ? pa_context_errno(context_) : 0;
    return error != 0 ? error : fallback;
}

int PulseAudioConnection::finish(pa_operation* operation) {
    // libpulse returns no operation when it refuses a request outright, and the reason is then in
    // the context's error.
    if (!operation) return contextError(PA_ERR_INTERNAL);
    pa_operation_set_state_callback(
        operation, [](pa_operation*, void* self) { wake(self); }, this);
    const bool ended = waitUntil([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    const bool completed = ended && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    // After the cancel libpulse no longer calls the operation's callback, so a late reply cannot
    // reach data of a caller that has already returned.
    if (!ended) pa_operation_cancel(operation);
    pa_operation_unref(operation);
    if (!ended) return PA_ERR_TIMEOUT;
    // An operation that ended without being done was cancelled, as happens when the connection
    // drops under it.
    return completed ? 0 : contextError(PA_ERR_CONNECTIONTERMINATED);
}

int PulseAudioConnection::connect(const char* applicationName) {
    // A second connect() is refused until disconnect() has cleared the loop.
    if (loop_) return PA_ERR_BADSTATE;
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return PA_ERR_INTERNAL;
    pa_threaded_mainloop_set_name(loop_, options_.loopName.c_str());
    if (pa_threaded_mainloop_start(loop_) < 0) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
        return PA_ERR_INTERNAL;
    }
    int status = 0;
    {
        Lock lock(*this);
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), applicationName);
        if (!context_) {
            status = PA_ERR_INTERNAL;
        } else {
            pa_context_set_state_callback(
                context_, [](pa_context*, void* self) { wake(self); }, this);
            const auto flags = options_.autospawn ? PA_CONTEXT_NOFLAGS : PA_CONTEXT_NOAUTOSPAWN;
            if (pa_context_connect(context_, nullptr, flags, nullptr) < 0) {
                status = contextError(PA_ERR_CONNECTIONREFUSED);
            } else if (!waitUntil([&] {
                           const auto state = pa_context_get_state(context_);
                           // A failed or terminated context ends the wait too, so a refusal is
                           // reported at once and not as a time-out.
                           return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                       })) {
                status = PA_ERR_TIMEOUT;
            } else if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
                status = contextError(PA_ERR_CONNECTIONREFUSED);
            }
        }
    }
    // Called after the lock's scope has closed, because disconnect() joins the loop thread, which
    // needs that lock to finish.
    if (status != 0) disconnect();
    return status;
}

void PulseAudioConnection::disconnect() {
    if (!loop_) return;
    {
        Lock lock(*this);
        if (context_) {
            // Cleared first, since disconnecting changes the context's state and would call wake()
            // once more.
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
}

}  // namespace lumenvale
