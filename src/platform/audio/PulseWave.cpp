// The wave-in and wave-out devices over one stream each. Buffers are filled or played on the
// connection's thread, under its lock; their completions go to the main thread in order.
#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/audio/PulseAudio.h"
#include "platform/audio/PulseConnection.h"

namespace sorvel {
namespace {

// How much sound the server holds ahead or hands over at once: short, so that a stop is heard
// at once and a finished buffer is reported soon after it was really played or recorded.
constexpr uint32_t kChunkMs = 100;

uint32_t BytesFor(const WaveFormat& format, uint32_t ms)
{
    const uint64_t bytes = uint64_t(format.nSamplesPerSec) * format.nBlockAlign * ms / 1000;
    return std::max<uint32_t>(format.nBlockAlign,
                              uint32_t(bytes / format.nBlockAlign) * format.nBlockAlign);
}

// What the wave-in and wave-out devices share: the device count and names, the connection and
// stream, the session and the error text of the last failure.
class PulseStreamDevice {
public:
    explicit PulseStreamDevice(PulseAudioSystem& system)
        : system_(system), completions_(system.Dispatcher())
    {
    }

    int CountDevs() { return PulseServerAnswers(system_.ClientName()) ? 1 : 0; }

    int DevName(uint32_t deviceId, std::string& name)
    {
        if (deviceId != 0 && deviceId != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
        name = kPulseDeviceName;
        return MMSYSERR_NOERROR;
    }

    std::string ErrorText(int result) const
    {
        std::string text = WaveResultText(result);
        if (result == lastResult_ && !lastDetail_.empty()) {
            text.pop_back();  // its full stop
            text += ": " + lastDetail_ + ".";
        }
        return text.substr(0, 128);
    }

protected:
    int Fail(int result, std::string detail)
    {
        lastResult_ = result;
        lastDetail_ = std::move(detail);
        return result;
    }

    // Connects, makes the stream, lets connect() connect it (with the lock held) and waits for it
    // to be ready; on any failure nothing stays open.
    template <typename ConnectFn>
    int OpenStream(uint32_t deviceId, const WaveFormat& format, const char* streamName,
                   WaveDone onDone, ConnectFn connect)
    {
        if (conn_) return Fail(MMSYSERR_ALLOCATED, {});
        if (deviceId != 0 && deviceId != WAVE_MAPPER) return Fail(MMSYSERR_BADDEVICEID, {});
        if (!IsPlayablePcm(format)) return Fail(WAVERR_BADFORMAT, {});
        conn_ = std::make_unique<PulseConnection>();
        std::string error;
        if (!conn_->Connect(system_.ClientName(), error)) {
            conn_.reset();
            return Fail(MMSYSERR_NODRIVER, error);
        }
        const pa_sample_spec sample =
            PulseSampleSpec(format.nSamplesPerSec, format.nChannels, format.wBitsPerSample);
        bool ok = false;
        {
            PulseConnection::Lock lock(*conn_);
            stream_ = pa_stream_new(conn_->Context(), streamName, &sample, nullptr);
            if (stream_) {
                pa_stream_set_state_callback(
                    stream_,
                    [](pa_stream*, void* self) {
                        static_cast<PulseStreamDevice*>(self)->conn_->Signal();
                    },
                    this);
                ok = connect() && conn_->AwaitStream(stream_);
            }
            if (!ok) {
                error = conn_->LastError();
                DropStream();
            } else {
                session_ = completions_.Begin(std::move(onDone));
            }
        }
        if (!ok) {
            conn_.reset();
            return Fail(MMSYSERR_ERROR, "the sound server refused the stream: " + error);
        }
        return MMSYSERR_NOERROR;
    }

    // With the lock held.
    void DropStream()
    {
        if (!stream_) return;
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }

    // Ends the session; the connection goes after the lock is given back.
    void EndClose()
    {
        conn_.reset();
        completions_.End();
        session_ = 0;
    }

    PulseAudioSystem& system_;
    WaveCompletions completions_;
    std::unique_ptr<PulseConnection> conn_;
    pa_stream* stream_ = nullptr;
    uint64_t session_ = 0;
    int lastResult_ = MMSYSERR_NOERROR;
    std::string lastDetail_;
};

class PulseWaveIn final : public IWaveInDevice, private PulseStreamDevice {
public:
    explicit PulseWaveIn(PulseAudioSystem& system) : PulseStreamDevice(system) {}
    ~PulseWaveIn() override { Close(); }

