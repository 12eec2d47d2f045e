// The mixer device over the server: destination "Speakers" is the default output (volume and
// mute), destination "Wave In" holds one single-choice list over every input, each input a source
// line with its volume. Monitors of outputs are "wave out" sources (what plays), the default
// output's first; microphones are microphones; anything else an analog line. Lines are read when
// the device opens; values are read from the server each time.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/PulseAudio.h"
#include "platform/audio/PulseConnection.h"

namespace sorvel {
namespace {

// Both ids lie above those of SourceLineId, which would reach kWaveInLine only at position 65534.
constexpr uint32_t kSpeakersLine = 0xFFFF0000;
constexpr uint32_t kWaveInLine = 0xFFFF0001;
constexpr uint32_t kSpeakersVolume = 1;
constexpr uint32_t kSpeakersMute = 2;
constexpr uint32_t kRecordSelect = 3;
// An input's volume control is this plus its position in sources_: the third input has control 18.
// The ids below it are left to the fixed controls.
constexpr uint32_t kSourceVolumeBase = 16;

// Position 0 gives 0x10001, position 1 gives 0x20001. The low half is 1, so no id is 0, which
// DestinationKind uses for "none".
uint32_t SourceLineId(uint32_t position)
{
    return ((position + 1) << 16) | 1;
}

// Linear, with the server's 100 % (PA_VOLUME_NORM, 65536) at 65535. Half, 32768, gives 32767.5 and
// rounds to 32768; an amplified 98304 is cut to 65535.
uint32_t ToMixerVolume(pa_volume_t v)
{
    const double scaled = std::round(double(v) * 65535.0 / PA_VOLUME_NORM);
    return uint32_t(std::clamp(scaled, 0.0, 65535.0));
}

// The inverse of ToMixerVolume: 65535 gives 65536, and 32768 gives 32769, which reads back as
// 32768. Larger values are capped first, so a volume set here never amplifies.
pa_volume_t FromMixerVolume(uint32_t v)
{
    return pa_volume_t(std::round(double(std::min<uint32_t>(v, 65535)) * PA_VOLUME_NORM / 65535.0));
}

// One input as it was when the device opened. Its place in sources_ is its source number and
// yields its line and control ids; name is used to query it, index to recognise it in change
// events.
struct SourceEntry {
    std::string name;
    std::string description;
    uint32_t index = 0;
    uint32_t channels = 2;
    uint32_t componentType = MIXERLINE_COMPONENTTYPE_SRC_ANALOG;
};

// An empty defaultSink means there is no "Speakers" destination, and the destination numbers shift
// accordingly.
struct ServerNames {
    std::string defaultSink;
    std::string defaultSource;
    uint32_t protocol = 0;
};

// A device's volume and mute, read from the server.
struct Level {
    pa_cvolume volume{};
    bool mute = false;
    uint32_t index = PA_INVALID_INDEX;
    uint32_t channels = 0;
    // Set only when the server sent a device. A query can end normally with this still false, when
    // no device has the name.
    bool found = false;
};

// The monitor test comes first, so what plays is never taken for a microphone, whatever its other
// properties say.
uint32_t ComponentTypeOf(const pa_source_info& info)
{
    if (info.monitor_of_sink != PA_INVALID_INDEX) return MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    const char* form = pa_proplist_gets(info.proplist, PA_PROP_DEVICE_FORM_FACTOR);
    const char* role = pa_proplist_gets(info.proplist, PA_PROP_DEVICE_INTENDED_ROLES);
    // One hint is enough: the form factor, an intended role containing "phone", or an active port
    // whose name contains "mic", such as "analog-input-mic". Each may be missing, hence the null
    // checks.
    const bool mic =
        (form && (std::strcmp(form, "microphone") == 0 || std::strcmp(form, "webcam") == 0 ||
                  std::strcmp(form, "headset") == 0)) ||
        (role && std::strstr(role, "phone")) ||
        (info.active_port && std::strstr(info.active_port->name, "mic"));
    return mic ? MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE : MIXERLINE_COMPONENTTYPE_SRC_ANALOG;
}

std::string Cut(const std::string& text, size_t max)
{
    return text.size() <= max ? text : text.substr(0, max);
}

// The methods block on the connection's loop until the server has answered. Server changes come in
// on the loop's thread, which only posts them; Tell then handles them through the dispatcher,
// where sources_ and notify_ are used.
class PulseMixer final : public IMixerDevice {
public:
    explicit PulseMixer(PulseAudioSystem& system) : system_(system) {}
    ~PulseMixer() override { Close(); }

