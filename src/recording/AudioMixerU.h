#pragma once
// The mixer component: opens one mixer device, keeps a snapshot of its destination lines, their
// source lines ("connections") and every line's controls, reports line and control changes, and
// reads and sets the volume and the mute or recording-select state of a line.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/MixerDevice.h"

namespace sorvel {

class TAudioMixer;

// Sender, the mixer handle of the notification and the line or control id.
using TMixerChange = std::function<void(TAudioMixer* Sender, int MixerH, int ID)>;

// The controls of one line, read with one query when the line is read; empty when it failed.
class TMixerControls {
public:
    TMixerControls(IMixerDevice& device, const MixerLine& line);
    const MixerControl* GetItem(int i) const;
    int GetCount() const { return int(items_.size()); }

private:
    std::vector<MixerControl> items_;
};

struct TMixerConnection {
    MixerLine Data;
    TMixerControls Controls;
};

// The source lines of one destination that could be read (so a position can differ from the
// source number).
class TMixerConnections {
public:
    TMixerConnections(IMixerDevice& device, const MixerLine& destination);
    const TMixerConnection* GetItem(int i) const;
    int GetCount() const { return int(items_.size()); }

private:
    std::vector<std::unique_ptr<TMixerConnection>> items_;
};

struct TMixerDestination {
    MixerLine Data;
    TMixerControls Controls;
    TMixerConnections Connections;
};

class TMixerDestinations {
public:
    TMixerDestinations() = default;  // no mixer: empty
    TMixerDestinations(IMixerDevice& device, uint32_t count);
    const TMixerDestination* GetItem(int i) const;
    int GetCount() const { return int(items_.size()); }

private:
    std::vector<std::unique_ptr<TMixerDestination>> items_;
};

class TAudioMixer {
public:
    // Opens mixer 0 when there is any.
    explicit TAudioMixer(std::unique_ptr<IMixerDevice> device);
    ~TAudioMixer();
    TAudioMixer(const TAudioMixer&) = delete;
    TAudioMixer& operator=(const TAudioMixer&) = delete;

    int MixerId() const { return mixerId_; }
    // Reopens on device value (0 .. count - 1; other values are ignored).
    void SetMixerId(int value);
    int MixerCount() const { return mixerCount_; }
    uint32_t DriverVersion() const { return driverVersion_; }
    const std::string& Manufacturer() const { return manufacturer_; }
    uint16_t ProductId() const { return productId_; }
    int NumberOfLine() const { return numberOfLine_; }
    const std::string& ProductName() const { return productName_; }
    const TMixerDestinations& Destinations() const { return *destinations_; }
    // The handle the change events carry for the open device.
    int Handle() const { return handle_; }

    // Dest: position in Destinations; Con: position in its connections, -1 for the destination
    // line itself. Levels 0..65535, M 0 or 1; -1 in an output: no such control. False only when
    // the line or its controls are missing.
    bool GetVolume(int Dest, int Con, int& L, int& R, int& M, bool& Stereo, bool& VolDisabled,
                   bool& MuteDisabled, bool& IsSelect);
    // -1 in an input leaves that setting as it is.
    bool SetVolume(int Dest, int Con, int L, int R, int M);

    TMixerChange OnLineChange;
    TMixerChange OnControlChange;

private:
    struct LineRef {
        const MixerLine* line;
        const TMixerControls* controls;
        const TMixerDestination* destination;
    };
    bool FindLine(int Dest, int Con, LineRef& ref) const;
    void Close();
    void Notify(int msg, uint32_t id);
    // The position of the source's entry in a list control of its destination, -1 if none.
    int FindListEntry(const MixerControl& control, uint32_t channels, uint32_t lineId);

    std::unique_ptr<IMixerDevice> device_;
    std::unique_ptr<TMixerDestinations> destinations_;
    int mixerCount_ = 0;
    int mixerId_ = -1;
    int handle_ = 0;
    int lastHandle_ = 0;
    uint32_t driverVersion_ = 0;
    std::string manufacturer_;
    uint16_t productId_ = 0;
    int numberOfLine_ = 0;
    std::string productName_;
};

}  // namespace sorvel
