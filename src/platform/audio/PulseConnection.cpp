/*
 * Opens a connection to the sound server and turns the client library's callbacks into blocking
 * waits. Connect builds the loop and the context, then waits for the outcome; Await and
 * AwaitStream wait likewise for requests and streams. All three check a state, sleep in Wait and
 * check again once a callback signals.
 */
#include "platform/audio/PulseConnection.h"

namespace sorvel {
namespace {

// A server that accepts the socket but never answers must not hold the program.
constexpr pa_usec_t kConnectTimeout = 5 * PA_USEC_PER_SEC;

}  // namespace

// Also cleans up after a Connect that failed halfway. The state callback goes first, so that
// disconnecting signals nobody; the loop is stopped unlocked, because its thread needs the lock to
// finish.
PulseConnection::~PulseConnection()
{
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

bool PulseConnection::Connect(const std::string& clientName, std::string& error)
{
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) {
        error = "the sound client could not start";
        return false;
    }
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    context_ = pa_context_new(api, clientName.c_str());
    if (!context_) {
        error = "the sound client could not start";
        return false;
    }
    pa_context_set_state_callback(
        context_, [](pa_context*, void* self) { static_cast<PulseConnection*>(self)->Signal(); },
        this);
    // Held from before the thread starts: callbacks can run only while Wait gives the lock up, so
    // no state change slips in between a check and the sleep.
    Lock lock(*this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        error = "no sound server is running (" + LastError() + ")";
        return false;
    }
    if (pa_threaded_mainloop_start(loop_) < 0) {
        error = "the sound client could not start";
        return false;
    }
    timeval when;
    pa_timeval_add(pa_gettimeofday(&when), kConnectTimeout);
    pa_time_event* timer = api->time_new(
        api, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
            auto* c = static_cast<PulseConnection*>(self);
            c->timedOut_ = true;
            c->Signal();
        },
        this);
    bool ready = false;
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) {
            ready = true;
            break;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            error = "no sound server is running (" + LastError() + ")";
            break;
        }
        if (timedOut_) {
            error = "the sound server does not answer";
            break;
        }
        Wait();
    }
    api->time_free(timer);
    return ready;
}

std::string PulseConnection::LastError() const
{
    return context_ ? pa_strerror(pa_context_errno(context_)) : "no connection";
}

bool PulseConnection::Good() const
{
    return context_ && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
}

bool PulseConnection::Await(pa_operation* op)
{
    if (!op) return false;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && Good()) Wait();
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    // Without the cancel, a late answer could still call back with a pointer to the caller's
    // finished data.
    if (!done) pa_operation_cancel(op);
    pa_operation_unref(op);
    return done;
}

// Sets no callback itself: the stream's own state callback must call Signal, or a change would go
// unnoticed here.
bool PulseConnection::AwaitStream(pa_stream* stream)
{
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY) return true;
        if (!PA_STREAM_IS_GOOD(state) || !Good()) return false;
        Wait();
    }
}

bool PulseServerAnswers(const std::string& clientName)
{
    PulseConnection probe;
    std::string error;
    return probe.Connect(clientName, error);
}

// 8 bits means unsigned bytes; any other value gives signed 16-bit little-endian samples.
pa_sample_spec PulseSampleSpec(uint32_t rate, uint16_t channels, uint16_t bits)
{
    pa_sample_spec sample;
    sample.format = bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    sample.rate = rate;
    sample.channels = static_cast<uint8_t>(channels);
    return sample;
}

}  // namespace sorvel