    // Uses a short connection of its own, so the device need not be open; a server that stays
    // silent holds the call until Connect times out.
    int GetNumDevs() override { return PulseServerAnswers(system_.ClientName()) ? 1 : 0; }

    int Open(uint32_t mixerId, MixerNotify notify) override
    {
        Close();
        if (mixerId != 0) return MMSYSERR_BADDEVICEID;
        conn_ = std::make_unique<PulseConnection>();
        std::string error;
        if (!conn_->Connect(system_.ClientName(), error)) {
            conn_.reset();
            return MMSYSERR_NODRIVER;
        }
        // Declared outside the block because the lock must be released before conn_.reset(): the
        // connection's destructor stops and frees the loop that the lock refers to.
        bool ok;
        {
            PulseConnection::Lock lock(*conn_);
            ok = ReadLines();
            if (ok && notify) {
                // The callback is in place before the subscription is asked for, so the first
                // event already finds it. Without a notify function there is no subscription at
                // all.
                pa_context_set_subscribe_callback(conn_->Context(), &PulseMixer::OnEvent, this);
                ok = conn_->Await(pa_context_subscribe(
                    conn_->Context(),
                    pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                           PA_SUBSCRIPTION_MASK_SERVER),
                    &PulseMixer::Done, conn_.get()));
            }
        }
        if (!ok) {
            conn_.reset();
            return MMSYSERR_ERROR;
        }
        notify_ = std::move(notify);
        // Numbers are not reused: a change queued while session 1 was open finds 2 after a
        // reopening and is dropped.
        session_ = ++lastSession_;
        return MMSYSERR_NOERROR;
    }

    int Close() override
    {
        if (!conn_) return MMSYSERR_INVALHANDLE;
        {
            // Once the callback is removed under the lock, no further event can reach this object
            // from the loop's thread. Changes already queued are stopped by the session number,
            // set to 0 below.
            PulseConnection::Lock lock(*conn_);
            pa_context_set_subscribe_callback(conn_->Context(), nullptr, nullptr);
        }
        conn_.reset();
        notify_ = nullptr;
        session_ = 0;
        sources_.clear();
        return MMSYSERR_NOERROR;
    }

    int GetDevCaps(MixerCaps& caps) override
    {
        if (!conn_) return MMSYSERR_INVALHANDLE;
        caps = MixerCaps{};
        caps.vDriverVersion = names_.protocol;
        caps.szPname = kPulseDeviceName;
        caps.cDestinations = DestinationCount();
        return MMSYSERR_NOERROR;
    }

