/*
 * Words device results, checks formats and brings finished buffers to their session's handler.
 * Post marks a header done and queues Deliver with the tag it was given. Deliver compares that tag
 * with the open session's, so Begin must precede the buffers to be reported, and End makes those
 * still in flight fall away.
 */
#include "platform/audio/WaveDevice.h"

namespace sorvel {

std::string WaveResultText(int result)
{
    switch (result) {
        case MMSYSERR_NOERROR:
            return "The command completed successfully.";
        case MMSYSERR_BADDEVICEID:
            return "The device number is out of range.";
        case MMSYSERR_ALLOCATED:
            return "The device is already open.";
        case MMSYSERR_INVALHANDLE:
            return "The device is not open.";
        case MMSYSERR_NODRIVER:
            return "No sound device is available.";
        case MMSYSERR_INVALPARAM:
            return "An invalid parameter was passed to the device.";
        case WAVERR_BADFORMAT:
            return "The sound format is not supported by the device.";
        default:
            return "The sound device reported an error.";
    }
}

uint64_t WaveCompletions::Begin(WaveDone onDone)
{
    onDone_ = std::move(onDone);
    // Counting on from lastSession_, which End leaves alone, gives a reopened device a new tag: a
    // completion of session 1 cannot match session 2.
    session_ = ++lastSession_;
    return session_;
}

void WaveCompletions::End()
{
    session_ = 0;
    onDone_ = nullptr;
}

void WaveCompletions::Post(uint64_t session, WaveHeader* header)
{
    header->dwFlags |= WHDR_DONE;
    dispatcher_.Post(lifetime_.Token(), [this, session, header] { Deliver(session, header); });
}

void WaveCompletions::Deliver(uint64_t session, WaveHeader* header)
{
    // Without the test for 0, a tag of 0 would match a closed device.
    if (session == 0 || session != session_) return;
    // The handler may close or reopen the device, which replaces onDone_ under our feet.
    const WaveDone handler = onDone_;
    if (handler) handler(header);
}

bool IsPlayablePcm(const WaveFormat& f)
{
    if (f.wFormatTag != 1) return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
    if (f.nChannels != 1 && f.nChannels != 2) return false;
    if (f.nSamplesPerSec < 1 || f.nSamplesPerSec > 192000) return false;
    // For 16-bit stereo, 2 * (16 / 8) = 4 bytes a frame.
    return f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8);
}

}  // namespace sorvel
