/*
 * Makes the three sound devices, each tied to this object, and keeps the recording choice they
 * share, which passes through a mutex in both directions.
 */
#include "platform/audio/PulseAudio.h"

#include "platform/audio/PulseConnection.h"

namespace sorvel {

PulseAudioSystem::PulseAudioSystem(IDispatcher& dispatcher, std::string clientName)
    : dispatcher_(dispatcher), clientName_(std::move(clientName))
{
}

std::unique_ptr<IWaveInDevice> PulseAudioSystem::CreateWaveIn()
{
    return MakePulseWaveIn(*this);
}

std::unique_ptr<IWaveOutDevice> PulseAudioSystem::CreateWaveOut()
{
    return MakePulseWaveOut(*this);
}

std::unique_ptr<IMixerDevice> PulseAudioSystem::CreateMixer()
{
    return MakePulseMixer(*this);
}

std::optional<std::string> PulseAudioSystem::RecordSource() const
{
    // The copy is made under the lock, so the caller holds no reference to the shared string.
    std::lock_guard lock(mutex_);
    return recordSource_;
}

void PulseAudioSystem::SetRecordSource(std::optional<std::string> name)
{
    std::lock_guard lock(mutex_);
    recordSource_ = std::move(name);
}

}  // namespace sorvel