    int GetLineInfoDestination(uint32_t destination, MixerLine& line) override
    {
        if (!conn_) return MMSYSERR_INVALHANDLE;
        // The number alone does not tell the line: destination 0 is "Wave In" when there is no
        // default output.
        const uint32_t kind = DestinationKind(destination);
        if (kind == 0) return MMSYSERR_INVALPARAM;
        line = MixerLine{};
        line.dwDestination = destination;
        line.fdwLine = MIXERLINE_LINEF_ACTIVE;
        if (kind == kSpeakersLine) {
            line.dwLineID = kSpeakersLine;
            line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
            line.cChannels = sinkChannels_;
            // Volume and mute, as GetLineControls lists them; the two must agree.
            line.cControls = 2;
            line.szShortName = "Speakers";
            line.szName = "Speakers";
            line.Target.dwType = MIXERLINE_TARGETTYPE_WAVEOUT;
        } else {
            line.dwLineID = kWaveInLine;
            line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
            line.cChannels = 2;
            line.cConnections = uint32_t(sources_.size());
            // With no inputs there is nothing to choose from, so the select is left out;
            // GetLineControls then succeeds with an empty list.
            line.cControls = sources_.empty() ? 0 : 1;
            line.szShortName = kWaveInLineName;
            line.szName = kWaveInLineName;
            line.Target.dwType = MIXERLINE_TARGETTYPE_WAVEIN;
        }
        line.Target.vDriverVersion = names_.protocol;
        line.Target.szPname = kPulseDeviceName;
        return MMSYSERR_NOERROR;
    }

    int GetLineInfoSource(uint32_t destination, uint32_t source, MixerLine& line) override
    {
        if (!conn_) return MMSYSERR_INVALHANDLE;
        // Only "Wave In" has source lines. When there are no inputs, every source number is
        // refused here.
        if (DestinationKind(destination) != kWaveInLine || source >= sources_.size())
            return MMSYSERR_INVALPARAM;
        const SourceEntry& s = sources_[source];
        line = MixerLine{};
        line.dwDestination = destination;
        line.dwSource = source;
        line.dwLineID = SourceLineId(source);
        line.fdwLine = MIXERLINE_LINEF_ACTIVE;
        line.dwComponentType = s.componentType;
        line.cChannels = s.channels;
        line.cControls = 1;
        line.szShortName = Cut(s.description, 15);
        line.szName = Cut(s.description, 63);
        line.Target.dwType = MIXERLINE_TARGETTYPE_WAVEIN;
        line.Target.vDriverVersion = names_.protocol;
        line.Target.szPname = kPulseDeviceName;
        return MMSYSERR_NOERROR;
    }

    int GetLineControls(uint32_t lineId, std::vector<MixerControl>& controls) override
    {
        if (!conn_) return MMSYSERR_INVALHANDLE;
        controls.clear();
        // The range is that of ToMixerVolume and FromMixerVolume, 0 to 65535 in steps of one.
        auto volume = [](uint32_t id) {
            MixerControl c;
            c.dwControlID = id;
            c.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
            c.szShortName = c.szName = "Volume";
            c.lMaximum = 65535;
            c.cSteps = 65535;
            return c;
        };
        // Without a default output the speakers' id falls through to the search below, matches no
        // input and is refused.
        if (lineId == kSpeakersLine && !names_.defaultSink.empty()) {
            controls.push_back(volume(kSpeakersVolume));
            MixerControl mute;
            mute.dwControlID = kSpeakersMute;
            mute.dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
            mute.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
            mute.szShortName = mute.szName = "Mute";
            mute.lMaximum = 1;
            mute.cSteps = 1;
            controls.push_back(mute);
            return MMSYSERR_NOERROR;
        }
        if (lineId == kWaveInLine) {
            if (sources_.empty()) return MMSYSERR_NOERROR;
            MixerControl mux;
            mux.dwControlID = kRecordSelect;
            mux.dwControlType = MIXERCONTROL_CONTROLTYPE_MUX;
            // Uniform, since a choice holds for all channels; multiple, since it carries one value
            // for each input. Callers must pass this item count back as items.
            mux.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE;
            mux.cMultipleItems = uint32_t(sources_.size());
            mux.szShortName = mux.szName = "Recording Source";
            mux.lMaximum = 1;
            mux.cSteps = 1;
            controls.push_back(mux);
            return MMSYSERR_NOERROR;
        }
        const int position = SourcePositionOfLine(lineId);
        if (position < 0) return MMSYSERR_INVALPARAM;
        controls.push_back(volume(kSourceVolumeBase + uint32_t(position)));
        return MMSYSERR_NOERROR;
    }

