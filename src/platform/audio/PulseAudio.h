#pragma once
// The program's sound devices on the sound server: one wave-in, one wave-out and one mixer
// device, all named "PulseAudio". Recording "what plays" is the monitor of the default output;
// the preferred input and output are the server's defaults. The mixer's recording select (its
// single-choice list over every input) chooses what the wave-in device records, for this program
// only: the server's own default input is never changed.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Dispatch.h"
#include "platform/audio/AudioDevices.h"

namespace sorvel {

// The name every device of the server goes by (the recorder pairs wave-in devices with mixers by
// name).
inline constexpr const char* kPulseDeviceName = "PulseAudio";

class PulseAudioSystem : public IAudioDevices {
public:
    // dispatcher: where completions and mixer changes are delivered. Devices made here must not
    // outlive it.
    explicit PulseAudioSystem(IDispatcher& dispatcher, std::string clientName = "Sorvel");
    PulseAudioSystem(const PulseAudioSystem&) = delete;
    PulseAudioSystem& operator=(const PulseAudioSystem&) = delete;

    std::unique_ptr<IWaveInDevice> CreateWaveIn() override;
    std::unique_ptr<IWaveOutDevice> CreateWaveOut() override;
    std::unique_ptr<IMixerDevice> CreateMixer() override;

    IDispatcher& Dispatcher() const { return dispatcher_; }
    const std::string& ClientName() const { return clientName_; }

    // The input the mixer selected for recording: nothing while no choice was made (the server's
    // default input then), "" when the choice was cleared.
    std::optional<std::string> RecordSource() const;
    void SetRecordSource(std::optional<std::string> name);

private:
    IDispatcher& dispatcher_;
    std::string clientName_;
    mutable std::mutex mutex_;
    std::optional<std::string> recordSource_;
};

}  // namespace sorvel
