// The mixer component on the suite's sound server: the null sink is the speakers, its monitor
// the first recording source, and levels set through the component read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/QtDispatcher.h"
#include "platform/audio/PulseAudio.h"
#include "recording/AudioMixerU.h"
#include "support/audio/SoundServer.h"
#include "support/qt/QtWait.h"

namespace sorvel {
namespace {

struct Levels {
    int L, R, M;
    bool stereo, volDisabled, muteDisabled, isSelect;
};

// dest and con are places in Destinations and its Connections; con -1 means the destination
// itself. A failed read is reported but does not stop the test.
Levels Read(TAudioMixer& mixer, int dest, int con)
{
    Levels v{};
    EXPECT_TRUE(mixer.GetVolume(dest, con, v.L, v.R, v.M, v.stereo, v.volDisabled, v.muteDisabled,
                                v.isSelect));
    return v;
}

// Members are destroyed in reverse order: the mixer goes before the system that made it, and the
// system before the dispatcher it was built with. An ASSERT that fails in SetUp keeps the test
// body from running.
struct MixerPulse : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer;
        mixer = std::make_unique<TAudioMixer>(system.CreateMixer());
        ASSERT_EQ(mixer->MixerId(), 0);
        ASSERT_EQ(mixer->Destinations().GetCount(), 2);
    }

    QtDispatcher dispatcher;
    PulseAudioSystem system{dispatcher};
    std::unique_ptr<TAudioMixer> mixer;
};

