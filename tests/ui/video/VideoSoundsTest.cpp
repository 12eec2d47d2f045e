// The event sounds over fake devices: the player exists exactly while sounds are on, files are
// found in the language's folder or the fall-back one, and a waiting loop lets a running
// once-sound end first.
#include "ui/video/VideoSounds.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/GlobalUnit.h"
#include "platform/Dispatch.h"
#include "recording/WaveUnit.h"
#include "support/TempDir.h"
#include "support/audio/FakeAudioDevices.h"

using namespace sorvel;
using namespace sorvel::test;

namespace {

// A short silent sound: 0.1 s of 44.1 kHz 16-bit stereo.
std::string SilentWav()
{
    // 44100 samples x 2 channels x 2 bytes x 0.1 s = 17640 bytes. Zero bytes are silence in signed
    // 16-bit samples.
    const uint32_t bytes = 17640;
    return WaveFileHeader(WaveFormat{}, bytes) + std::string(bytes, '\0');
}

// The sounds object refers to the devices and these to the dispatcher, so the declaration order
// must stay.
struct SoundsRig {
    SoundsRig()
    {
        SetAppPathForTesting(dir.Path());
        CurrentLanguage = "eng";
    }
    TempDir dir;
    ManualDispatcher dispatcher;
    FakeAudioDevices devices{dispatcher};
    TVideoSounds sounds{devices};
    // Takes the newest device. One exists only after sounds were turned on; calling this earlier
    // would read the back of an empty vector.
    FakeWaveOutDevice& Device() { return *devices.waveOuts.back(); }
    // Plays queued blocks and delivers their completions until done() or nothing is queued.
    void PlayUntil(const std::function<bool()>& done)
    {
        // done() is asked before each block, so nothing more is played once it holds. The limit of
        // 100 rounds keeps a looping sound, which may queue blocks without end, from hanging the
        // test.
        for (int i = 0; i < 100 && !done() && Device().PlayOne(); ++i) dispatcher.RunPending();
    }
};

// Goes through off, on and off again, checking both the player and the number of devices opened
// for it.
TEST(VideoSounds, PlayerExistsExactlyWhileSoundsAreOn)
{
    SoundsRig rig;
    rig.dir.Write("Sound/eng/error.wav", SilentWav());
    rig.sounds.PlaySoundFile("error.wav", false);
    EXPECT_EQ(rig.sounds.Sound(), nullptr);
    EXPECT_TRUE(rig.devices.waveOuts.empty()) << "with sounds off no player exists";

    rig.sounds.SetSoundEnabled(true);
    ASSERT_NE(rig.sounds.Sound(), nullptr) << "turning sounds on makes the player at once";
    EXPECT_EQ(rig.devices.waveOuts.size(), 1u);
    rig.sounds.PlaySoundFile("error.wav", false);
    EXPECT_TRUE(rig.sounds.Playing());

    // With the player gone, Playing must still answer, and answer false.
    rig.sounds.SetSoundEnabled(false);
    EXPECT_EQ(rig.sounds.Sound(), nullptr);
    EXPECT_FALSE(rig.sounds.Playing());
}

// error.wav is in both folders and the language's own wins; waiting.wav is only in chs and is
// taken from there; other.wav is in neither and gives an empty name.
TEST(VideoSounds, FilesFallBackToTheChineseFolder)
{
    SoundsRig rig;
    rig.dir.Write("Sound/chs/waiting.wav", SilentWav());
    rig.dir.Write("Sound/chs/error.wav", SilentWav());
    rig.dir.Write("Sound/eng/error.wav", SilentWav());
    EXPECT_EQ(FindSoundFile("error.wav", "eng"), GetSoundPath() + "eng/error.wav");
    EXPECT_EQ(FindSoundFile("waiting.wav", "eng"), GetSoundPath() + "chs/waiting.wav");
    EXPECT_EQ(FindSoundFile("other.wav", "eng"), "");

    rig.sounds.SetSoundEnabled(true);
    rig.sounds.PlaySoundFile("other.wav", true);
    EXPECT_FALSE(rig.sounds.Playing()) << "a missing file plays nothing";
    rig.sounds.PlaySoundFile("waiting.wav", true);
    EXPECT_TRUE(rig.sounds.Sound()->Repeated());
    EXPECT_EQ(rig.sounds.Sound()->FileName(), GetSoundPath() + "chs/waiting.wav");
}

// A loop asked for during a once-sound is held back as PendingLoop and takes over when that sound
// ends.
TEST(VideoSounds, ErrorSoundIsHeardBeforeTheWaitingLoop)
{
    SoundsRig rig;
    rig.dir.Write("Sound/eng/error.wav", SilentWav());
    rig.dir.Write("Sound/eng/waiting.wav", SilentWav());
    rig.sounds.SetSoundEnabled(true);
    rig.sounds.PlaySoundFile("error.wav", false);
    rig.sounds.PlaySoundFile("waiting.wav", true);  // the next address opens at once
    EXPECT_FALSE(rig.sounds.Sound()->Repeated()) << "the error sound was cut off";
    EXPECT_TRUE(rig.sounds.Playing());

    // Playing the queued blocks brings the error sound to its end; the completions delivered along
    // the way start the loop.
    rig.PlayUntil([&] { return rig.sounds.Sound()->Repeated(); });
    EXPECT_TRUE(rig.sounds.Sound()->Repeated()) << "the loop starts once the error was heard";
    EXPECT_EQ(rig.sounds.PendingLoop(), "");

    // Stopped while the error plays: no loop comes afterwards.
    rig.sounds.PlaySoundFile("error.wav", false);
    rig.sounds.PlaySoundFile("waiting.wav", true);
    // Stopping has to drop the held-back loop as well. Completions still queued are delivered
    // next, and would start it if it were kept.
    rig.sounds.StopSound();
    rig.dispatcher.RunPending();
    EXPECT_FALSE(rig.sounds.Playing());
    EXPECT_FALSE(rig.sounds.Sound()->GetActive());
}

TEST(VideoSounds, NoSoundDeviceLeavesPlaybackAlone)
{
    SoundsRig rig;
    rig.dir.Write("Sound/eng/waiting.wav", SilentWav());
    rig.sounds.SetSoundEnabled(true);
    // The device already exists, so the failure comes when a sound is played, not when sounds are
    // turned on. The second request checks that a failed first one leaves nothing behind that
    // throws.
    rig.Device().openResult = MMSYSERR_NODRIVER;
    EXPECT_NO_THROW(rig.sounds.PlaySoundFile("waiting.wav", true));
    EXPECT_NO_THROW(rig.sounds.PlaySoundFile("waiting.wav", true));
    EXPECT_FALSE(rig.sounds.Playing());
}

}  // namespace