    int GetControlValues(uint32_t controlId, uint32_t channels, uint32_t items,
                         std::vector<uint32_t>& values) override
    {
        if (!conn_) return MMSYSERR_INVALHANDLE;
        if (channels == 0) return MMSYSERR_INVALPARAM;
        // An item's channels lie together: 3 items of 2 channels take 6 entries, with item 1 at 2
        // and 3. Plain controls pass 0 items and get one entry a channel.
        values.assign(size_t(channels) * std::max<uint32_t>(items, 1), 0);
        if (controlId == kRecordSelect) {
            // A count from an earlier opening may no longer fit the list, and the loop below
            // indexes sources_ with it.
            if (items != sources_.size()) return MMSYSERR_INVALPARAM;
            // When the chosen name is not among the inputs, as after an input was unplugged before
            // opening, every entry stays 0.
            const std::string chosen = ChosenSource();
            for (uint32_t k = 0; k < items; ++k)
                for (uint32_t c = 0; c < channels; ++c)
                    values[size_t(k) * channels + c] = sources_[k].name == chosen ? 1 : 0;
            return MMSYSERR_NOERROR;
        }
        Level level;
        if (const int r = ReadLevel(controlId, level)) return r;
        for (uint32_t c = 0; c < channels; ++c) {
            if (controlId == kSpeakersMute) {
                values[c] = level.mute ? 1 : 0;
            } else if (channels == 1) {
                // A caller asking for a single value gets the loudest channel, so a device turned
                // down on one side only does not look quiet.
                values[c] = ToMixerVolume(pa_cvolume_max(&level.volume));
            } else {
                // Channels beyond the device's own repeat its last one: a mono input asked for two
                // gives the same value twice. ReadLevel has refused a count of 0, so the
                // subtraction cannot wrap.
                const uint32_t from = std::min<uint32_t>(c, level.volume.channels - 1);
                values[c] = ToMixerVolume(level.volume.values[from]);
            }
        }
        return MMSYSERR_NOERROR;
    }

    int GetControlListTexts(uint32_t controlId, uint32_t channels, uint32_t items,
                            std::vector<MixerListText>& texts) override
    {
        if (!conn_) return MMSYSERR_INVALHANDLE;
        if (controlId != kRecordSelect || channels == 0 || items != sources_.size())
            return MMSYSERR_INVALPARAM;
        texts.clear();
        // The same order as in GetControlValues, so entry n of the texts describes entry n of the
        // values. The line id lets a caller find the source line of an item.
        for (uint32_t k = 0; k < items; ++k)
            for (uint32_t c = 0; c < channels; ++c)
                texts.push_back(MixerListText{SourceLineId(k), sources_[k].componentType,
                                              Cut(sources_[k].description, 63)});
        return MMSYSERR_NOERROR;
    }

