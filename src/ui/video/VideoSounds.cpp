/*
 * Turns requests for named sounds into playback on one TWaveOut, which is created when sounds are
 * switched on and destroyed when they are switched off. A request is resolved to a path, then
 * played at once or, for a loop that meets a once-sound, parked in pendingLoop_ until the player's
 * OnDone starts it. A sound that cannot be found or played is dropped without an exception.
 */
#include "ui/video/VideoSounds.h"

#include <filesystem>
#include <utility>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LogU.h"
#include "recording/WaveUnit.h"

namespace sorvel {

namespace {

bool FileExists(const std::string& path)
{
    // The error_code overload turns a missing folder into a plain false instead of an exception.
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

}  // namespace

std::string FindSoundFile(const std::string& name, const std::string& language)
{
    for (const std::string& folder : {language, std::string("chs")}) {
        const std::string path = GetSoundPath() + folder + "/" + name;
        if (FileExists(path)) return path;
    }
    return {};
}

TVideoSounds::TVideoSounds(IAudioDevices& devices) : devices_(devices) {}

TVideoSounds::~TVideoSounds() = default;

void TVideoSounds::SetSoundEnabled(bool value)
{
    if (value == soundsEnabled_) return;
    soundsEnabled_ = value;
    pendingLoop_.clear();
    if (!value) {
        sound_.reset();
        return;
    }
    sound_ = std::make_unique<TWaveOut>(devices_.CreateWaveOut());
    sound_->OnDone = [this] { SoundDone(); };
}

void TVideoSounds::PlaySoundFile(const std::string& name, bool loop)
{
    if (!sound_) return;
    const std::string path = FindSoundFile(name, CurrentLanguage);
    if (path.empty()) return;
    // Only a loop waits. A once-sound goes straight to Play, which also drops a parked loop, and a
    // newer loop replaces the parked one.
    if (loop && sound_->Playing() && !sound_->Repeated()) {
        pendingLoop_ = path;
        return;
    }
    Play(path, loop);
}

void TVideoSounds::Play(const std::string& path, bool loop)
{
    pendingLoop_.clear();
    try {
        if (loop)
            sound_->PlayLoop(path);
        else
            sound_->PlayOnce(path);
    } catch (const EWaveException& e) {
        // No sound server (or one that refuses the format): said once, playback goes on.
        if (!std::exchange(deviceErrorLogged_, true)) LogE("TfrmVideo.PlaySoundFile", e);
    } catch (const std::exception&) {
        // A damaged sound file plays nothing.
    }
}

void TVideoSounds::SoundDone()
{
    if (!sound_ || pendingLoop_.empty()) return;
    const std::string path = pendingLoop_;  // Play clears the pending loop
    Play(path, true);
}

void TVideoSounds::StopSound()
{
    pendingLoop_.clear();
    if (sound_) sound_->Stop();
}

bool TVideoSounds::Playing() const
{
    // A parked loop counts as playing, since it is due to start when the current sound ends.
    return sound_ && (sound_->Playing() || !pendingLoop_.empty());
}

}  // namespace sorvel
