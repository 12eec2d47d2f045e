#pragma once
// The mixer devices the mixer component reads and sets, in the shape it was written against:
// destination lines with their source lines ("connections"), the controls of each line, their
// values (one 32-bit entry a channel and item) and the texts of list controls. Line and control
// changes reach the main thread while the device is open with notifications.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sorvel {

inline constexpr uint32_t MIXERLINE_LINEF_ACTIVE = 1;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 7;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED = 0x1000;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_ANALOG = 0x100A;
inline constexpr uint32_t MIXERLINE_TARGETTYPE_WAVEOUT = 1;
inline constexpr uint32_t MIXERLINE_TARGETTYPE_WAVEIN = 2;

inline constexpr uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
inline constexpr uint32_t MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;
inline constexpr uint32_t MIXERCONTROL_CONTROLTYPE_MIXER = 0x71010001;
inline constexpr uint32_t MIXERCONTROL_CONTROLTYPE_MUX = 0x70010001;
inline constexpr uint32_t MIXERCONTROL_CT_CLASS_MASK = 0xF0000000;
inline constexpr uint32_t MIXERCONTROL_CT_CLASS_LIST = 0x70000000;
inline constexpr uint32_t MIXERCONTROL_CONTROLF_UNIFORM = 1;
inline constexpr uint32_t MIXERCONTROL_CONTROLF_MULTIPLE = 2;
inline constexpr uint32_t MIXERCONTROL_CONTROLF_DISABLED = 0x80000000;

// The name the program's sound layer gives its recording destination line; the recorder shows
// it in the program's language, as a system's own mixer names it in the system's.
inline constexpr const char* kWaveInLineName = "Wave In";

// The two change notifications.
inline constexpr int MM_MIXM_LINE_CHANGE = 976;
inline constexpr int MM_MIXM_CONTROL_CHANGE = 977;

struct MixerCaps {
    uint16_t wMid = 0;
    uint16_t wPid = 0;
    uint32_t vDriverVersion = 0;
    std::string szPname;  // up to 31 characters
    uint32_t fdwSupport = 0;
    uint32_t cDestinations = 0;
};

struct MixerLineTarget {
    uint32_t dwType = 0;
    uint32_t dwDeviceID = 0;
    uint16_t wMid = 0;
    uint16_t wPid = 0;
    uint32_t vDriverVersion = 0;
    std::string szPname;
};

struct MixerLine {
    uint32_t dwDestination = 0;
    uint32_t dwSource = 0;
    uint32_t dwLineID = 0;
    uint32_t fdwLine = 0;
    uintptr_t dwUser = 0;
    uint32_t dwComponentType = 0;
    uint32_t cChannels = 0;
    uint32_t cConnections = 0;
    uint32_t cControls = 0;
    std::string szShortName;  // up to 15 characters
    std::string szName;       // up to 63 characters
    MixerLineTarget Target;
};

struct MixerControl {
    uint32_t dwControlID = 0;
    uint32_t dwControlType = 0;
    uint32_t fdwControl = 0;
    uint32_t cMultipleItems = 0;
    std::string szShortName;
    std::string szName;
    int32_t lMinimum = 0;
    int32_t lMaximum = 0;
    uint32_t cSteps = 0;
};

struct MixerListText {
    uint32_t dwParam1 = 0;  // the line id of the source the item stands for
    uint32_t dwParam2 = 0;  // its component type
    std::string szName;
};

// msg: MM_MIXM_LINE_CHANGE or MM_MIXM_CONTROL_CHANGE; id: the line or control id.
using MixerNotify = std::function<void(int msg, uint32_t id)>;

// Results are the wave devices' (0 success; see WaveDevice.h).
class IMixerDevice {
public:
    virtual ~IMixerDevice() = default;
    virtual int GetNumDevs() = 0;
    // Opens device mixerId, closing any open one; notify (may be empty) gets the changes.
    virtual int Open(uint32_t mixerId, MixerNotify notify) = 0;
    virtual int Close() = 0;
    virtual int GetDevCaps(MixerCaps& caps) = 0;
    virtual int GetLineInfoDestination(uint32_t destination, MixerLine& line) = 0;
    virtual int GetLineInfoSource(uint32_t destination, uint32_t source, MixerLine& line) = 0;
    virtual int GetLineControls(uint32_t lineId, std::vector<MixerControl>& controls) = 0;
    // values gets channels × max(items, 1) entries; an item's channels follow one another.
    virtual int GetControlValues(uint32_t controlId, uint32_t channels, uint32_t items,
                                 std::vector<uint32_t>& values) = 0;
    virtual int GetControlListTexts(uint32_t controlId, uint32_t channels, uint32_t items,
                                    std::vector<MixerListText>& texts) = 0;
    virtual int SetControlValues(uint32_t controlId, uint32_t channels, uint32_t items,
                                 const std::vector<uint32_t>& values) = 0;
};

}  // namespace sorvel
