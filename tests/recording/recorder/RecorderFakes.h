/*
 * Builds the sound hardware a recorder test sees out of plain data. A test fills the public lists
 * of Devices, and the Create calls then copy those lists into new devices, so a change to a list
 * reaches only devices created after it. MixerSet picks one entry in Open and passes the line and
 * control calls on to that entry's fake. Layout fills such a fake with lines, volume controls and
 * values whose ids follow from the position of a source. Host writes the recorder's requests as
 * short strings in call order, so a test can compare the whole sequence at once.
 */
#pragma once
// Sound devices laid out for the recorder tests: wave-in devices with names, several mixers each
// with a name and its lines, and a host that logs what the recorder asks of it.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDevices.h"
#include "recording/RecorderModel.h"
#include "support/audio/FakeAudioDevices.h"

namespace sorvel::test {

// Wave-in devices with names of their own.
class NamedWaveIn : public FakeWaveInDevice {
public:
    NamedWaveIn(IDispatcher& d, std::vector<std::string> names)
        : FakeWaveInDevice(d), names_(std::move(names))
    {
    }
    // Valid ids run from 0 to this count less one.
    int GetNumDevs() override { return int(names_.size()); }
    int GetDevName(uint32_t id, std::string& name) override
    {
        // A bad id leaves name as the caller passed it.
        if (id >= names_.size()) return MMSYSERR_BADDEVICEID;
        name = names_[id];
        return MMSYSERR_NOERROR;
    }

private:
    std::vector<std::string> names_;
};

// Several mixers, each a name and a layout; the open one answers.
class MixerSet : public IMixerDevice {
public:
    struct Entry {
        std::string name;
        FakeMixerDevice device;
    };
    // The position in this list is the id that Open takes.
    std::vector<Entry> mixers;

