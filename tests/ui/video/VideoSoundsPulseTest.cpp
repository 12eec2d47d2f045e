// The waiting sound on the suite's pulseaudio daemon (null sink): it loops while a stream
// connects and buffers, past the end of its file, and stops when the stream plays.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <filesystem>

#include "controller/ControllerFakes.h"
#include "foundation/GlobalUnit.h"
#include "platform/audio/PulseAudio.h"
#include "recording/WaveUnit.h"
#include "support/TempDir.h"
#include "support/audio/SoundServer.h"
#include "ui/main/PlayerDisplay.h"
#include "ui/video/VideoSounds.h"

using namespace sorvel;
using namespace sorvel::test;

namespace {

// Discards all that is shown, since this test only listens to the sound. The window counts as
// shown, so the display does not take the path for a hidden one.
struct NoReadouts : IMainReadouts {
    void ShowState(int, const std::string&) override {}
    void DrawStateIcon(int) override {}
    void ShowStationTitle(const std::string&, const std::string&) override {}
    void ShowElapsed(const std::string&) override {}
    void ShowSpeed(const std::string&) override {}
    void SetProgressPosition(double) override {}
    void ShowPlayerVolume(int, bool) override {}
    bool IsMainShown() const override { return true; }
};

TEST(VideoSoundsPulse, WaitingLoopsWhileBufferingAndStopsAtPlaying)
{
    ASSERT_TRUE(SoundServerRunning()) << kNoSoundServer;
    TempDir dir;
    // The application path is moved to the temporary folder before any sound is looked up. The
    // language folder has to exist before the copy, as copy_file does not create it.
    SetAppPathForTesting(dir.Path());
    CurrentLanguage = "eng";
    std::filesystem::create_directories(dir.File("Sound/eng"));
    std::filesystem::copy_file(SORVEL_SHIPPED_DATA "Sound/eng/waiting.wav",
                               dir.File("Sound/eng/waiting.wav"));

    ControllerRig rig;
    // Order matters: the audio system uses the rig's dispatcher, the sounds use the audio system,
    // and the display uses the sounds.
    PulseAudioSystem audio(rig.dispatcher);
    TVideoSounds sounds(audio);
    sounds.SetSoundEnabled(true);
    NoReadouts readouts;
    std::unique_ptr<ITrayService> tray = std::make_unique<NullTrayService>();
    TPlayerDisplay display(readouts, tray, sounds);
    rig.display = &display;
    rig.soundsIn = &sounds;
    rig.Make();
    rig.store.Add(100001, "0", "http://h/live");
    // The scripted engine does not get to playing by itself; the test moves it on with
    // ChangeState, which keeps the waiting phase as long as needed.
    rig.engines.Script("http://h/live", {Outcome::Silent});
    rig.ctrl->PlayStation(100001);
    rig.Run();
    rig.Engine()->ChangeState(psBuffering);
    rig.Run();
    ASSERT_NE(sounds.Sound(), nullptr);
    EXPECT_TRUE(sounds.Sound()->Repeated());
    EXPECT_EQ(sounds.Sound()->FileName(), GetSoundPath() + "eng/waiting.wav");

    // The file lasts one second; a loop is still being heard well after.
    QElapsedTimer clock;
    clock.start();
    // A single pass of the one-second file would end about 800 ms before this loop does, so only a
    // repeating sound gets through. Run is called each round to deliver the audio callbacks queued
    // on the dispatcher, and the short sleep keeps the loop from spinning.
    while (clock.elapsed() < 1800) {
        rig.Run();
        ASSERT_TRUE(sounds.Playing()) << "stopped after " << clock.elapsed() << " ms";
        QThread::msleep(20);
    }
    EXPECT_TRUE(sounds.Sound()->GetActive());

    rig.Engine()->ChangeState(psPlaying);
    rig.Run();
    EXPECT_FALSE(sounds.Sound()->GetActive()) << "the stream plays: the waiting stops";
    EXPECT_FALSE(sounds.Playing());
    // The controller goes first, while the display and sounds it was given still exist. They are
    // declared after the rig and would otherwise be destroyed before it.
    rig.ctrl.reset();
}

}  // namespace