    int GetNumDevs() override { return CountDevs(); }
    int GetDevName(uint32_t id, std::string& name) override { return DevName(id, name); }
    std::string GetErrorText(int result) const override { return ErrorText(result); }
    bool IsOpen() const override { return conn_ != nullptr; }

    int Open(uint32_t deviceId, const WaveFormat& format, WaveDone onDone) override
    {
        const std::optional<std::string> chosen = system_.RecordSource();
        running_ = false;
        return OpenStream(deviceId, format, "Recording", std::move(onDone), [&] {
            pa_stream_set_read_callback(
                stream_,
                [](pa_stream*, size_t, void* self) { static_cast<PulseWaveIn*>(self)->Read(); },
                this);
            pa_buffer_attr attr;
            std::memset(&attr, 0xFF, sizeof attr);  // every other value the server's choice
            attr.fragsize = BytesFor(format, kChunkMs);
            const char* source = chosen && !chosen->empty() ? chosen->c_str() : nullptr;
            return pa_stream_connect_record(
                       stream_, source, &attr,
                       pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY)) == 0;
        });
    }

    int AddBuffer(WaveHeader* header) override
    {
        if (!conn_) return Fail(MMSYSERR_INVALHANDLE, {});
        if (!header || !header->lpData || header->dwBufferLength == 0)
            return Fail(MMSYSERR_INVALPARAM, {});
        PulseConnection::Lock lock(*conn_);
        header->dwBytesRecorded = 0;
        header->dwFlags &= ~WHDR_DONE;
        queue_.push_back(header);
        return MMSYSERR_NOERROR;
    }

    int Start() override
    {
        if (!conn_) return Fail(MMSYSERR_INVALHANDLE, {});
        PulseConnection::Lock lock(*conn_);
        running_ = true;
        if (pa_operation* op = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(op);
        return MMSYSERR_NOERROR;
    }

    int Reset() override
    {
        if (!conn_) return Fail(MMSYSERR_INVALHANDLE, {});
        PulseConnection::Lock lock(*conn_);
        running_ = false;
        if (pa_operation* op = pa_stream_cork(stream_, 1, nullptr, nullptr)) pa_operation_unref(op);
        if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(op);
        for (WaveHeader* h : queue_) completions_.Post(session_, h);
        queue_.clear();
        return MMSYSERR_NOERROR;
    }

    int Close() override
    {
        if (!conn_) return Fail(MMSYSERR_INVALHANDLE, {});
        {
            PulseConnection::Lock lock(*conn_);
            running_ = false;
            queue_.clear();
            DropStream();
        }
        EndClose();
        return MMSYSERR_NOERROR;
    }

private:
    // On the connection's thread: moves what was captured into the queued buffers. Sound that
    // finds no buffer is lost, as it is on a device that was given none.
    void Read()
    {
        while (pa_stream_readable_size(stream_) > 0) {
            const void* data = nullptr;
            size_t size = 0;
            if (pa_stream_peek(stream_, &data, &size) < 0 || size == 0) return;
            if (running_) Consume(static_cast<const char*>(data), size);
            pa_stream_drop(stream_);
        }
    }

    void Consume(const char* data, size_t size)
    {
        while (size > 0 && !queue_.empty()) {
            WaveHeader* h = queue_.front();
            const size_t take = std::min<size_t>(size, h->dwBufferLength - h->dwBytesRecorded);
            char* to = h->lpData + h->dwBytesRecorded;
            if (data) {
                std::memcpy(to, data, take);
                data += take;
            } else {
                std::memset(to, 0, take);  // a gap in the capture is silence
            }
            h->dwBytesRecorded += uint32_t(take);
            size -= take;
            if (h->dwBytesRecorded == h->dwBufferLength) {
                queue_.pop_front();
                completions_.Post(session_, h);
            }
        }
    }

    std::deque<WaveHeader*> queue_;
    bool running_ = false;
};

class PulseWaveOut final : public IWaveOutDevice, private PulseStreamDevice {
public:
    explicit PulseWaveOut(PulseAudioSystem& system) : PulseStreamDevice(system) {}
    ~PulseWaveOut() override { Close(); }

    int GetNumDevs() override { return CountDevs(); }
    int GetDevName(uint32_t id, std::string& name) override { return DevName(id, name); }
    std::string GetErrorText(int result) const override { return ErrorText(result); }
    bool IsOpen() const override { return conn_ != nullptr; }

