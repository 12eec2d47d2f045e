#pragma once
// The wave-in and wave-out devices the sound components drive, shaped like the calls they were
// written against: open with a format, hand over buffers, start, reset (every queued buffer comes
// back), close, and a result code with its error text. A buffer's completion reaches the main
// thread through the dispatcher, in the order the buffers finish, tagged with the session that
// queued it: what a closed session still had in flight is dropped, never delivered to the next.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Dispatch.h"

namespace sorvel {

// The PCM format record as a WAV file stores it (18 bytes there).
struct WaveFormat {
    uint16_t wFormatTag = 1;  // 1: PCM, the only one the devices play and record
    uint16_t nChannels = 2;
    uint32_t nSamplesPerSec = 44100;
    uint32_t nAvgBytesPerSec = 176400;
    uint16_t nBlockAlign = 4;
    uint16_t wBitsPerSample = 16;
    uint16_t cbSize = 0;

    bool operator==(const WaveFormat&) const = default;
};

// One buffer handed to a device. The caller owns it and its data, and leaves both alone from
// the moment it is queued until its completion arrives or the device is reset or closed.
struct WaveHeader {
    char* lpData = nullptr;
    uint32_t dwBufferLength = 0;
    uint32_t dwBytesRecorded = 0;  // capture: bytes filled; playback: bytes to play
    uintptr_t dwUser = 0;
    uint32_t dwFlags = 0;
    uint32_t dwLoops = 0;
};

inline constexpr uint32_t WHDR_DONE = 1;
// The device number that stands for the preferred device.
inline constexpr uint32_t WAVE_MAPPER = 0xFFFFFFFFu;

// Device results; 0 is success.
enum : int {
    MMSYSERR_NOERROR = 0,
    MMSYSERR_ERROR = 1,
    MMSYSERR_BADDEVICEID = 2,
    MMSYSERR_ALLOCATED = 4,
    MMSYSERR_INVALHANDLE = 5,
    MMSYSERR_NODRIVER = 6,
    MMSYSERR_INVALPARAM = 11,
    WAVERR_BADFORMAT = 32,
};

// The fixed text of a result; a device adds what went wrong where it knows more.
std::string WaveResultText(int result);

using WaveDone = std::function<void(WaveHeader*)>;

// What a wave-in device tells of itself (the recorder's device report).
struct WaveInCaps {
    uint16_t wMid = 0;
    uint16_t wPid = 0;
    uint32_t vDriverVersion = 0;
    std::string szPname;
    uint32_t dwFormats = 0;  // the standard formats it takes, one bit each
    uint16_t wChannels = 0;
    uint16_t wReserved1 = 0;
};

// Every standard format bit: 11.025 to 96 kHz, 8 and 16 bits, mono and stereo.
inline constexpr uint32_t kAllStandardWaveFormats = 0x000FFFFF;

class IWaveInDevice {
public:
    virtual ~IWaveInDevice() = default;
    // The devices there are and their names; none when no sound server answers.
    virtual int GetNumDevs() = 0;
    virtual int GetDevName(uint32_t deviceId, std::string& name) = 0;
    // The device's name with the formats and channels it takes; devices that record any PCM
    // format answer every standard one.
    virtual int GetDevCaps(uint32_t deviceId, WaveInCaps& caps)
    {
        caps = WaveInCaps{};
        caps.dwFormats = kAllStandardWaveFormats;
        caps.wChannels = 2;
        return GetDevName(deviceId, caps.szPname);
    }
    // onDone runs on the main thread for every buffer of this session that is filled, or handed
    // back by Reset with what it holds so far.
    virtual int Open(uint32_t deviceId, const WaveFormat& format, WaveDone onDone) = 0;
    virtual int AddBuffer(WaveHeader* header) = 0;
    virtual int Start() = 0;
    virtual int Reset() = 0;
    // Ends the session; completions still on their way are dropped.
    virtual int Close() = 0;
    virtual bool IsOpen() const = 0;
    // The text for a result this device returned (at most 128 characters).
    virtual std::string GetErrorText(int result) const = 0;
};

class IWaveOutDevice {
public:
    virtual ~IWaveOutDevice() = default;
    virtual int GetNumDevs() = 0;
    virtual int GetDevName(uint32_t deviceId, std::string& name) = 0;
    // onDone runs on the main thread for every buffer of this session once it has been played,
    // or handed back by Reset.
    virtual int Open(uint32_t deviceId, const WaveFormat& format, WaveDone onDone) = 0;
    // Plays dwBufferLength bytes after what is already queued.
    virtual int Write(WaveHeader* header) = 0;
    virtual int Reset() = 0;
    virtual int Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual std::string GetErrorText(int result) const = 0;
};

// Carries completions of one device to the main thread: each open begins a session, and a
// completion runs the session's handler only while that session is still the open one.
class WaveCompletions {
public:
    explicit WaveCompletions(IDispatcher& dispatcher) : dispatcher_(dispatcher) {}
    WaveCompletions(const WaveCompletions&) = delete;
    WaveCompletions& operator=(const WaveCompletions&) = delete;

    // Main thread. Returns the new session's tag.
    uint64_t Begin(WaveDone onDone);
    void End();
    uint64_t Session() const { return session_.load(); }
    // Any thread: marks the header done and queues its completion.
    void Post(uint64_t session, WaveHeader* header);

private:
    void Deliver(uint64_t session, WaveHeader* header);

    IDispatcher& dispatcher_;
    std::atomic<uint64_t> session_{0};  // 0: closed
    uint64_t lastSession_ = 0;
    WaveDone onDone_;
    Lifetime lifetime_;  // last member
};

// The sample size a format asks for is one the devices can take (PCM, 8 or 16 bits, 1 or 2
// channels, a rate from 1 Hz to 192 kHz, a consistent block alignment).
bool IsPlayablePcm(const WaveFormat& format);

}  // namespace sorvel