TEST_F(MixerPulse, ShowsTheSpeakersAndTheMonitorAsTheFirstWaveOutSource)
{
    EXPECT_EQ(mixer->ProductName(), kPulseDeviceName);
    EXPECT_EQ(mixer->NumberOfLine(), 2);
    EXPECT_EQ(mixer->Manufacturer(), "0 = Unknown");

    const TMixerDestination& speakers = *mixer->Destinations().GetItem(0);
    EXPECT_EQ(speakers.Data.dwComponentType, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
    ASSERT_EQ(speakers.Controls.GetCount(), 2);
    EXPECT_EQ(speakers.Controls.GetItem(0)->dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
    EXPECT_EQ(speakers.Controls.GetItem(1)->dwControlType, MIXERCONTROL_CONTROLTYPE_MUTE);

    const TMixerDestination& waveIn = *mixer->Destinations().GetItem(1);
    EXPECT_EQ(waveIn.Data.dwComponentType, MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
    EXPECT_EQ(waveIn.Data.szName, kWaveInLineName);  // the name the recorder shows translated
    ASSERT_EQ(waveIn.Controls.GetCount(), 1);
    EXPECT_EQ(waveIn.Controls.GetItem(0)->dwControlType, MIXERCONTROL_CONTROLTYPE_MUX);
    ASSERT_GE(waveIn.Connections.GetCount(), 1);
    EXPECT_EQ(int(waveIn.Controls.GetItem(0)->cMultipleItems), waveIn.Connections.GetCount());
    const TMixerConnection& monitor = *waveIn.Connections.GetItem(0);
    EXPECT_EQ(monitor.Data.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
    EXPECT_NE(monitor.Data.szName.find("Monitor"), std::string::npos) << monitor.Data.szName;
    // A recording line has its level and no mute.
    ASSERT_EQ(monitor.Controls.GetCount(), 1);
    EXPECT_EQ(monitor.Controls.GetItem(0)->dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
}

TEST_F(MixerPulse, SelectsTheMonitorForRecordingAndLevelsReadBack)
{
    // Both levels are -1 here: only the selection is given. Choosing the monitor has to reach the
    // system too, which is why RecordSource is asked as well as the mixer.
    ASSERT_TRUE(mixer->SetVolume(1, 0, -1, -1, 1));
    Levels v = Read(*mixer, 1, 0);
    EXPECT_EQ(v.M, 1);
    EXPECT_TRUE(v.isSelect);
    EXPECT_EQ(system.RecordSource(), std::optional<std::string>(test::kNullMonitor));

    ASSERT_TRUE(mixer->SetVolume(1, 0, -1, -1, 0));
    EXPECT_EQ(Read(*mixer, 1, 0).M, 0);
    EXPECT_EQ(system.RecordSource(), std::optional<std::string>(""));

    // Read while the monitor is not selected; the last SetVolume puts these levels back for the
    // tests that share the server, and selects the monitor.
    const Levels before = Read(*mixer, 1, 0);
    // Two unequal levels, so a mix-up of the sides or a mono control would show.
    ASSERT_TRUE(mixer->SetVolume(1, 0, 30000, 20000, -1));
    v = Read(*mixer, 1, 0);
    EXPECT_EQ(v.L, 30000);
    EXPECT_EQ(v.R, 20000);
    EXPECT_TRUE(v.stereo);
    EXPECT_FALSE(v.volDisabled);
    ASSERT_TRUE(mixer->SetVolume(1, 0, before.L, before.R, 1));
    EXPECT_EQ(Read(*mixer, 1, 0).L, before.L);
}

TEST_F(MixerPulse, SpeakerChangesArriveAsControlChanges)
{
    std::vector<int> changed;
    mixer->OnControlChange = [&](TAudioMixer* sender, int handle, int id) {
        EXPECT_EQ(sender, mixer.get());
        EXPECT_EQ(handle, mixer->Handle());
        changed.push_back(id);
    };
    const Levels before = Read(*mixer, 0, -1);
    // Volume is the first control of the speakers and mute the second; this id is what
    // OnControlChange is expected to bring.
    const int volumeId = int(mixer->Destinations().GetItem(0)->Controls.GetItem(0)->dwControlID);

    // With -1 for the right side the left level goes to both, as the read-back of 40000 on each
    // shows.
    ASSERT_TRUE(mixer->SetVolume(0, -1, 40000, -1, 1));
    const Levels v = Read(*mixer, 0, -1);
    EXPECT_EQ(v.L, 40000);
    EXPECT_EQ(v.R, 40000);
    EXPECT_EQ(v.M, 1);
    EXPECT_FALSE(v.isSelect);
    // The change comes back from the server later, so the test waits for it. It looks for the
    // volume id among those received, because the same call also touches the mute.
    EXPECT_TRUE(test::WaitFor(
        [&] { return std::find(changed.begin(), changed.end(), volumeId) != changed.end(); }));

    ASSERT_TRUE(mixer->SetVolume(0, -1, before.L, before.R, before.M));
    EXPECT_EQ(Read(*mixer, 0, -1).M, before.M);
}

// An input added to the server for one test (a null source), removed again after it.
class ExtraInput {
public:
    // Loads the module through pactl, which prints the new module's number; the destructor needs
    // it to unload that module. The name doubles as the description, the text the test later finds
    // in szName.
    explicit ExtraInput(const std::string& name)
    {
        const std::string command =
            "pactl load-module module-null-source source_name=" + name + " description=" + name;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char line[64] = {};
            if (std::fgets(line, sizeof line, p)) module_ = std::atoi(line);
            // A failed command leaves -1, so Loaded is false and the destructor unloads nothing.
            if (::pclose(p) != 0) module_ = -1;
        }
    }
    ~ExtraInput()
    {
        if (module_ >= 0) std::system(("pactl unload-module " + std::to_string(module_)).c_str());
    }
    bool Loaded() const { return module_ >= 0; }

private:
    int module_ = -1;
};

TEST_F(MixerPulse, ANewInputIsToldAsALineChangeAndListedAfterTheMixerReopens)
{
    std::vector<int> lines;
    mixer->OnLineChange = [&](TAudioMixer*, int, int id) { lines.push_back(id); };
    const int before = mixer->Destinations().GetItem(1)->Connections.GetCount();

    ExtraInput input("sorvel-test-input");
    ASSERT_TRUE(input.Loaded());
    ASSERT_TRUE(test::WaitFor([&] { return !lines.empty(); }));
    // The change is reported under the id of the recording destination, not only under that of a
    // new source line.
    const int waveInLine = int(mixer->Destinations().GetItem(1)->Data.dwLineID);
    EXPECT_NE(std::find(lines.begin(), lines.end(), waveInLine), lines.end());

    // The lines are read when the mixer opens.
    EXPECT_EQ(mixer->Destinations().GetItem(1)->Connections.GetCount(), before);
    // Setting the same id again reopens the mixer and reads the lines anew; waveIn is fetched
    // after that so that it refers to the new list.
    mixer->SetMixerId(0);
    const TMixerDestination& waveIn = *mixer->Destinations().GetItem(1);
    ASSERT_EQ(waveIn.Connections.GetCount(), before + 1);
    EXPECT_EQ(waveIn.Connections.GetItem(0)->Data.dwComponentType,
              MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
    bool listed = false;
    // The monitor must stay first; the place of the new input is left open, so the list is
    // searched for it.
    for (int i = 0; i < waveIn.Connections.GetCount(); ++i) {
        const MixerLine& line = waveIn.Connections.GetItem(i)->Data;
        if (line.szName != "sorvel-test-input") continue;
        listed = true;
        EXPECT_EQ(line.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_ANALOG);
    }
    EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace sorvel
