#pragma once
// Wave devices a test drives by hand: it decides when sound is captured or a buffer has played.
// Completions go through the same session-tagged delivery as the real devices.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDevices.h"
#include "support/audio/FakeMixerDevice.h"

namespace sorvel::test {

class FakeWaveInDevice : public IWaveInDevice {
public:
    explicit FakeWaveInDevice(IDispatcher& dispatcher) : completions_(dispatcher) {}

    int GetNumDevs() override { return 1; }
    int GetDevName(uint32_t id, std::string& name) override;
    int Open(uint32_t deviceId, const WaveFormat& format, WaveDone onDone) override;
    int AddBuffer(WaveHeader* header) override;
    int Start() override;
    int Reset() override;
    int Close() override;
    bool IsOpen() const override { return open_; }
    std::string GetErrorText(int result) const override { return WaveResultText(result); }

    // Fills the queued buffers in order with bytes; each full one completes. Bytes that find no
    // buffer are lost. Only while started.
    void Capture(const std::string& bytes);

    int openResult = MMSYSERR_NOERROR;  // what the next opens answer
    int opens = 0;
    uint32_t openedDevice = 0;
    WaveFormat format;
    bool started = false;
    size_t QueuedCount() const { return queue_.size(); }

private:
    WaveCompletions completions_;
    bool open_ = false;
    std::deque<WaveHeader*> queue_;
};

class FakeWaveOutDevice : public IWaveOutDevice {
public:
    explicit FakeWaveOutDevice(IDispatcher& dispatcher) : completions_(dispatcher) {}

    int GetNumDevs() override { return 1; }
    int GetDevName(uint32_t id, std::string& name) override;
    int Open(uint32_t deviceId, const WaveFormat& format, WaveDone onDone) override;
    int Write(WaveHeader* header) override;
    int Reset() override;
    int Close() override;
    bool IsOpen() const override { return open_; }
    std::string GetErrorText(int result) const override { return WaveResultText(result); }

    // The oldest queued buffer has played: its bytes join Played() and it completes. False when
    // nothing was queued.
    bool PlayOne();

    int openResult = MMSYSERR_NOERROR;
    int opens = 0;
    int resets = 0;
    WaveFormat format;
    std::vector<uint32_t> writtenSizes;  // every buffer written, in order
    const std::string& Played() const { return played_; }
    size_t QueuedCount() const { return queue_.size(); }

private:
    WaveCompletions completions_;
    bool open_ = false;
    std::deque<WaveHeader*> queue_;
    std::string played_;
};

// Makes fake devices and keeps a pointer to each it made (the components own them: a test must
// not use one after its component is gone).
class FakeAudioDevices : public IAudioDevices {
public:
    explicit FakeAudioDevices(IDispatcher& dispatcher) : dispatcher_(dispatcher) {}

    std::unique_ptr<IWaveInDevice> CreateWaveIn() override
    {
        auto d = std::make_unique<FakeWaveInDevice>(dispatcher_);
        waveIns.push_back(d.get());
        return d;
    }
    std::unique_ptr<IWaveOutDevice> CreateWaveOut() override
    {
        auto d = std::make_unique<FakeWaveOutDevice>(dispatcher_);
        waveOuts.push_back(d.get());
        return d;
    }
    std::unique_ptr<IMixerDevice> CreateMixer() override
    {
        auto d = std::make_unique<FakeMixerDevice>();
        mixers.push_back(d.get());
        return d;
    }

    std::vector<FakeWaveInDevice*> waveIns;
    std::vector<FakeWaveOutDevice*> waveOuts;
    std::vector<FakeMixerDevice*> mixers;

private:
    IDispatcher& dispatcher_;
};

}  // namespace sorvel::test