    int Open(uint32_t deviceId, const WaveFormat& format, WaveDone onDone) override
    {
        offset_ = 0;
        frameSize_ = std::max<size_t>(format.nBlockAlign, 1);
        return OpenStream(deviceId, format, "Sound", std::move(onDone), [&] {
            pa_stream_set_write_callback(
                stream_,
                [](pa_stream*, size_t, void* self) { static_cast<PulseWaveOut*>(self)->Pump(); },
                this);
            pa_buffer_attr attr;
            std::memset(&attr, 0xFF, sizeof attr);
            attr.tlength = BytesFor(format, 2 * kChunkMs);
            attr.minreq = BytesFor(format, kChunkMs / 2);
            return pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY,
                                              nullptr, nullptr) == 0;
        });
    }

    int Write(WaveHeader* header) override
    {
        if (!conn_) return Fail(MMSYSERR_INVALHANDLE, {});
        if (!header || !header->lpData || header->dwBufferLength == 0)
            return Fail(MMSYSERR_INVALPARAM, {});
        PulseConnection::Lock lock(*conn_);
        header->dwFlags &= ~WHDR_DONE;
        queue_.push_back(header);
        Pump();
        return MMSYSERR_NOERROR;
    }

    int Reset() override
    {
        if (!conn_) return Fail(MMSYSERR_INVALHANDLE, {});
        PulseConnection::Lock lock(*conn_);
        for (auto& [op, h] : draining_) {
            pa_operation_cancel(op);
            pa_operation_unref(op);
            completions_.Post(session_, h);
        }
        draining_.clear();
        for (WaveHeader* h : queue_) completions_.Post(session_, h);
        queue_.clear();
        offset_ = 0;
        // What the server still holds is dropped: a stop is heard at once.
        if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(op);
        return MMSYSERR_NOERROR;
    }

    int Close() override
    {
        if (!conn_) return Fail(MMSYSERR_INVALHANDLE, {});
        {
            PulseConnection::Lock lock(*conn_);
            for (auto& entry : draining_) {
                pa_operation_cancel(entry.first);
                pa_operation_unref(entry.first);
            }
            draining_.clear();
            queue_.clear();
            DropStream();
        }
        EndClose();
        return MMSYSERR_NOERROR;
    }

private:
    // On either thread, with the lock held: hands the server as much of the queue as it takes. A
    // buffer wholly handed over is done, except the last one of the queue: that one is done when
    // the server has played it out, so the end of a sound is the end of what is heard.
    void Pump()
    {
        if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
        size_t writable = pa_stream_writable_size(stream_);
        while (writable >= frameSize_ && !queue_.empty()) {
            WaveHeader* h = queue_.front();
            // The server takes whole frames only; a piece of one at a buffer's end is left out.
            const size_t whole = h->dwBufferLength - h->dwBufferLength % frameSize_;
            size_t n = std::min<size_t>(writable, whole - std::min(offset_, whole));
            n -= n % frameSize_;
            if (n > 0 &&
                pa_stream_write(stream_, h->lpData + offset_, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            offset_ += n;
            writable -= n;
            if (offset_ < whole) continue;
            queue_.pop_front();
            offset_ = 0;
            if (!queue_.empty()) {
                completions_.Post(session_, h);
                continue;
            }
            // Draining also starts a sound shorter than what the server gathers before playing.
            pa_operation* op = pa_stream_drain(
                stream_,
                [](pa_stream*, int, void* self) { static_cast<PulseWaveOut*>(self)->Drained(); },
                this);
            if (op)
                draining_.emplace_back(op, h);
            else
                completions_.Post(session_, h);
        }
    }

    void Drained()
    {
        if (draining_.empty()) return;
        pa_operation_unref(draining_.front().first);
        completions_.Post(session_, draining_.front().second);
        draining_.pop_front();
    }

    std::deque<WaveHeader*> queue_;
    size_t offset_ = 0;  // what of the queue's first buffer the server has
    size_t frameSize_ = 1;
    std::deque<std::pair<pa_operation*, WaveHeader*>> draining_;
};

}  // namespace

std::unique_ptr<IWaveInDevice> MakePulseWaveIn(PulseAudioSystem& system)
{
    return std::make_unique<PulseWaveIn>(system);
}

std::unique_ptr<IWaveOutDevice> MakePulseWaveOut(PulseAudioSystem& system)
{
    return std::make_unique<PulseWaveOut>(system);
}

}  // namespace sorvel
