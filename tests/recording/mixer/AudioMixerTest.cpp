// The mixer component's rules over a mixer laid out by the test: which control answers for a
// line, how a recording line's select state is found in its destination's list, and how a
// device that will not open is met.
#include "recording/AudioMixerU.h"

#include <gtest/gtest.h>

#include "support/audio/FakeMixerDevice.h"

namespace sorvel {
namespace {

using test::FakeMixerDevice;

MixerControl Control(uint32_t id, uint32_t type, uint32_t flags = 0, uint32_t items = 0)
{
    MixerControl c;
    c.dwControlID = id;
    c.dwControlType = type;
    c.fdwControl = flags;
    c.cMultipleItems = items;
    return c;
}

MixerLine Line(uint32_t id, uint32_t type, uint32_t channels, uint32_t dest, uint32_t connections,
               uint32_t controls)
{
    MixerLine l;
    l.dwLineID = id;
    l.dwComponentType = type;
    l.cChannels = channels;
    l.dwDestination = dest;
    l.cConnections = connections;
    l.cControls = controls;
    return l;
}

// Speakers with a mono volume; a stereo recording destination whose select list takes one
// value a channel and item; three sources, the first with a mute of its own.
std::unique_ptr<FakeMixerDevice> Layout(uint32_t selectType)
{
    auto m = std::make_unique<FakeMixerDevice>();
    FakeMixerDevice::Line speakers{Line(100, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 1, 0, 0, 1),
                                   {Control(1, MIXERCONTROL_CONTROLTYPE_VOLUME)},
                                   {}};
    FakeMixerDevice::Line waveIn{Line(200, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 2, 1, 3, 1),
                                 {Control(2, selectType, MIXERCONTROL_CONTROLF_MULTIPLE, 3)},
                                 {}};
    waveIn.sources = {
        {Line(201, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 2, 1, 0, 2),
         {Control(10, MIXERCONTROL_CONTROLTYPE_VOLUME), Control(11, MIXERCONTROL_CONTROLTYPE_MUTE)},
         {}},
        {Line(202, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, 2, 1, 0, 1),
         {Control(12, MIXERCONTROL_CONTROLTYPE_VOLUME)},
         {}},
        {Line(203, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 2, 1, 0, 1),
         {Control(13, MIXERCONTROL_CONTROLTYPE_VOLUME, MIXERCONTROL_CONTROLF_DISABLED)},
         {}},
    };
    m->destinations = {speakers, waveIn};
    m->values = {{1, {5000}},      {10, {100, 200}}, {11, {1, 1}},
                 {12, {300, 400}}, {13, {500, 600}}, {2, {0, 0, 0, 0, 1, 1}}};
    m->listTexts[2] = {{201, 0, "Mic"}, {202, 0, "Line"}, {203, 0, "What plays"}};
    return m;
}

struct Read {
    int L = 0, R = 0, M = 0;
    bool stereo = false, volDisabled = false, muteDisabled = false, isSelect = false;
    bool ok = false;
};

Read Get(TAudioMixer& mixer, int dest, int con)
{
    Read r;
    r.ok = mixer.GetVolume(dest, con, r.L, r.R, r.M, r.stereo, r.volDisabled, r.muteDisabled,
                           r.isSelect);
    return r;
}

TEST(AudioMixer, ReadsLevelsMutesAndSelectStates)
{
    TAudioMixer mixer(Layout(MIXERCONTROL_CONTROLTYPE_MUX));
    ASSERT_EQ(mixer.MixerId(), 0);
    EXPECT_EQ(mixer.Manufacturer(), "Microsoft");
    EXPECT_EQ(mixer.ProductName(), "Fake Mixer");
    EXPECT_EQ(mixer.NumberOfLine(), 2);

    struct Case {
        int dest, con;
        int L, R, M;
        bool stereo, volDisabled, isSelect;
    };
    const Case cases[] = {
        {0, -1, 5000, 5000, -1, false, false, false},  // mono volume, no mute anywhere
        {1, 0, 100, 200, 1, true, false, false},       // a mute of its own
        {1, 1, 300, 400, 0, true, false, true},        // its place in the list, not selected
        {1, 2, 500, 600, 1, true, true, true},         // the selected one
    };
    for (const Case& c : cases) {
        const Read r = Get(mixer, c.dest, c.con);
        ASSERT_TRUE(r.ok) << c.dest << "/" << c.con;
        EXPECT_EQ(r.L, c.L) << c.con;
        EXPECT_EQ(r.R, c.R) << c.con;
        EXPECT_EQ(r.M, c.M) << c.con;
        EXPECT_EQ(r.stereo, c.stereo) << c.con;
        EXPECT_EQ(r.volDisabled, c.volDisabled) << c.con;
        EXPECT_EQ(r.isSelect, c.isSelect) << c.con;
    }
    EXPECT_FALSE(Get(mixer, 2, -1).ok);
    EXPECT_FALSE(Get(mixer, 1, 3).ok);
    EXPECT_TRUE(Get(mixer, 1, -1).ok);  // the destination line itself is there
}

TEST(AudioMixer, SelectingASourceOfASingleChoiceListLeavesOnlyIt)
{
    auto owned = Layout(MIXERCONTROL_CONTROLTYPE_MUX);
    FakeMixerDevice& device = *owned;
    TAudioMixer mixer(std::move(owned));

    ASSERT_TRUE(mixer.SetVolume(1, 1, 1000, -1, 1));
    EXPECT_EQ(device.values[12], (std::vector<uint32_t>{1000, 1000}));
    EXPECT_EQ(Get(mixer, 1, 1).M, 1);
    EXPECT_EQ(Get(mixer, 1, 2).M, 0);

    ASSERT_TRUE(mixer.SetVolume(1, 1, -1, -1, 0));
    EXPECT_EQ(Get(mixer, 1, 1).M, 0);
    EXPECT_EQ(Get(mixer, 1, 2).M, 0);

    // With nothing to change, nothing is written, and the line is still there.
    const int writes = device.writes;
    EXPECT_TRUE(mixer.SetVolume(1, 2, -1, -1, -1));
    EXPECT_EQ(device.writes, writes);
}

TEST(AudioMixer, AMultipleChoiceListKeepsTheOtherChoices)
{
    TAudioMixer mixer(Layout(MIXERCONTROL_CONTROLTYPE_MIXER));
    ASSERT_TRUE(mixer.SetVolume(1, 1, -1, -1, 1));
    EXPECT_EQ(Get(mixer, 1, 1).M, 1);
    EXPECT_EQ(Get(mixer, 1, 2).M, 1);
}

TEST(AudioMixer, WithoutADeviceOrWhenOpeningFailsTheMixerIsClosedAndEmpty)
{
    auto none = Layout(MIXERCONTROL_CONTROLTYPE_MUX);
    none->devices = 0;
    TAudioMixer closed(std::move(none));
    EXPECT_EQ(closed.MixerId(), -1);
    EXPECT_EQ(closed.Destinations().GetCount(), 0);
    EXPECT_FALSE(Get(closed, 0, -1).ok);
    EXPECT_FALSE(closed.SetVolume(0, -1, 1, 1, 1));

    auto busy = Layout(MIXERCONTROL_CONTROLTYPE_MUX);
    busy->failingOpens = 3;
    FakeMixerDevice& device = *busy;
    TAudioMixer refused(std::move(busy));
    EXPECT_EQ(refused.MixerId(), -1);
    EXPECT_EQ(refused.Destinations().GetCount(), 0);
    // Twice with change notifications, then once without.
    EXPECT_EQ(device.opensWithNotify, (std::vector<bool>{true, true, false}));

    auto late = Layout(MIXERCONTROL_CONTROLTYPE_MUX);
    late->failingOpens = 2;
    TAudioMixer quiet(std::move(late));
    EXPECT_EQ(quiet.MixerId(), 0);
    EXPECT_EQ(quiet.Destinations().GetCount(), 2);
}

}  // namespace
}  // namespace sorvel
