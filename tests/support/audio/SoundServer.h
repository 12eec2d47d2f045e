#pragma once
// The sound tests run against the suite's own pulseaudio daemon, which scripts/run-tests (make
// test) starts. A test that finds none says so instead of failing somewhere inside.
#include <string>

#include "platform/Dispatch.h"
#include "platform/audio/PulseAudio.h"
#include "support/ScopedEnv.h"

namespace sorvel::test {

inline constexpr const char* kNoSoundServer =
    "no pulseaudio daemon in the build's test-runtime folder: run the tests through "
    "`make test` or scripts/run-tests, which start one with a null sink";

// The null sink the daemon is started with, and its monitor.
inline constexpr const char* kNullSink = "null";
inline constexpr const char* kNullMonitor = "null.monitor";

inline bool SoundServerRunning()
{
    ManualDispatcher dispatcher;
    PulseAudioSystem system(dispatcher);
    return system.CreateWaveOut()->GetNumDevs() > 0;
}

// While it lives, the sound devices and players made reach the server at address ("unix:<socket>");
// the server named before is named again afterwards.
class SoundServerHere : public ScopedEnv {
public:
    explicit SoundServerHere(const std::string& address) : ScopedEnv("PULSE_SERVER", address) {}
};

// While it lives, the sound devices made find no server (one that is sure not to exist is
// named).
class NoSoundServerHere : public SoundServerHere {
public:
    NoSoundServerHere() : SoundServerHere("unix:/nonexistent/sorvel-no-sound-server") {}
};

}  // namespace sorvel::test
