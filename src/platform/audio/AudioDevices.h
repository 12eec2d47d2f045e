#pragma once
// Where the sound components get their devices: the sound server in the program, fakes in tests.
#include <memory>

#include "platform/audio/MixerDevice.h"
#include "platform/audio/WaveDevice.h"

namespace sorvel {

class IAudioDevices {
public:
    virtual ~IAudioDevices() = default;
    virtual std::unique_ptr<IWaveInDevice> CreateWaveIn() = 0;
    virtual std::unique_ptr<IWaveOutDevice> CreateWaveOut() = 0;
    virtual std::unique_ptr<IMixerDevice> CreateMixer() = 0;
};

}  // namespace sorvel
