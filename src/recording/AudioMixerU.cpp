/*
 * Reads and sets levels, mutes and recording selects through an IMixerDevice, working from a
 * snapshot of lines and controls taken when a mixer is opened. SetMixerId closes the old device,
 * opens the new one and builds the snapshot, in which destinations hold their source lines and
 * both hold their controls. GetVolume and SetVolume share FindLine to turn positions into snapshot
 * entries, then ask the device for current values, so the layout is cached but levels are not. For
 * a source line without a mute, both fall back to the select list of its destination through
 * FindListEntry. Close empties the snapshot, which ends the life of pointers taken from it.
 */
#include "recording/AudioMixerU.h"

#include <algorithm>

#include "platform/audio/WaveDevice.h"

namespace sorvel {
namespace {

bool Has(uint32_t flags, uint32_t flag)
{
    return (flags & flag) != 0;
}

// The channel count of a control's values: one for a control that sets all channels alike.
uint32_t DetailChannels(const MixerControl& control, uint32_t lineChannels)
{
    // At least 1 even for a line that reports no channels: FindListEntry steps by this number and
    // would never advance on 0, and SetVolume writes values[0] of an array this long.
    return Has(control.fdwControl, MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : std::max(lineChannels, 1u);
}

// Items per channel of a list control, 0 for a plain one. A list of 3 items on 2 channels
// therefore has 6 values.
uint32_t DetailItems(const MixerControl& control)
{
    return Has(control.fdwControl, MIXERCONTROL_CONTROLF_MULTIPLE) ? control.cMultipleItems : 0;
}

}  // namespace

TMixerControls::TMixerControls(IMixerDevice& device, const MixerLine& line)
{
    // A failed query may have left something in items_, so it is cleared and the line then looks
    // like one without controls.
    if (line.cControls == 0 || device.GetLineControls(line.dwLineID, items_) != MMSYSERR_NOERROR)
        items_.clear();
}

const MixerControl* TMixerControls::GetItem(int i) const
{
    // The pointer leads into items_, which does not change after construction, so it holds as long
    // as this object does.
    return i >= 0 && i < GetCount() ? &items_[size_t(i)] : nullptr;
}

TMixerConnections::TMixerConnections(IMixerDevice& device, const MixerLine& destination)
{
    for (uint32_t s = 0; s < destination.cConnections; ++s) {
        MixerLine line;
        // A source that cannot be read is left out and later ones move up: if source 1 of 0..2
        // fails, source 2 is found at position 1. Callers must therefore identify a line by its
        // dwLineID, not its position.
        if (device.GetLineInfoSource(destination.dwDestination, s, line) != MMSYSERR_NOERROR)
            continue;
        items_.push_back(std::make_unique<TMixerConnection>(
            TMixerConnection{line, TMixerControls(device, line)}));
    }
}

const TMixerConnection* TMixerConnections::GetItem(int i) const
{
    return i >= 0 && i < GetCount() ? items_[size_t(i)].get() : nullptr;
}

TMixerDestinations::TMixerDestinations(IMixerDevice& device, uint32_t count)
{
    for (uint32_t d = 0; d < count; ++d) {
        MixerLine line;
        // Unreadable destinations are skipped as well, so GetCount can be less than the count
        // passed in, which NumberOfLine reports.
        if (device.GetLineInfoDestination(d, line) != MMSYSERR_NOERROR) continue;
        items_.push_back(std::make_unique<TMixerDestination>(TMixerDestination{
            line, TMixerControls(device, line), TMixerConnections(device, line)}));
    }
}

const TMixerDestination* TMixerDestinations::GetItem(int i) const
{
    return i >= 0 && i < GetCount() ? items_[size_t(i)].get() : nullptr;
}

// The snapshot starts as an empty object instead of null, because Destinations and FindLine
// dereference it without a check, even when there is no mixer.
TAudioMixer::TAudioMixer(std::unique_ptr<IMixerDevice> device)
    : device_(std::move(device)), destinations_(std::make_unique<TMixerDestinations>())
{
    mixerCount_ = device_->GetNumDevs();
    if (mixerCount_ > 0) SetMixerId(0);
}

TAudioMixer::~TAudioMixer()
{
    Close();
}

// Leaves the object in the same state as one with no mixer open: id -1, handle 0, empty snapshot.
// Calling it again is harmless, since the device is closed only while mixerId_ is set.
void TAudioMixer::Close()
{
    if (mixerId_ != -1) device_->Close();
    mixerId_ = -1;
    handle_ = 0;
    destinations_ = std::make_unique<TMixerDestinations>();
}

void TAudioMixer::SetMixerId(int value)
{
    // Checked before Close, so a value out of range leaves the present mixer open.
    if (value < 0 || value >= mixerCount_) return;
    Close();
    // The callback holds this object's address; that is why the class cannot be copied and why the
    // destructor closes the device.
    const auto notify = [this](int msg, uint32_t id) { Notify(msg, id); };
    // Opened with notifications if at all possible; twice, then without them.
    if (device_->Open(uint32_t(value), notify) != MMSYSERR_NOERROR &&
        device_->Open(uint32_t(value), notify) != MMSYSERR_NOERROR &&
        device_->Open(uint32_t(value), nullptr) != MMSYSERR_NOERROR)
        return;
    mixerId_ = value;
    // A number of our own that grows with each successful open and is not reset by Close. Opening
    // mixer 0, then 1, then 0 again gives 1, 2, 3, so a handler can tell which opening a change
    // belongs to.
    handle_ = ++lastHandle_;
    MixerCaps caps;
    // Without its capabilities the mixer stays open but the snapshot stays empty, so GetVolume and
    // SetVolume return false.
    if (device_->GetDevCaps(caps) != MMSYSERR_NOERROR) return;
    manufacturer_ = caps.wMid == 1 ? "Microsoft" : std::to_string(caps.wMid) + " = Unknown";
    driverVersion_ = caps.vDriverVersion;
    productId_ = caps.wPid;
    productName_ = caps.szPname;
    numberOfLine_ = int(caps.cDestinations);
    destinations_ = std::make_unique<TMixerDestinations>(*device_, caps.cDestinations);
}

// Any message other than a line change goes to OnControlChange. The snapshot is not read again
// here; the handler gets only the handle and the id.
void TAudioMixer::Notify(int msg, uint32_t id)
{
    const TMixerChange& handler = msg == MM_MIXM_LINE_CHANGE ? OnLineChange : OnControlChange;
    if (handler) {
        const TMixerChange call = handler;  // the handler may replace itself
        call(this, handle_, int(id));
    }
}

// Fills ref with pointers into the snapshot, valid until the next Close. The destination is set
// for a source line too, since its select list may be needed. A line without controls counts as
// not found, and so does any negative Con but -1.
bool TAudioMixer::FindLine(int Dest, int Con, LineRef& ref) const
{
    const TMixerDestination* d = destinations_->GetItem(Dest);
    if (!d) return false;
    ref.destination = d;
    if (Con != -1) {
        const TMixerConnection* c = d->Connections.GetItem(Con);
        if (!c) return false;
        ref.line = &c->Data;
        ref.controls = &c->Controls;
    } else {
        ref.line = &d->Data;
        ref.controls = &d->Controls;
    }
    return ref.controls->GetCount() > 0;
}

// The result also indexes the values read for the same control with the same channels and items,
// as both arrays have one layout.
int TAudioMixer::FindListEntry(const MixerControl& control, uint32_t channels, uint32_t lineId)
{
    const uint32_t items = DetailItems(control);
    std::vector<MixerListText> texts;
    if (device_->GetControlListTexts(control.dwControlID, channels, items, texts) !=
        MMSYSERR_NOERROR)
        return -1;
    // An item's entries follow one another, one a channel; the last channel's entry is compared.
    const size_t total = std::min(texts.size(), size_t(channels) * items);
    // With 2 channels and 3 items the entries looked at are 1, 3 and 5; a source that is the
    // second item gives 3. With no items total is 0 and the answer is -1.
    for (size_t k = channels - 1; k < total; k += channels)
        if (texts[k].dwParam1 == lineId) return int(k);
    return -1;
}

bool TAudioMixer::GetVolume(int Dest, int Con, int& L, int& R, int& M, bool& Stereo,
                            bool& VolDisabled, bool& MuteDisabled, bool& IsSelect)
{
    // Set before anything can fail, so the outputs are defined even when the result is false.
    L = R = M = -1;
    Stereo = false;
    VolDisabled = MuteDisabled = true;
    IsSelect = false;
    LineRef ref;
    if (!FindLine(Dest, Con, ref)) return false;
    for (int i = 0; i < ref.controls->GetCount() && (L == -1 || M == -1); ++i) {
        const MixerControl& c = *ref.controls->GetItem(i);
        // The values of such a control are a table of items, not one level or mute a channel.
        if (Has(c.fdwControl, MIXERCONTROL_CONTROLF_MULTIPLE)) continue;
        const bool volume = c.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME && L == -1;
        const bool mute = c.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE && M == -1;
        if (!volume && !mute) continue;
        const uint32_t channels = DetailChannels(c, ref.line->cChannels);
        std::vector<uint32_t> values;
        // A failed read leaves L or M at -1, so a later control of the same type still gets its
        // chance.
        if (device_->GetControlValues(c.dwControlID, channels, 0, values) != MMSYSERR_NOERROR ||
            values.empty())
            continue;
        if (volume) {
            VolDisabled = Has(c.fdwControl, MIXERCONTROL_CONTROLF_DISABLED);
            L = int(values[0]);
            R = L;
            // A uniform volume on a stereo line has one value: R repeats L and Stereo stays false.
            if (channels >= 2 && values.size() >= 2) {
                R = int(values[1]);
                Stereo = true;
            }
        } else {
            MuteDisabled = Has(c.fdwControl, MIXERCONTROL_CONTROLF_DISABLED);
            M = values[0] != 0 ? 1 : 0;
        }
    }
    if (M != -1 || Con == -1) return true;
    // A source line without a mute of its own: its state is its place in the destination's
    // recording select.
    const TMixerControls& list = ref.destination->Controls;
    for (int i = 0; i < list.GetCount() && M == -1; ++i) {
        const MixerControl& c = *list.GetItem(i);
        if ((c.dwControlType & MIXERCONTROL_CT_CLASS_MASK) != MIXERCONTROL_CT_CLASS_LIST) continue;
        // The list belongs to the destination, so the destination's channel count applies, not the
        // source's.
        const uint32_t channels = DetailChannels(c, ref.destination->Data.cChannels);
        std::vector<uint32_t> values;
        if (device_->GetControlValues(c.dwControlID, channels, DetailItems(c), values) !=
            MMSYSERR_NOERROR)
            continue;
        const int k = FindListEntry(c, channels, ref.line->dwLineID);
        if (k < 0 || size_t(k) >= values.size()) continue;
        M = int(values[size_t(k)]);
        MuteDisabled = Has(c.fdwControl, MIXERCONTROL_CONTROLF_DISABLED);
        // Tells the caller that M has another sense here: 1 means the source is selected, while a
        // mute of 1 means it is silent.
        IsSelect = true;
    }
    return true;
}

bool TAudioMixer::SetVolume(int Dest, int Con, int L, int R, int M)
{
    LineRef ref;
    if (!FindLine(Dest, Con, ref)) return false;
    // A setting that is not wanted counts as done from the start. L decides for the level: with L
    // at -1, R is ignored.
    bool levelDone = L == -1;
    bool muteDone = M == -1;
    for (int i = 0; i < ref.controls->GetCount() && (!levelDone || !muteDone); ++i) {
        const MixerControl& c = *ref.controls->GetItem(i);
        if (Has(c.fdwControl, MIXERCONTROL_CONTROLF_MULTIPLE)) continue;
        const uint32_t channels = DetailChannels(c, ref.line->cChannels);
        std::vector<uint32_t> values(channels, 0);
        if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME && !levelDone) {
            values[0] = uint32_t(L);
            if (channels >= 2) values[1] = uint32_t(R == -1 ? L : R);
            levelDone = true;
        } else if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE && !muteDone) {
            values.assign(channels, uint32_t(M));
            muteDone = true;
        } else {
            continue;
        }
        // The setting was marked done before this call, so a failure does not lead to a second
        // control of the same type being tried.
        device_->SetControlValues(c.dwControlID, channels, 0, values);  // a failure is not told
    }
    if (muteDone || Con == -1) return true;
    // Only the destination's first select list is tried.
    const TMixerControls& list = ref.destination->Controls;
    for (int i = 0; i < list.GetCount(); ++i) {
        const MixerControl& c = *list.GetItem(i);
        if (c.dwControlType != MIXERCONTROL_CONTROLTYPE_MIXER &&
            c.dwControlType != MIXERCONTROL_CONTROLTYPE_MUX)
            continue;
        const uint32_t channels = DetailChannels(c, ref.destination->Data.cChannels);
        const uint32_t items = DetailItems(c);
        std::vector<uint32_t> values;
        // The present values are read first because the whole table is written back, and the other
        // sources of a mixer list must keep their state.
        if (device_->GetControlValues(c.dwControlID, channels, items, values) != MMSYSERR_NOERROR)
            break;
        // With {1, 0, 0}, k = 2 and M = 1, a mux is written as {0, 0, 1} and a mixer list as {1,
        // 0, 1}. M = 0 leaves a mux with nothing chosen.
        if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_MUX)
            values.assign(values.size(), 0);  // one choice only
        const int k = FindListEntry(c, channels, ref.line->dwLineID);
        if (k >= 0 && size_t(k) < values.size()) {
            values[size_t(k)] = uint32_t(M);
            device_->SetControlValues(c.dwControlID, channels, items, values);
        }
        break;
    }
    // True means the line was found, not that a control took the setting.
    return true;
}

}  // namespace sorvel