    int GetNumDevs() override { return int(mixers.size()); }
    int Open(uint32_t id, MixerNotify notify) override
    {
        if (id >= mixers.size()) return MMSYSERR_BADDEVICEID;
        // Set before the entry's own Open answers, so a refused open still makes this entry the
        // current one.
        open_ = int(id);
        return Cur().Open(id, std::move(notify));
    }
    int Close() override { return open_ >= 0 ? Cur().Close() : MMSYSERR_INVALHANDLE; }
    int GetDevCaps(MixerCaps& caps) override
    {
        const int r = Cur().GetDevCaps(caps);
        // Replaces the fake's built-in product name, which would be the same for all entries;
        // pairing by name needs them to differ. Open must have accepted an id first.
        caps.szPname = mixers[size_t(open_)].name;
        return r;
    }
    int GetLineInfoDestination(uint32_t d, MixerLine& l) override
    {
        return Cur().GetLineInfoDestination(d, l);
    }
    int GetLineInfoSource(uint32_t d, uint32_t s, MixerLine& l) override
    {
        return Cur().GetLineInfoSource(d, s, l);
    }
    int GetLineControls(uint32_t id, std::vector<MixerControl>& c) override
    {
        return Cur().GetLineControls(id, c);
    }
    int GetControlValues(uint32_t id, uint32_t ch, uint32_t items,
                         std::vector<uint32_t>& v) override
    {
        return Cur().GetControlValues(id, ch, items, v);
    }
    int GetControlListTexts(uint32_t id, uint32_t ch, uint32_t items,
                            std::vector<MixerListText>& t) override
    {
        return Cur().GetControlListTexts(id, ch, items, t);
    }
    int SetControlValues(uint32_t id, uint32_t ch, uint32_t items,
                         const std::vector<uint32_t>& v) override
    {
        return Cur().SetControlValues(id, ch, items, v);
    }

private:
    // Until an Open is accepted, entry 0 answers, so the list must not be empty.
    FakeMixerDevice& Cur() { return mixers[size_t(open_ < 0 ? 0 : open_)].device; }
    int open_ = -1;
};

struct Source {
    std::string name;
    uint32_t type;
};

// A stereo line with one control. dwSource stays 0 here, and Layout overwrites it for source
// lines.
inline MixerLine Line(uint32_t id, uint32_t type, uint32_t dest, uint32_t connections,
                      const std::string& name)
{
    MixerLine l;
    l.dwLineID = id;
    l.dwComponentType = type;
    l.cChannels = 2;
    l.dwDestination = dest;
    l.dwSource = 0;
    l.cConnections = connections;
    l.cControls = 1;
    l.szName = name;
    return l;
}

inline MixerControl Volume(uint32_t id)
{
    MixerControl c;
    c.dwControlID = id;
    c.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    c.szName = "Volume";
    c.lMaximum = 65535;
    return c;
}

// Speakers, then (when sources are given) a recording destination "Wave In" with those sources,
// each with a volume of 1000 × (its position + 1).
inline FakeMixerDevice Layout(const std::vector<Source>& sources, bool withWaveIn = true)
{
    FakeMixerDevice m;
    m.destinations.push_back(
        {Line(100, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0, 0, "Speakers"), {Volume(1)}, {}});
    m.values[1] = {40000, 40000};
    // Leaves a mixer that has speakers but nothing to record from.
    if (!withWaveIn) return m;
    FakeMixerDevice::Line waveIn{
        Line(200, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 1, uint32_t(sources.size()), kWaveInLineName),
        {Volume(2)},
        {}};
    m.values[2] = {20000, 20000};
    for (size_t i = 0; i < sources.size(); ++i) {
        const uint32_t id = 201 + uint32_t(i);
        MixerLine l = Line(id, sources[i].type, 1, 0, sources[i].name);
        l.dwSource = uint32_t(i);
        waveIn.sources.push_back({l, {Volume(10 + uint32_t(i))}, {}});
        m.values[10 + uint32_t(i)] = {uint32_t(1000 * (i + 1)), uint32_t(1000 * (i + 1))};
    }
    m.destinations.push_back(waveIn);
    return m;
}

class Devices : public IAudioDevices {
public:
    explicit Devices(IDispatcher& d) : dispatcher_(d) {}
    std::unique_ptr<IWaveInDevice> CreateWaveIn() override
    {
        auto in = std::make_unique<NamedWaveIn>(dispatcher_, waveInNames);
        // The caller owns the device. This pointer lets a test feed bytes to the newest one and is
        // good only while that owner keeps it.
        waveIn = in.get();
        // Copied at creation, so a test sets openResult before the model asks for its device.
        waveIn->openResult = openResult;
        return in;
    }
    std::unique_ptr<IWaveOutDevice> CreateWaveOut() override
    {
        return std::make_unique<FakeWaveOutDevice>(dispatcher_);
    }
    std::unique_ptr<IMixerDevice> CreateMixer() override
    {
        auto m = std::make_unique<MixerSet>();
        // A copy: levels changed through one mixer set do not show up in the next one.
        m->mixers = mixers;
        return m;
    }

    std::vector<std::string> waveInNames{"PulseAudio"};
    std::vector<MixerSet::Entry> mixers;
    NamedWaveIn* waveIn = nullptr;
    int openResult = MMSYSERR_NOERROR;

private:
    // Held by reference, so the dispatcher must outlive this object.
    IDispatcher& dispatcher_;
};

struct Host : IRecorderHost {
    // The ".FM" ending is there to be taken for a file extension, which makes recordings start
    // with "Radio 1".
    std::string playing = "Radio 1.FM";
    std::vector<std::string> log;
    std::string GetPlayingName() override { return playing; }
    void PlayUrl(const std::string& f) override { log.push_back("play " + f); }
    // The numbers are just the log's words for on (6) and off (7).
    void ShowRecordState(bool on) override { log.push_back(on ? "state 6" : "state 7"); }
    void NotifyUserRecordStop() override { log.push_back("user stop"); }
};

// The first source has the type that wins as default, so tests using this list start on connection
// 0.
inline const std::vector<Source> kPulseLike = {{"Monitor of Null Output", 0x1008},
                                               {"Line In", 0x100A}};

}  // namespace sorvel::test
