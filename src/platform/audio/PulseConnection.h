#pragma once
// One connection to the sound server with its own event thread (a threaded main loop). Every
// call into the client library is made with the loop locked; callbacks run on the loop's thread
// with it locked.
#include <pulse/pulseaudio.h>

#include <memory>
#include <string>

namespace sorvel {

class PulseAudioSystem;
class IWaveInDevice;
class IWaveOutDevice;
class IMixerDevice;

class PulseConnection {
public:
    PulseConnection() = default;
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Connects within a few seconds, or gives the reason it could not (no server, refused).
    bool Connect(const std::string& clientName, std::string& error);

    pa_threaded_mainloop* Loop() const { return loop_; }
    pa_context* Context() const { return context_; }
    // The client library's text for the last failure on this connection.
    std::string LastError() const;
    bool Good() const;

    // With the loop locked: waits until op ends or the connection fails; takes op over.
    bool Await(pa_operation* op);
    // Wakes a thread waiting in Await or in a wait of its own; for callbacks.
    void Signal() const { pa_threaded_mainloop_signal(loop_, 0); }
    void Wait() const { pa_threaded_mainloop_wait(loop_); }

    class Lock {
    public:
        explicit Lock(const PulseConnection& c) : loop_(c.loop_)
        {
            pa_threaded_mainloop_lock(loop_);
        }
        ~Lock() { pa_threaded_mainloop_unlock(loop_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    // Waits, with the loop locked, until the stream is ready; false when it failed.
    bool AwaitStream(pa_stream* stream);

private:
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool timedOut_ = false;
};

// Whether a server answers at all (the devices count one of each when it does).
bool PulseServerAnswers(const std::string& clientName);

pa_sample_spec PulseSampleSpec(uint32_t rate, uint16_t channels, uint16_t bits);

std::unique_ptr<IWaveInDevice> MakePulseWaveIn(PulseAudioSystem& system);
std::unique_ptr<IWaveOutDevice> MakePulseWaveOut(PulseAudioSystem& system);
std::unique_ptr<IMixerDevice> MakePulseMixer(PulseAudioSystem& system);

}  // namespace sorvel
