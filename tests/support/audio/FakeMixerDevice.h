/*
 * Answers mixer queries from tables that a test fills in directly. Destinations and their sources
 * are looked up by position, controls by the line's dwLineID, and values and list texts by control
 * id, so the ids in the separate tables must agree. SetControlValues writes to the same table that
 * GetControlValues reads, which lets a test see a change from either side. An unknown position or
 * id gives MMSYSERR_INVALPARAM, except when writing.
 */
#pragma once
// A mixer device whose lines, controls and values a test lays out: each line has its controls,
// each control its value table (channels × items entries) and, for lists, its item texts.
#include <algorithm>
#include <map>
#include <vector>

#include "platform/audio/MixerDevice.h"
#include "platform/audio/WaveDevice.h"

namespace sorvel::test {

class FakeMixerDevice : public IMixerDevice {
public:
    struct Line {
        MixerLine data;
        std::vector<MixerControl> controls;
        std::vector<Line> sources;  // for a destination
    };

    std::vector<Line> destinations;
    std::map<uint32_t, std::vector<uint32_t>> values;          // by control id
    std::map<uint32_t, std::vector<MixerListText>> listTexts;  // by control id, one an item
    int devices = 1;
    int failingOpens = 0;  // how many opens fail before one succeeds
    // One entry for each open attempt, failed ones included: whether a notify callback was passed.
    std::vector<bool> opensWithNotify;
    int writes = 0;

    int GetNumDevs() override { return devices; }
    int Open(uint32_t, MixerNotify notify) override
    {
        opensWithNotify.push_back(bool(notify));
        if (failingOpens > 0) {
            --failingOpens;
            return MMSYSERR_ALLOCATED;
        }
        open_ = true;
        return MMSYSERR_NOERROR;
    }
    int Close() override
    {
        open_ = false;
        return MMSYSERR_NOERROR;
    }
    int GetDevCaps(MixerCaps& caps) override
    {
        caps = MixerCaps{};
        caps.wMid = 1;
        caps.wPid = 104;
        caps.vDriverVersion = 0x500;
        caps.szPname = "Fake Mixer";
        caps.cDestinations = uint32_t(destinations.size());
        return MMSYSERR_NOERROR;
    }
    int GetLineInfoDestination(uint32_t d, MixerLine& line) override
    {
        if (d >= destinations.size()) return MMSYSERR_INVALPARAM;
        line = destinations[d].data;
        return MMSYSERR_NOERROR;
    }
    int GetLineInfoSource(uint32_t d, uint32_t s, MixerLine& line) override
    {
        if (d >= destinations.size() || s >= destinations[d].sources.size())
            return MMSYSERR_INVALPARAM;
        line = destinations[d].sources[s].data;
        return MMSYSERR_NOERROR;
    }
    int GetLineControls(uint32_t lineId, std::vector<MixerControl>& controls) override
    {
        const Line* line = Find(lineId);
        if (!line) return MMSYSERR_INVALPARAM;
        controls = line->controls;
        return MMSYSERR_NOERROR;
    }
    int GetControlValues(uint32_t id, uint32_t channels, uint32_t items,
                         std::vector<uint32_t>& out) override
    {
        auto it = values.find(id);
        if (it == values.end()) return MMSYSERR_INVALPARAM;
        // The answer is fitted to the size asked for, with zero items counting as one: a stored
        // {5} read for 2 channels and 0 items gives {5, 0}, and surplus entries are cut off. The
        // stored table keeps its own size.
        out = it->second;
        out.resize(size_t(channels) * std::max<uint32_t>(items, 1), 0);
        return MMSYSERR_NOERROR;
    }
    int GetControlListTexts(uint32_t id, uint32_t channels, uint32_t items,
                            std::vector<MixerListText>& out) override
    {
        auto it = listTexts.find(id);
        if (it == listTexts.end()) return MMSYSERR_INVALPARAM;
        out.clear();
        // Texts are grouped by item and repeated for each channel: A and B for 2 channels come out
        // as A, A, B, B. Asking for more items than are stored gives a shorter list, not an error.
        for (uint32_t k = 0; k < items && k < it->second.size(); ++k)
            for (uint32_t c = 0; c < channels; ++c) out.push_back(it->second[k]);
        return MMSYSERR_NOERROR;
    }
    int SetControlValues(uint32_t id, uint32_t channels, uint32_t items,
                         const std::vector<uint32_t>& in) override
    {
        ++writes;
        // An id without a table gets one here, so later reads of it succeed.
        values[id] = in;
        values[id].resize(size_t(channels) * std::max<uint32_t>(items, 1), 0);
        return MMSYSERR_NOERROR;
    }

private:
    // Searches destinations and their direct sources, no deeper; if ids repeat, the first match
    // wins, a destination coming before its own sources.
    const Line* Find(uint32_t lineId) const
    {
        for (const Line& d : destinations) {
            if (d.data.dwLineID == lineId) return &d;
            for (const Line& s : d.sources)
                if (s.data.dwLineID == lineId) return &s;
        }
        return nullptr;
    }

    bool open_ = false;
};

}  // namespace sorvel::test
