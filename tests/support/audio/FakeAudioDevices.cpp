/*
 * Passes wave headers through a queue in each device and posts each finished one to the
 * completions object, without copying or freeing the header. Open begins a completion session and
 * Close ends it; in between, AddBuffer or Write queues headers, and Capture or PlayOne works from
 * the front when the test says so. Reset hands back whatever is still queued, while Close drops it
 * unreported, so a caller that needs its headers back must reset first.
 */
#include "support/audio/FakeAudioDevices.h"

#include <algorithm>
#include <cstring>

namespace sorvel::test {

int FakeWaveInDevice::GetDevName(uint32_t, std::string& name)
{
    name = "Fake";
    return MMSYSERR_NOERROR;
}

int FakeWaveInDevice::Open(uint32_t deviceId, const WaveFormat& f, WaveDone onDone)
{
    if (open_) return MMSYSERR_ALLOCATED;
    // A refused open leaves the count, the format and the session untouched.
    if (openResult) return openResult;
    ++opens;
    openedDevice = deviceId;
    format = f;
    open_ = true;
    completions_.Begin(std::move(onDone));
    return MMSYSERR_NOERROR;
}

int FakeWaveInDevice::AddBuffer(WaveHeader* header)
{
    if (!open_) return MMSYSERR_INVALHANDLE;
    // Capture uses this count as its write position, so a reused header has to start from zero.
    header->dwBytesRecorded = 0;
    queue_.push_back(header);
    return MMSYSERR_NOERROR;
}

int FakeWaveInDevice::Start()
{
    if (!open_) return MMSYSERR_INVALHANDLE;
    started = true;
    return MMSYSERR_NOERROR;
}

int FakeWaveInDevice::Reset()
{
    if (!open_) return MMSYSERR_INVALHANDLE;
    started = false;
    // A partly filled header goes back too, its dwBytesRecorded telling how much arrived.
    for (WaveHeader* h : queue_) completions_.Post(completions_.Session(), h);
    queue_.clear();
    return MMSYSERR_NOERROR;
}

int FakeWaveInDevice::Close()
{
    if (!open_) return MMSYSERR_INVALHANDLE;
    open_ = false;
    started = false;
    queue_.clear();
    completions_.End();
    return MMSYSERR_NOERROR;
}

void FakeWaveInDevice::Capture(const std::string& bytes)
{
    if (!open_ || !started) return;
    size_t at = 0;
    while (at < bytes.size() && !queue_.empty()) {
        WaveHeader* h = queue_.front();
        // With two 4-byte buffers queued, 6 bytes complete the first and leave 2 in the second,
        // which stays at the front for the next call to continue.
        const size_t n =
            std::min<size_t>(bytes.size() - at, h->dwBufferLength - h->dwBytesRecorded);
        std::memcpy(h->lpData + h->dwBytesRecorded, bytes.data() + at, n);
        h->dwBytesRecorded += uint32_t(n);
        at += n;
        if (h->dwBytesRecorded == h->dwBufferLength) {
            queue_.pop_front();
            completions_.Post(completions_.Session(), h);
        }
    }
}

int FakeWaveOutDevice::GetDevName(uint32_t, std::string& name)
{
    name = "Fake";
    return MMSYSERR_NOERROR;
}

int FakeWaveOutDevice::Open(uint32_t, const WaveFormat& f, WaveDone onDone)
{
    if (open_) return MMSYSERR_ALLOCATED;
    if (openResult) return openResult;
    ++opens;
    format = f;
    open_ = true;
    completions_.Begin(std::move(onDone));
    return MMSYSERR_NOERROR;
}

int FakeWaveOutDevice::Write(WaveHeader* header)
{
    if (!open_) return MMSYSERR_INVALHANDLE;
    writtenSizes.push_back(header->dwBufferLength);
    queue_.push_back(header);
    return MMSYSERR_NOERROR;
}

int FakeWaveOutDevice::Reset()
{
    if (!open_) return MMSYSERR_INVALHANDLE;
    ++resets;
    for (WaveHeader* h : queue_) completions_.Post(completions_.Session(), h);
    queue_.clear();
    return MMSYSERR_NOERROR;
}

int FakeWaveOutDevice::Close()
{
    if (!open_) return MMSYSERR_INVALHANDLE;
    open_ = false;
    queue_.clear();
    completions_.End();
    return MMSYSERR_NOERROR;
}

bool FakeWaveOutDevice::PlayOne()
{
    if (queue_.empty()) return false;
    WaveHeader* h = queue_.front();
    queue_.pop_front();
    played_.append(h->lpData, h->dwBufferLength);
    completions_.Post(completions_.Session(), h);
    return true;
}

}  // namespace sorvel::test