    int SetControlValues(uint32_t controlId, uint32_t channels, uint32_t items,
                         const std::vector<uint32_t>& values) override
    {
        if (!conn_) return MMSYSERR_INVALHANDLE;
        // This check covers the indexing below, including values[0] for the mute and the last
        // channel for a volume.
        if (channels == 0 || values.size() < size_t(channels) * std::max<uint32_t>(items, 1))
            return MMSYSERR_INVALPARAM;
        if (controlId == kRecordSelect) {
            if (items != sources_.size()) return MMSYSERR_INVALPARAM;
            std::string chosen;
            // The list is single-choice, so the first marked input wins: 0, 1, 1 over three inputs
            // of one channel picks the second. With none marked the name stays empty, which is
            // stored as a cleared choice and not as a return to the default.
            for (uint32_t k = 0; k < items && chosen.empty(); ++k)
                for (uint32_t c = 0; c < channels; ++c)
                    if (values[size_t(k) * channels + c]) chosen = sources_[k].name;
            system_.SetRecordSource(chosen);
            // The server knows nothing of this choice, so the change is told here.
            if (notify_) {
                // Taken now and compared when the task runs, so a device closed or reopened in
                // between is not told of a choice made in the earlier session.
                const uint64_t session = session_;
                system_.Dispatcher().Post(lifetime_.Token(), [this, session] {
                    if (session == session_ && notify_)
                        notify_(MM_MIXM_CONTROL_CHANGE, kRecordSelect);
                });
            }
            return MMSYSERR_NOERROR;
        }
        // Read first, because the setters need the device's current index, and the volume its
        // channel count. ReadLevel takes and releases the lock itself.
        Level level;
        if (const int r = ReadLevel(controlId, level)) return r;
        PulseConnection::Lock lock(*conn_);
        pa_context* ctx = conn_->Context();
        pa_operation* op = nullptr;
        if (controlId == kSpeakersMute) {
            op = pa_context_set_sink_mute_by_index(ctx, level.index, values[0] ? 1 : 0,
                                                   &PulseMixer::Success, conn_.get());
        } else {
            // Starting from the volume just read keeps the device's channel count. Missing
            // channels take the last value given: one value sets them all, and with two values on
            // a six-channel output channels 2 to 5 follow the second. Surplus values are ignored.
            pa_cvolume volume = level.volume;
            for (uint32_t c = 0; c < volume.channels; ++c)
                volume.values[c] = FromMixerVolume(values[std::min(c, channels - 1)]);
            op = controlId == kSpeakersVolume
                     ? pa_context_set_sink_volume_by_index(ctx, level.index, &volume,
                                                           &PulseMixer::Success, conn_.get())
                     : pa_context_set_source_volume_by_index(ctx, level.index, &volume,
                                                             &PulseMixer::Success, conn_.get());
        }
        return conn_->Await(op) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
    }

private:
    // Only wakes the waiting thread: Await judges by the state of the operation.
    static void Done(pa_context*, int, void* conn)
    {
        static_cast<PulseConnection*>(conn)->Signal();
    }
    static void Success(pa_context*, int, void* conn) { Done(nullptr, 0, conn); }

    uint32_t DestinationCount() const { return names_.defaultSink.empty() ? 1 : 2; }

    // The line id of destination number d, 0 when there is none.
    uint32_t DestinationKind(uint32_t d) const
    {
        // "Wave In" moves up to number 0 here, so that destinations are numbered without a gap, in
        // step with DestinationCount.
        if (names_.defaultSink.empty()) return d == 0 ? kWaveInLine : 0;
        return d == 0 ? kSpeakersLine : d == 1 ? kWaveInLine : 0;
    }

    int SourcePositionOfLine(uint32_t lineId) const
    {
        for (size_t i = 0; i < sources_.size(); ++i)
            if (SourceLineId(uint32_t(i)) == lineId) return int(i);
        return -1;
    }

    // The input recorded from: the mixer's choice, else the server's default.
    std::string ChosenSource() const
    {
        // Nothing and "" differ: nothing falls back to the server's default input, while "" is a
        // cleared choice and is returned as it is.
        const std::optional<std::string> chosen = system_.RecordSource();
        return chosen ? *chosen : names_.defaultSource;
    }

