#pragma once
// The event sounds ("waiting.wav", "error.wav"); nothing plays while sounds are off. Bound in
// src/app/PlayerWindows.cpp (MakePlayerWindows) and handed to the video window.
#include <string>

namespace sorvel {

class IVideoSounds {
public:
    virtual ~IVideoSounds() = default;
    // On makes the player at once, off frees it.
    virtual void SetSoundEnabled(bool value) = 0;
    virtual void PlaySoundFile(const std::string& name, bool loop) = 0;
    virtual void StopSound() = 0;
    // A sound is still on its way to the speakers (a loop always is).
    virtual bool Playing() const = 0;
};

class NullVideoSounds : public IVideoSounds {
public:
    void SetSoundEnabled(bool) override {}
    void PlaySoundFile(const std::string&, bool) override {}
    void StopSound() override {}
    bool Playing() const override { return false; }
};

}  // namespace sorvel
