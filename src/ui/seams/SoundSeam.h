#pragma once
// The event sounds ("waiting.wav", "error.wav"); nothing plays while sounds are off. Bound in
// src/app/PlayerWindows.cpp (MakePlayerWindows) and handed to the video window.
#include <string>

namespace sorvel {

class IVideoSounds {
public:
    virtual ~IVideoSounds() = default;
    virtual void PlaySoundFile(const std::string& name, bool loop) = 0;
    virtual void StopSound() = 0;
};

class NullVideoSounds : public IVideoSounds {
public:
    void PlaySoundFile(const std::string&, bool) override {}
    void StopSound() override {}
};

}  // namespace sorvel
