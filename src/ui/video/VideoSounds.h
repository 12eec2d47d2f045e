#pragma once
// The video window's event sounds on a wave-out player, which exists exactly while sounds are
// on. A file is looked for in Sound/<language>/, then Sound/chs/. A loop asked for while a
// once-sound is still heard waits for its end, so "error.wav" is heard before the waiting loop
// of the next address takes over.
#include <memory>
#include <string>

#include "platform/audio/AudioDevices.h"
#include "ui/seams/SoundSeam.h"

namespace sorvel {

class TWaveOut;

// Sound/<language>/name, else Sound/chs/name; "" when neither exists.
std::string FindSoundFile(const std::string& name, const std::string& language);

class TVideoSounds final : public IVideoSounds {
public:
    explicit TVideoSounds(IAudioDevices& devices);
    ~TVideoSounds() override;

    void SetSoundEnabled(bool value) override;
    bool SoundsEnabled() const { return soundsEnabled_; }
    void PlaySoundFile(const std::string& name, bool loop) override;
    void StopSound() override;
    bool Playing() const override;

    // The player, null while sounds are off.
    TWaveOut* Sound() const { return sound_.get(); }
    // The loop waiting for a once-sound to end, "" for none.
    const std::string& PendingLoop() const { return pendingLoop_; }

private:
    void Play(const std::string& path, bool loop);
    void SoundDone();

    IAudioDevices& devices_;
    bool soundsEnabled_ = false;
    std::unique_ptr<TWaveOut> sound_;
    std::string pendingLoop_;
    bool deviceErrorLogged_ = false;
};

}  // namespace sorvel