    // With the lock held: the server's defaults, the default output and every input.
    bool ReadLines()
    {
        pa_context* ctx = conn_->Context();
        // The callbacks here run on the loop's thread while this one sleeps in Await with the lock
        // given up. They fill the members directly, and the code after each Await can rely on
        // them.
        const bool named = conn_->Await(pa_context_get_server_info(
            ctx,
            [](pa_context*, const pa_server_info* info, void* self) {
                auto* m = static_cast<PulseMixer*>(self);
                if (info) {
                    m->names_.defaultSink = info->default_sink_name ? info->default_sink_name : "";
                    m->names_.defaultSource =
                        info->default_source_name ? info->default_source_name : "";
                }
                m->conn_->Signal();
            },
            this));
        if (!named) return false;
        names_.protocol = pa_context_get_server_protocol_version(ctx);
        sinkChannels_ = 2;
        uint32_t sinkIndex = PA_INVALID_INDEX;
        if (!names_.defaultSink.empty()) {
            Level level;
            if (!QuerySink(names_.defaultSink, level)) return false;
            // The server may name a default output it does not have. The device then behaves as if
            // none was named, with "Wave In" as its only destination.
            if (!level.found) names_.defaultSink.clear();
            sinkChannels_ = level.channels;
            sinkIndex = level.index;
        }
        // Must be set before the list is asked for, as the callback compares each monitor with it.
        // Without a default output it is PA_INVALID_INDEX, the value real inputs carry as well,
        // which is why the callback tests for that first.
        sinkIndex_ = sinkIndex;
        // The order built here fixes the ids until the device is closed. If the server lists a
        // microphone and then the default output's monitor, the monitor ends at position 0 with
        // volume control 16, and the microphone at 1 with 17.
        sources_.clear();
        std::vector<SourceEntry> monitors, others;
        const bool listed = conn_->Await(pa_context_get_source_info_list(
            ctx,
            [](pa_context*, const pa_source_info* info, int eol, void* self) {
                auto* m = static_cast<PulseMixer*>(self);
                // Called once for each input and a last time with eol set. Only that last call
                // ends the wait.
                if (eol || !info) {
                    m->conn_->Signal();
                    return;
                }
                // The strings belong to the library and last only for this call, so they are
                // copied.
                SourceEntry e;
                e.name = info->name;
                e.description = info->description ? info->description : info->name;
                e.index = info->index;
                e.channels = info->channel_map.channels;
                e.componentType = ComponentTypeOf(*info);
                // What plays comes first: the monitor of the default output.
                if (info->monitor_of_sink != PA_INVALID_INDEX &&
                    info->monitor_of_sink == m->sinkIndex_)
                    m->sources_.insert(m->sources_.begin(), e);
                else
                    m->sources_.push_back(e);
            },
            this));
        return listed;
    }

    // The answer to a sink or source query: its level into the pair's Level, then the wait ends.
    template <typename Info>
    static void TakeLevel(pa_context*, const Info* info, int eol, void* out)
    {
        auto* pair = static_cast<std::pair<PulseMixer*, Level*>*>(out);
        // A device that exists brings two calls, one with its data and one with eol; an unknown
        // name brings only the second, and found stays false.
        if (!eol && info) {
            pair->second->volume = info->volume;
            pair->second->mute = info->mute != 0;
            pair->second->index = info->index;
            pair->second->channels = info->channel_map.channels;
            pair->second->found = true;
        }
        if (eol) pair->first->conn_->Signal();
    }

    // Needs the lock held. True means that the query ended, not that the output exists: callers
    // check level.found as well.
    bool QuerySink(const std::string& name, Level& level)
    {
        return conn_->Await(pa_context_get_sink_info_by_name(
            conn_->Context(), name.c_str(), &TakeLevel<pa_sink_info>, Pair(level)));
    }

    bool QuerySource(const std::string& name, Level& level)
    {
        return conn_->Await(pa_context_get_source_info_by_name(
            conn_->Context(), name.c_str(), &TakeLevel<pa_source_info>, Pair(level)));
    }

    void* Pair(Level& level)
    {
        // The library passes a callback one pointer, and two objects are needed. There is a single
        // pair for the whole mixer, so a query must have ended before the next begins; QuerySink
        // and QuerySource see to that by waiting under the lock.
        pair_ = {this, &level};
        return &pair_;
    }

    // The live level behind a volume or mute control.
    int ReadLevel(uint32_t controlId, Level& level)
    {
        PulseConnection::Lock lock(*conn_);
        bool asked;
        if (controlId == kSpeakersVolume || controlId == kSpeakersMute) {
            if (names_.defaultSink.empty()) return MMSYSERR_INVALPARAM;
            asked = QuerySink(names_.defaultSink, level);
        } else if (controlId >= kSourceVolumeBase &&
                   controlId - kSourceVolumeBase < sources_.size()) {
            // With three inputs, ids 16 to 18 lead to positions 0 to 2 and 19 is refused. The
            // query goes by name, so the level is the present one even though the list dates from
            // the opening.
            asked = QuerySource(sources_[controlId - kSourceVolumeBase].name, level);
        } else {
            return MMSYSERR_INVALPARAM;
        }
        // Refusing a device without channels here spares GetControlValues from counting back from
        // zero.
        if (!asked || !level.found || level.volume.channels == 0) return MMSYSERR_ERROR;
        return MMSYSERR_NOERROR;
    }

    // On the connection's thread: a change on the server, told on the main thread.
    static void OnEvent(pa_context*, pa_subscription_event_type_t type, uint32_t index, void* self)
    {
        auto* m = static_cast<PulseMixer*>(self);
        // Read on the loop's thread while the dispatcher's side may be changing it, hence the
        // atomic. The lines and the handler are left alone until the task runs.
        const uint64_t session = m->session_;
        m->system_.Dispatcher().Post(m->lifetime_.Token(), [m, session, type, index] {
            if (session == m->session_) m->Tell(type, index);
        });
    }

    void Tell(pa_subscription_event_type_t type, uint32_t index)
    {
        if (!notify_) return;
        const MixerNotify notify = notify_;  // the handler may close the device
        // The event type packs two things in one number: which sort of object it concerns, and
        // whether that was added, changed or removed.
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const bool changed =
            (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_CHANGE;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            notify(MM_MIXM_LINE_CHANGE, kWaveInLine);
        } else if (facility == PA_SUBSCRIPTION_EVENT_SINK) {
            // Only the default output has a line here, so events of other outputs are dropped.
            if (index != sinkIndex_) return;
            if (!changed) {
                notify(MM_MIXM_LINE_CHANGE, kSpeakersLine);
                return;
            }
            // The event does not say what changed, so both controls are reported and the handler
            // reads the values again.
            notify(MM_MIXM_CONTROL_CHANGE, kSpeakersVolume);
            notify(MM_MIXM_CONTROL_CHANGE, kSpeakersMute);
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
            // An input that came or went alters the list itself, not a value in it, so the whole
            // line is reported.
            if (!changed) {
                notify(MM_MIXM_LINE_CHANGE, kWaveInLine);
                return;
            }
            // Inputs unknown since the opening match nothing. The size is read again on each
            // round, so a handler that closes the device, which empties the list, ends the loop.
            for (size_t i = 0; i < sources_.size(); ++i)
                if (sources_[i].index == index)
                    notify(MM_MIXM_CONTROL_CHANGE, kSourceVolumeBase + uint32_t(i));
        }
    }

    PulseAudioSystem& system_;
    // Null while the device is closed; the methods that need an open device test it first.
    std::unique_ptr<PulseConnection> conn_;
    ServerNames names_;
    uint32_t sinkChannels_ = 2;
    uint32_t sinkIndex_ = PA_INVALID_INDEX;
    std::vector<SourceEntry> sources_;
    // The argument of the query under way. A member, so that it stays valid for as long as the
    // loop's thread may use it.
    std::pair<PulseMixer*, Level*> pair_{};
    MixerNotify notify_;
    // 0 while closed or still opening, otherwise the number of the current opening.
    std::atomic<uint64_t> session_{0};
    uint64_t lastSession_ = 0;
    // Members are destroyed in reverse order, so this one goes before anything that a posted task
    // uses.
    Lifetime lifetime_;  // last member
};

}  // namespace

// The mixer keeps a reference to system, so system must outlive it.
std::unique_ptr<IMixerDevice> MakePulseMixer(PulseAudioSystem& system)
{
    return std::make_unique<PulseMixer>(system);
}

}  // namespace sorvel
