/*
 * Drives a sound recorder: it picks an input device and mixer line, captures into a WAV or MP3
 * file, keeps a log of recordings and saves or converts them elsewhere. The choice runs downwards
 * from device to destination to connection, and each refill clears the levels below it, so indexes
 * are set only after the lists they point into. StartClick settles the file name and StartCapture
 * opens the stream; RecordData then takes each buffer until StopRecording closes the file. The
 * flags in enabled_ are the shared state: besides greying out controls, they guard the methods,
 * and enabled_.stop doubles as "a recording is running". Changed tells the view to redraw.
 */
#include "recording/RecorderModel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "platform/IniFile.h"
#include "platform/PascalStr.h"

namespace sorvel {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "Record";
constexpr const char* kLogName = "RecLog.txt";

bool Contains(const std::string& s, const char* part)
{
    return s.find(part) != std::string::npos;
}

bool FileExists(const std::string& name)
{
    std::error_code ec;
    return fs::is_regular_file(name, ec);
}

// equivalent reports an error and yields false when the files are missing, so the plain comparison
// comes first and still matches two equal paths that do not exist yet.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return a == b || fs::equivalent(a, b, ec);
}

// The name of the station as a file name can hold it: the characters no file name may hold
// (a path separator among them) and every control character go.
std::string CleanFileName(const std::string& name)
{
    std::string s = StripInvalidFileChars(name);
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, count as
    // less than 0x20 and be stripped along with the control characters.
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return uint8_t(c) < 0x20; }), s.end());
    return Trim(s);
}

// folder + name is taken: " (2)", " (3)"... before the extension until it is not.
std::string UniqueName(const std::string& folder, const std::string& name)
{
    // Only looks for a free name and reserves nothing; the file appears later, when capture
    // starts. With "show.mp3" taken the first candidate is "show (2).mp3".
    if (!FileExists(folder + name)) return name;
    const std::string ext = ExtractFileExt(name);
    const std::string stem = name.substr(0, name.size() - ext.size());
    for (int n = 2;; ++n) {
        std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
        if (!FileExists(folder + candidate)) return candidate;
    }
}

// A destination as the window names it: the sound layer's recording line in the language.
std::string DestinationText(const std::string& lineName)
{
    return lineName == kWaveInLineName ? WindowText("frmRecorder", "WaveIn", kWaveInLineName)
                                       : lineName;
}

std::string Hex(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", v);
    return buf;
}

}  // namespace

// A row packs three choices: row / 4 is the rate, the next bit the sample size, the lowest bit the
// channels. Row 31 gives 31 / 4 = 7, so 44100 Hz, 15 % 2 = 1, so 16 bits, and 31 % 2 = 1, so
// UIStr[107]. The table holds ten rates, which allows at most 40 rows. ApplyFormatRow splits a row
// the same way, and the two have to stay in step.
std::string FormatRowText(int row)
{
    static constexpr int kRates[] = {8000,  11025, 12000, 16000, 22050,
                                     24000, 32000, 44100, 48000, 96000};
    if (row < 0 || row >= kFormatRowCount) return {};
    const int rate = kRates[row / 4];
    const int bits = (row / 2) % 2 ? 16 : 8;
    std::string text = std::to_string(rate) + " Hz, " + std::to_string(bits) + " " + UIStr[105] +
                       ", " + (row % 2 ? UIStr[107] : UIStr[106]);
    if (row == 4) text += " (" + UIStr[108] + ")";
    if (row == 16) text += " (" + UIStr[109] + ")";
    if (row == 31) text += " (" + UIStr[110] + ")";
    return text;
}

// Everything from the last dot of the cleaned name is cut before the stamp is added, so "song.ogg"
// becomes "song", a space, the stamp and the new extension. A name with nothing left gives the
// stamp alone.
std::string MakeRecordFileName(const std::string& name, const std::string& stamp, bool mp3)
{
    std::string base = CleanFileName(name);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) base = TrimRight(base.substr(0, dot));
    const std::string suffix = stamp + (mp3 ? ".mp3" : ".wav");
    return base.empty() ? suffix : base + " " + suffix;
}

std::string SizeText(int64_t bytes)
{
    // Works in hundredths of a megabyte, rounded to the nearest: 1572864 bytes is 1.5 MB, giving
    // 150 and the text "1.50 MB".
    const int64_t hundredths = int64_t(double(bytes) / 1024.0 / 1024.0 * 100.0 + 0.5);
    std::string whole = std::to_string(hundredths / 100);
    // Commas go in from the right, so the positions still to come are not shifted: "1234567"
    // becomes "1234,567" and then "1,234,567".
    for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(size_t(i), ",");
    const int frac = int(hundredths % 100);
    return whole + "." + (frac < 10 ? "0" : "") + std::to_string(frac) + " MB";
}

// The parameter is moved from at once, so the body must use s_ only. The callbacks set here
// capture this, which ties the object to its address. Retranslate and ApplyFormatRow come last
// because they need the mixer, the input and the sized row list.
TRecorderModel::TRecorderModel(TRecorderServices services) : s_(std::move(services))
{
    mixer_ = std::make_unique<TAudioMixer>(s_.audio.CreateMixer());
    waveIn_ = std::make_unique<TWaveIn>(s_.audio.CreateWaveIn());
    waveIn_->OnData = [this](const char* data, int count) { RecordData(data, count); };
    try {
        if (s_.loadEncoder) coder_ = std::make_unique<TLameCoder>(s_.loadEncoder());
    } catch (const std::exception&) {
        coder_.reset();  // no encoder: WAV only
    }
    if (coder_) {
        coder_->OnProgress = [this](uint16_t percent) {
            progress_ = percent;
            Changed();
        };
        // Lets the application handle its messages while Process runs inside SaveAs, which gives
        // CancelConversion a chance to be called during a conversion.
        coder_->ProcessMessages = [this] {
            if (s_.processMessages) s_.processMessages();
        };
    }
    formatRows_.resize(kFormatRowCount);
    Retranslate();
    ApplyFormatRow(kDefaultFormatRow);
}

void TRecorderModel::Retranslate()
{
    tempPathLabel_ = converting_ ? UIStr[102] : UIStr[103];
    for (int row = 0; row < kFormatRowCount; ++row) formatRows_[size_t(row)] = FormatRowText(row);
    // destinations_ lists only the recording lines, so each name is found again through
    // destinationTable_, which holds its number in the mixer. Names whose number no longer yields
    // a line keep their old text.
    const TMixerDestinations& dests = mixer_->Destinations();
    for (size_t i = 0; i < destinationTable_.size(); ++i)
        if (const TMixerDestination* dest = dests.GetItem(destinationTable_[i]))
            destinations_[i] = DestinationText(dest->Data.szName);
    Changed();
}

TRecorderModel::~TRecorderModel()
{
    // The listener goes first, because CloseDown calls Changed and the view may already be half
    // destroyed. The host is still told when a running recording ends, so it must outlive the
    // model.
    OnChanged = nullptr;
    CloseDown();
}

void TRecorderModel::Changed()
{
    if (OnChanged) OnChanged();
}

std::string TRecorderModel::TimeStamp() const
{
    return s_.timeStamp ? s_.timeStamp() : GetTimeStampStr();
}

namespace {

// An empty path stands for the "Record" folder under the application path. Callers append file
// names directly to the result, so the closing separator is part of the contract.
std::string RecordFolder(const std::string& path)
{
    return AddBackslash(path.empty() ? GetAppPath() + "Record" : path);
}

}  // namespace

// Takes the folder straight from the settings, so it needs no model and can run before one is
// built.
void RepairInterruptedRecordings(const IniFile& userIni)
{
    RepairWaveFiles(RecordFolder(userIni.ReadString(kSection, "SavePath", "")));
}

std::string TRecorderModel::Folder() const
{
    return RecordFolder(path_);
}

// --- Settings

void TRecorderModel::LoadSettings(const IniFile& ini)
{
    try {
        // The format has to come before the row: choosing MP3 applies the default row and would
        // overwrite a saved one, and AttributesChange needs format_ to force 16 bits.
        FormatClick(ini.ReadInteger(kSection, "FileFormat", 1));
        SetPath(ini.ReadString(kSection, "SavePath", ""));
        // The saved row wins; "Select" is the older key, read only when there is no "Attributes".
        int row = ini.ReadInteger(kSection, "Attributes", -1);
        // An "Attributes" value outside the table counts as absent too, so the older key is tried
        // then as well. If neither is usable, the row set by the format stays.
        if (row < 0 || row >= kFormatRowCount) row = ini.ReadInteger(kSection, "Select", -1);
        if (row >= 0 && row < kFormatRowCount) AttributesChange(row);
        // Read before any connection is chosen, since ConnectionChange ends in SetLineVolume,
        // which passes this flag on to the mixer.
        selectMute_ = ini.ReadBool(kSection, "SelectMute", true);

        if (FillDevices() > 0) {
            // The device is remembered by name, so the choice survives a change in device numbers.
            // Among devices of equal name the first one wins.
            const std::string device = ini.ReadString(kSection, "Device", "");
            const auto it = std::find(devices_.begin(), devices_.end(), device);
            if (!device.empty() && it != devices_.end()) {
                deviceIndex_ = int(it - devices_.begin());
                if (FillDestinations() > 0) {
                    const int d = ini.ReadInteger(kSection, "Destination", -1);
                    // FillDestinations and FillConnections have just reset their indexes to -1, so
                    // the saved ones are applied afterwards. One that no longer fits the list
                    // falls back to the first entry.
                    destinationIndex_ = d >= 0 && d < int(destinations_.size()) ? d : 0;
                    if (FillConnections() >= 0 && !connections_.empty()) {
                        const int c = ini.ReadInteger(kSection, "Connection", -1);
                        connectionIndex_ = c >= 0 && c < int(connections_.size()) ? c : 0;
                        ConnectionChange(connectionIndex_);
                    }
                }
            } else {
                SelectDefaultDevice();
            }
        }
    } catch (const std::exception&) {
        // what could be read stays
    }
    Changed();
}

// Destination and connection are stored as positions in the lists shown, not as mixer numbers,
// which is how LoadSettings checks them. The device goes out by name, empty when none is chosen.
void TRecorderModel::SaveSettings(IniFile& ini) const
{
    try {
        ini.WriteInteger(kSection, "FileFormat", format_);
        ini.WriteString(kSection, "SavePath", path_);
        ini.WriteString(kSection, "LastRecordFileName", recFileText_);
        ini.WriteInteger(kSection, "Attributes", formatRow_);
        ini.WriteBool(kSection, "SelectMute", selectMute_);
        ini.WriteString(kSection, "Device",
                        deviceIndex_ >= 0 && deviceIndex_ < int(devices_.size())
                            ? devices_[size_t(deviceIndex_)]
                            : std::string());
        ini.WriteInteger(kSection, "Destination", destinationIndex_);
        ini.WriteInteger(kSection, "Connection", connectionIndex_);
    } catch (const std::exception&) {
        // settings failures are not the user's concern
    }
}

// --- Devices, destinations, connections

int TRecorderModel::FillDevices()
{
    // Starts from nothing, so the caller has to choose a device again afterwards. The mixer is
    // left on whichever one was visited last, which is why later steps go through OpenDeviceMixer.
    devices_.clear();
    deviceMixers_.clear();
    deviceIndex_ = -1;
    IWaveInDevice& device = waveIn_->Device();
    const int count = device.GetNumDevs();
    if (count <= 0) return -1;
    for (int i = 0; i < count; ++i) {
        std::string name;
        device.GetDevName(uint32_t(i), name);
        // One entry is added per device whatever its name, so a position in devices_ is also the
        // device number that StartCapture hands to the input.
        devices_.push_back(name);
    }
    // Mixers with a recording destination, in number order, with their names.
    struct Noted {
        int id;
        std::string name;
        bool paired = false;
    };
    std::vector<Noted> noted;
    for (int m = 0; m < mixer_->MixerCount(); ++m) {
        mixer_->SetMixerId(m);
        // SetMixerId gives no result here; a mixer that could not be selected shows by MixerId not
        // having changed to m.
        if (mixer_->MixerId() != m) continue;
        const TMixerDestinations& dests = mixer_->Destinations();
        for (int d = 0; d < dests.GetCount(); ++d)
            if (dests.GetItem(d)->Data.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN) {
                noted.push_back({m, mixer_->ProductName()});
                // One recording destination is enough. Without the break a mixer with two would be
                // noted twice and could be paired with two devices.
                break;
            }
    }
    // Each device gets the first mixer of its own name not taken by an earlier device.
    deviceMixers_.assign(size_t(count), -1);
    for (int i = 0; i < count; ++i)
        for (Noted& n : noted)
            if (!n.paired && n.name == devices_[size_t(i)]) {
                // Marks the mixer as used, so twins are dealt out in order: two devices called
                // "USB" with mixers 1 and 3 of that name get 1 and 3. A device left without a
                // partner keeps -1.
                n.paired = true;
                deviceMixers_[size_t(i)] = n.id;
                break;
            }
    return count;
}

// Puts mixer_ on the device's paired mixer. A bad index or a device without a mixer returns false
// before mixer_ is touched, so the previous mixer is then still open.
bool TRecorderModel::OpenDeviceMixer(int device)
{
    if (device < 0 || device >= int(deviceMixers_.size()) || deviceMixers_[size_t(device)] < 0)
        return false;
    mixer_->SetMixerId(deviceMixers_[size_t(device)]);
    return mixer_->MixerId() == deviceMixers_[size_t(device)];
}

int TRecorderModel::FillDestinations()
{
    destinations_.clear();
    destinationTable_.clear();
    destinationIndex_ = -1;
    connections_.clear();
    connectionIndex_ = -1;
    if (!OpenDeviceMixer(deviceIndex_)) return 0;
    const TMixerDestinations& dests = mixer_->Destinations();
    for (int d = 0; d < dests.GetCount(); ++d) {
        const TMixerDestination* dest = dests.GetItem(d);
        if (dest->Data.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_WAVEIN) continue;
        destinations_.push_back(DestinationText(dest->Data.szName));
        destinationTable_.push_back(d);
    }
    return int(destinations_.size());
}

// Turns the position in the list into the destination number the mixer calls need, or -1 when
// nothing is chosen.
int TRecorderModel::ChosenDestination() const
{
    return destinationIndex_ >= 0 && destinationIndex_ < int(destinationTable_.size())
               ? destinationTable_[size_t(destinationIndex_)]
               : -1;
}

// Returns the destination number, which may be 0, so callers test for >= 0 and check separately
// for an empty list. No connection is filtered out, so a position in connections_ is also the
// mixer's connection number and needs no table.
int TRecorderModel::FillConnections()
{
    connections_.clear();
    connectionIndex_ = -1;
    if (!OpenDeviceMixer(deviceIndex_)) return -1;
    const int d = ChosenDestination();
    const TMixerDestination* dest = mixer_->Destinations().GetItem(d);
    if (!dest) return -1;
    for (int c = 0; c < dest->Connections.GetCount(); ++c) {
        const std::string& name = dest->Connections.GetItem(c)->Data.szName;
        const std::string lower = LowerCase(name);
        // Driver names vary, so any name containing both "stereo" and "mix" gets the translated
        // label, and so does a plain "microphone". Only the text shown changes; the connection
        // keeps its place.
        if (Contains(lower, "stereo") && Contains(lower, "mix"))
            connections_.push_back(UIStr[137]);
        else if (lower == "microphone")
            connections_.push_back(UIStr[138]);
        else
            connections_.push_back(name);
    }
    return d;
}

// Tries lines in falling order of preference: the wave output source, one of undefined type, an
// analog one whose name looks like a stereo mix, and finally the last analog one. Returns -1 if
// none fits, or if d is not a destination.
int TRecorderModel::GetDefaultConnection(int d)
{
    const TMixerDestination* dest = mixer_->Destinations().GetItem(d);
    if (!dest) return -1;
    const TMixerConnections& cons = dest->Connections;
    auto first = [&](auto pred) {
        for (int c = 0; c < cons.GetCount(); ++c)
            if (pred(cons.GetItem(c)->Data)) return c;
        return -1;
    };
    auto ofType = [](uint32_t type) {
        return [type](const MixerLine& l) { return l.dwComponentType == type; };
    };
    int c = first(ofType(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT));
    if (c < 0) c = first(ofType(MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED));
    if (c < 0)
        c = first([](const MixerLine& l) {
            if (l.dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_ANALOG) return false;
            const std::string lower = LowerCase(l.szName);
            // Looks for the name without its first three bytes inside the translated label.
            // Shorter names leave an empty tail, which would be found in any string, so that case
            // is ruled out below.
            const std::string tail = lower.size() > 3 ? lower.substr(3) : std::string();
            return (Contains(lower, "stereo") && Contains(lower, "mix")) ||
                   (!tail.empty() && Contains(UIStr[137], tail.c_str()));
        });
    // Counts down, so of several analog lines the last is taken, unlike the searches above, which
    // take the first.
    if (c < 0)
        for (int k = cons.GetCount() - 1; k >= 0; --k)
            if (cons.GetItem(k)->Data.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_ANALOG)
                return k;
    return c;
}

// Looks for a recording destination with a usable connection before changing the selection, so a
// refused device leaves the chosen indexes alone, though mixer_ may by then be on another mixer.
bool TRecorderModel::TrySelectDevice(int index)
{
    if (!OpenDeviceMixer(index)) return false;
    const TMixerDestinations& dests = mixer_->Destinations();
    for (int d = 0; d < dests.GetCount(); ++d) {
        if (dests.GetItem(d)->Data.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_WAVEIN) continue;
        const int c = GetDefaultConnection(d);
        if (c < 0) continue;
        // The order matters: FillDestinations reads deviceIndex_ and clears destinationIndex_, and
        // FillConnections reads destinationIndex_ and clears connectionIndex_. Each index is
        // therefore set just after the refill that resets it, and the volume follows once all
        // three are in place.
        deviceIndex_ = index;
        FillDestinations();
        const auto it = std::find(destinationTable_.begin(), destinationTable_.end(), d);
        destinationIndex_ =
            it == destinationTable_.end() ? -1 : int(it - destinationTable_.begin());
        FillConnections();
        connectionIndex_ = c;
        SetLineVolume(kDefaultLevel);
        return true;
    }
    return false;
}

// The preferred device is tried first, then all of them in number order until one accepts. A
// failing lookup of the preference counts as having none, and if no device accepts, the selection
// stays as it was.
void TRecorderModel::SelectDefaultDevice()
{
    std::string preferred;
    try {
        if (s_.preferredDevice) preferred = s_.preferredDevice();
    } catch (const std::exception&) {
        preferred.clear();
    }
    const auto it = std::find(devices_.begin(), devices_.end(), preferred);
    // The test for an empty name keeps a device without a name from passing as the preferred one.
    if (!preferred.empty() && it != devices_.end() && TrySelectDevice(int(it - devices_.begin())))
        return;
    for (int i = 0; i < int(devices_.size()); ++i)
        if (TrySelectDevice(i)) return;
}

// Choosing a device cascades: the first destination is taken, which in turn picks a default
// connection and its volume. A device without a mixer stays selected with empty lists, and can
// still be recorded from.
void TRecorderModel::DeviceChange(int index)
{
    if (index < 0 || index >= int(devices_.size())) return;
    deviceIndex_ = index;
    if (FillDestinations() > 0) {
        destinationIndex_ = 0;
        DestinationChange(0);
        return;
    }
    Changed();
}

void TRecorderModel::DestinationChange(int index)
{
    if (index < 0 || index >= int(destinations_.size())) return;
    destinationIndex_ = index;
    if (FillConnections() >= 0 && !connections_.empty()) {
        ConnectionChange(GetDefaultConnection(ChosenDestination()));
        return;
    }
    Changed();
}

// The index is not checked, because GetDefaultConnection may pass -1; in the volume calls -1
// addresses the destination line itself.
void TRecorderModel::ConnectionChange(int index)
{
    connectionIndex_ = index;
    int L = 0, R = 0, M = 0;
    bool stereo = false, volDisabled = false, muteDisabled = false, isSelect = false;
    const int d = ChosenDestination();
    bool ok = mixer_->GetVolume(d, index, L, R, M, stereo, volDisabled, muteDisabled, isSelect);
    // A connection without a readable or adjustable volume falls back to that of the destination.
    if (!ok || L < 0 || volDisabled)
        ok = mixer_->GetVolume(d, -1, L, R, M, stereo, volDisabled, muteDisabled, isSelect);
    // The level read is also written back, which brings the connection and the destination to the
    // same volume and applies the mute flag. If neither could be read, level_ keeps its value.
    if (ok && L >= 0) SetLineVolume(std::clamp(L, 0, kTrackMax));
    Changed();
}

// Sets left and right alike, on the connection if there is one and on the destination line as
// well. level_ is kept even when there is no line to set, so the slider still moves.
void TRecorderModel::SetLineVolume(int v)
{
    const int d = ChosenDestination();
    const int m = selectMute_ ? 1 : 0;
    if (d >= 0) {
        if (connectionIndex_ >= 0) mixer_->SetVolume(d, connectionIndex_, v, v, m);
        mixer_->SetVolume(d, -1, v, v, m);
    }
    level_ = v;
}

void TRecorderModel::SetLevel(int level)
{
    SetLineVolume(std::clamp(level, 0, kTrackMax));
    Changed();
}

void TRecorderModel::SetSelectMute(bool on)
{
    selectMute_ = on;
    Changed();
}

// The row is set explicitly because FormatClick applies the default row only when there is an
// encoder; without one it falls back to WAV and leaves the row alone.
void TRecorderModel::DefaultClick()
{
    FormatClick(1);
    AttributesChange(kDefaultFormatRow);
    if (FillDevices() > 0) SelectDefaultDevice();
    Changed();
}

// --- Format

void TRecorderModel::ApplyFormatRow(int row)
{
    // No range check here: callers pass a checked row or the default. The casts rely on the
    // enumerators having the order of the row table; row 30 gives rate 7, sample size 1 and
    // channels 0.
    formatRow_ = row;
    waveIn_->SetSamplesPerSec(TSamplesPerSec(row / 4));
    waveIn_->SetBitsperSample(TBitsperSample((row / 2) % 2));
    waveIn_->SetChannels(TChannels(row % 2));
}

void TRecorderModel::FormatClick(int format)
{
    format_ = format == 1 ? 1 : 0;
    if (format_ == 1) {
        if (coder_)
            ApplyFormatRow(kDefaultFormatRow);
        else
            format_ = 0;
    }
    // The extension follows the format only for a name not yet in use, so "show.wav" turns into
    // "show.mp3". The name of an existing recording must stay as it is, or it would no longer
    // point to its file.
    if (!recFileText_.empty() && !FileExists(Folder() + recFileText_))
        recFileText_ = ChangeFileExt(recFileText_, format_ == 1 ? ".mp3" : ".wav");
    Changed();
}

// Setting bit 1 moves an 8-bit row up to the 16-bit one with the same rate and channels: 28
// becomes 30, while 31 already has the bit and stays.
void TRecorderModel::AttributesChange(int row)
{
    if (row < 0 || row >= kFormatRowCount) return;
    // The encoder takes 16-bit samples only: an 8-bit row becomes its 16-bit neighbour.
    if (format_ == 1) row |= 2;
    ApplyFormatRow(row);
    Changed();
}

// --- Folder and log

void TRecorderModel::SetPath(const std::string& path)
{
    path_ = path;
    // Has to follow the assignment, since LoadLog finds its file through Folder(), which reads
    // path_.
    LoadLog();
    Changed();
}

void TRecorderModel::SetRecFileText(const std::string& text)
{
    recFileText_ = text;
}

void TRecorderModel::RecFileSelect(int index)
{
    if (index >= 0 && index < int(recFiles_.size())) recFileText_ = recFiles_[size_t(index)];
    Changed();
}

void TRecorderModel::LoadLog()
{
    std::ifstream in(Folder() + kLogName, std::ios::binary);
    if (!in) return;
    recFiles_.clear();
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary, so the carriage return of a log with Windows line ends has
        // to be taken off by hand.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) recFiles_.push_back(line);
    }
}

void TRecorderModel::SaveLog()
{
    std::error_code ec;
    if (recFiles_.empty()) {
        fs::remove(Folder() + kLogName, ec);  // an empty list has no log
        return;
    }
    try {
        // StartClick logs a new name before it creates the folder itself, so on a first recording
        // the folder may not exist yet.
        fs::create_directories(Folder(), ec);
        std::ofstream out(Folder() + kLogName, std::ios::binary | std::ios::trunc);
        for (const std::string& name : recFiles_) out << name << "\n";
    } catch (const std::exception&) {
        // the log is a convenience
    }
}

// The newest goes to the front. StartClick relies on this when it takes back the entry of a
// recording that failed to start.
void TRecorderModel::AddRecordToLog(const std::string& name)
{
    recFiles_.insert(recFiles_.begin(), name);
    recFileText_ = name;
    SaveLog();
}

// --- Recording

bool TRecorderModel::StartRecording(const std::string& title)
{
    // With no folder chosen, this call only sets the default one and returns false; the next call
    // can record. A result of true means a folder was set, not that a recording began.
    if (path_.empty()) {
        SetPath(GetAppPath() + "Record");
        return false;
    }
    if (enabled_.start) {
        recFileText_ = title;
        StartClick();
    }
    return true;
}

// Emptying the name makes StartClick build a fresh one from what is playing and the time, so a
// timed recording does not reuse the name in the box.
void TRecorderModel::StartTimedRecording()
{
    if (!enabled_.start) return;
    recFileText_.clear();
    StartClick();
}

// Leaves out stop and report: stop marks a running recording and is set by the code that starts
// and ends one.
void TRecorderModel::SetRecordingControls(bool on)
{
    enabled_.start = enabled_.path = enabled_.saveAs = enabled_.recFiles = enabled_.locate =
        enabled_.attributes = enabled_.format = enabled_.defaultButton = enabled_.device =
            enabled_.destination = enabled_.connection = on;
}

void TRecorderModel::StartClick()
{
    if (!enabled_.start) return;
    if (path_.empty()) SetPath(GetAppPath() + "Record");
    const std::string folder = Folder();

    std::string name = recFileText_;
    bool logged = false;
    // An empty or already taken name is replaced by a generated one, so no existing file is
    // recorded over. Only generated names enter the log, and logged remembers that for the
    // clean-up below.
    if (name.empty() || FileExists(folder + name)) {
        name = UniqueName(folder,
                          MakeRecordFileName(s_.host.GetPlayingName(), TimeStamp(), format_ == 1));
        AddRecordToLog(name);
        logged = true;
    }
    const std::string file = folder + name;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The extension of the final name decides the encoding, not format_, because a typed name or a
    // title may carry a different one.
    const bool mp3 = LowerCase(ExtractFileExt(file)) == ".mp3";

    SetRecordingControls(false);
    s_.host.ShowRecordState(true);
    try {
        StartCapture(file, mp3);
    } catch (const std::exception&) {
        // A recording that cannot start leaves nothing behind and says so only by its picture.
        // The file is new (an existing name is never recorded over), so it goes.
        if (mp3File_) {
            std::fclose(mp3File_);
            mp3File_ = nullptr;
        }
        fs::remove(file, ec);
        recordingFile_.clear();
        if (coder_) coder_->CloseStream();
        if (logged && !recFiles_.empty() && recFiles_.front() == name) {
            recFiles_.erase(recFiles_.begin());
            recFileText_.clear();
            SaveLog();
        }
        s_.host.ShowRecordState(false);
        enabled_.stop = false;
        SetRecordingControls(true);
        enabled_.report = true;
    }
    Changed();
}

// Reports failure by throwing and leaves the clean-up to StartClick. recordingFile_ is set at the
// start, so ClearRecordings leaves the file alone from then on.
void TRecorderModel::StartCapture(const std::string& file, bool mp3)
{
    mp3_ = mp3;
    recordingFile_ = file;
    if (mp3) {
        if (!coder_) throw ELameError("Load LAME_ENC.DLL Error!");
        // The chosen row may still be an 8-bit one when a name ending in .mp3 was typed in WAV
        // mode, and the encoder needs 16 bits.
        waveIn_->SetBitsperSample(bs16Bit);
        waiting_ = 0;
        mp3Bytes_ = 0;
        mp3File_ = std::fopen(file.c_str(), "wb");
        if (!mp3File_)
            throw EFileError("Cannot create file \"" + file + "\". " + std::strerror(errno));
        // Rate and mode must be known before InitStream, and the buffer and chunk sizes are asked
        // for only after it. A chunk is counted in 16-bit samples, so 2304 of them make 4608
        // bytes.
        coder_->SetSampleRate(waveIn_->Format().nSamplesPerSec);
        coder_->SetMode(waveIn_->Channels() == ctMono ? MONO : STEREO);
        const BE_ERR err = coder_->InitStream();
        if (err != BE_ERR_SUCCESS) throw ELameError("beInitStream failed " + std::to_string(err));
        mp3Buffer_.assign(coder_->MP3BufferSize(), 0);
        chunkBytes_ = size_t(coder_->SamplesPerChunk()) * 2;
        chunk_.assign(chunkBytes_, 0);
        waveIn_->SetAutoSaveFile(false);
    } else {
        // Begins at the header size, so the label shows the size of the file and not just of the
        // sound in it.
        wavBytes_ = kWaveHeaderSize;
        waveIn_->SetAutoSaveFile(true);
        waveIn_->SetFileName(file);
    }
    // With no device chosen, Windows picks one through the wave mapper.
    waveIn_->SetDeviceID(deviceIndex_ < 0 ? WAVE_MAPPER : uint32_t(deviceIndex_));
    waveIn_->Start();
    startTime_ = (s_.clock ? *s_.clock : static_cast<const IMonotonicClock&>(steady_)).Now();
    ShowCounters(mp3 ? 0 : wavBytes_);
    // Set last: RecordData ignores buffers until then, and if Start throws, the model is not left
    // looking as if it were recording.
    enabled_.stop = true;
}

void TRecorderModel::WriteMp3(const uint8_t* bytes, uint32_t count)
{
    if (!mp3File_ || count == 0) return;
    // Adds what fwrite accepted rather than count, so a full disk does not make the size shown run
    // ahead of the file.
    mp3Bytes_ += int64_t(std::fwrite(bytes, 1, count, mp3File_));
}

// Expects a full chunk of chunkBytes_ bytes. When RecordData has completed the chunk in place, the
// copy is skipped, as memcpy must not be given overlapping memory. A chunk that fails to encode is
// left out and the recording goes on.
void TRecorderModel::EncodeChunk(const char* pcm)
{
    // The chunk buffer keeps the samples aligned for the encoder.
    if (pcm != chunk_.data()) std::memcpy(chunk_.data(), pcm, chunkBytes_);
    uint32_t out = 0;
    if (coder_->EncodeChunk(reinterpret_cast<const int16_t*>(chunk_.data()), mp3Buffer_.data(),
                            out) == BE_ERR_SUCCESS)
        WriteMp3(mp3Buffer_.data(), out);
}

// Cuts buffers of any length into whole encoder chunks and carries the rest over in chunk_. With
// chunks of 4608 bytes, 1000 waiting and 10000 arriving, 3608 complete the first chunk, 4608 are
// encoded directly, and 1784 wait for the next call.
void TRecorderModel::RecordData(const char* data, int count)
{
    if (!enabled_.stop || count <= 0) return;
    if (mp3_) {
        if (!coder_ || chunkBytes_ == 0) return;
        size_t pos = 0;
        const size_t n = size_t(count);
        if (waiting_ > 0) {
            // The chunk begun by the last buffer is completed from the start of this one (a
            // short delivery just adds to it).
            const size_t take = std::min(chunkBytes_ - waiting_, n);
            std::memcpy(chunk_.data() + waiting_, data, take);
            waiting_ += take;
            pos = take;
            if (waiting_ == chunkBytes_) {
                EncodeChunk(chunk_.data());
                waiting_ = 0;
            }
        }
        // EncodeChunk overwrites chunk_, so nothing may be waiting there now. That holds: either
        // waiting_ is 0, or the buffer was used up above and the loop does not run.
        for (; n - pos >= chunkBytes_; pos += chunkBytes_) EncodeChunk(data + pos);
        if (pos < n) {
            std::memcpy(chunk_.data() + waiting_, data + pos, n - pos);
            waiting_ += n - pos;
        }
        ShowCounters(mp3Bytes_);
    } else {
        // The input writes the WAV file itself, so the bytes are only counted here.
        wavBytes_ += count;
        ShowCounters(wavBytes_);
    }
    Changed();
}

// Needs startTime_ set beforehand. 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds,
// shown as "01:02:05".
void TRecorderModel::ShowCounters(int64_t bytes)
{
    sizeLabel_ = SizeText(bytes);
    const auto now = (s_.clock ? *s_.clock : static_cast<const IMonotonicClock&>(steady_)).Now();
    const int64_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now - startTime_).count();
    timeLabel_ = PadIntWithZeros(seconds / 3600, 2) + ":" + PadIntWithZeros(seconds / 60 % 60, 2) +
                 ":" + PadIntWithZeros(seconds % 60, 2);
}

// The user's own stop, which the host is told about; CloseDown goes straight to StopRecording and
// skips that notice.
void TRecorderModel::StopClick()
{
    if (!enabled_.stop) return;
    StopRecording();
    s_.host.NotifyUserRecordStop();
}

void TRecorderModel::StopRecording()
{
    if (!enabled_.stop) return;
    // Cleared before Stop, so a nested call returns at once and RecordData ignores whatever the
    // device still delivers while stopping.
    enabled_.stop = false;
    try {
        waveIn_->Stop();
    } catch (const std::exception&) {
        // the device is gone; the file keeps what it had
    }
    s_.host.ShowRecordState(false);
    if (mp3_ && coder_ && mp3File_) {
        uint32_t out = 0;
        // Fetches the frames the encoder still holds. They must be written before the rewind
        // below, or they would land on top of the start of the file.
        if (coder_->DeinitStream(mp3Buffer_.data(), out) == BE_ERR_SUCCESS)
            WriteMp3(mp3Buffer_.data(), out);
        // A VBR stream began with an empty header frame; the final one goes over it.
        const std::string header = coder_->GetVBRHeader();
        if (!header.empty() && std::fseek(mp3File_, 0, SEEK_SET) == 0)
            std::fwrite(header.data(), 1, header.size(), mp3File_);
        std::fclose(mp3File_);
        mp3File_ = nullptr;
        coder_->CloseStream();
        chunk_.clear();
        mp3Buffer_.clear();
        waiting_ = 0;  // the last partial chunk is not encoded
    }
    // Only now may the file be deleted by ClearRecordings, as it has been closed.
    recordingFile_.clear();
    SetRecordingControls(true);
    Changed();
}

void TRecorderModel::PlayClick()
{
    // Stops first, so the player gets a finished file.
    if (enabled_.stop) StopClick();
    s_.host.PlayUrl(Folder() + recFileText_);
}

// --- Clear, Save As, report

bool TRecorderModel::Protected(const std::string& name) const
{
    // Only plain names of this folder are deleted, and never what is being written or read.
    if (name.find('/') != std::string::npos || Contains(name, "..")) return true;
    const std::string file = Folder() + name;
    // An empty path means that no such work is going on. SameFile also catches a busy file reached
    // by another spelling of its path.
    for (const std::string* busy : {&recordingFile_, &convertSource_, &convertTarget_})
        if (!busy->empty() && SameFile(file, *busy)) return true;
    return false;
}

void TRecorderModel::ClearRecordings()
{
    if (recFiles_.empty()) return;
    std::vector<std::string> kept;
    for (const std::string& name : recFiles_) {
        std::error_code ec;
        const std::string file = Folder() + name;
        // remove returns false both for a missing file and for one it could not delete, so exists
        // tells them apart: a missing file leaves the log, while a locked or protected one stays
        // listed.
        const bool gone = !Protected(name) && (fs::remove(file, ec) || !fs::exists(file, ec));
        if (!gone) kept.push_back(name);
    }
    recFiles_ = kept;
    SaveLog();
    recFileText_ = recFiles_.empty() ? std::string() : recFiles_.front();
    Changed();
}

std::string TRecorderModel::SaveAsSource() const
{
    const std::string source = Folder() + recFileText_;
    return !recFileText_.empty() && FileExists(source) ? source : std::string();
}

std::string TRecorderModel::SaveAsFilter(int& filterIndex) const
{
    const std::string mp3 = UIStr[101] + " (*.mp3)|*.mp3|" + UIStr[49] + " (*.*)|*.*";
    if (LowerCase(ExtractFileExt(recFileText_)) == ".mp3") {
        filterIndex = 1;
        return mp3;
    }
    // The filter index counts from 1, so for a WAV recording 2 selects the MP3 entry, and
    // accepting the suggestion leads to a conversion.
    filterIndex = 2;
    return UIStr[100] + " (*.wav)|*.wav|" + mp3;
}

void TRecorderModel::SaveAs(const std::string& target)
{
    const std::string source = SaveAsSource();
    if (source.empty() || target.empty() || SameFile(source, target)) return;
    const bool convert = coder_ && LowerCase(ExtractFileExt(source)) == ".wav" &&
                         LowerCase(ExtractFileExt(target)) == ".mp3";
    // Written beside the target and renamed only when complete: a cancelled or failed save
    // leaves any file of that name as it was.
    const std::string partial = target + ".part";
    std::error_code ec;
    // Every other pairing of extensions is a plain copy, even when they differ. Errors of the copy
    // or the rename reach the caller as exceptions.
    if (!convert) {
        fs::copy_file(source, partial, fs::copy_options::overwrite_existing);
        fs::rename(partial, target);
        return;
    }
    // Process may let messages through, so whatever could start a recording or a second save is
    // switched off for the duration.
    enabled_.start = enabled_.path = enabled_.locate = enabled_.saveAs = enabled_.recFiles =
        enabled_.attributes = enabled_.format = false;
    tempPathLabel_ = UIStr[102];
    converting_ = true;
    cancelled_ = false;
    progress_ = 0;
    convertSource_ = source;
    convertTarget_ = target;
    Changed();
    bool done = false;
    try {
        bool ended = false;
        // The callback refers to a local variable, so it has to be removed on both ways out, after
        // Process and in the handler below.
        coder_->OnEndProcess = [&ended] { ended = true; };
        coder_->SetInputFiles({source});
        coder_->SetOutputFiles({partial});
        coder_->Process();
        coder_->OnEndProcess = nullptr;
        // Both conditions are needed: Process may return without having reached its end, and a
        // cancel may come in just as it finishes.
        if (ended && !cancelled_) {
            fs::rename(partial, target);
            done = true;
        }
    } catch (...) {
        coder_->OnEndProcess = nullptr;
        fs::remove(partial, ec);
        EndConversion();
        throw;
    }
    if (!done) fs::remove(partial, ec);
    EndConversion();
}

void TRecorderModel::EndConversion()
{
    if (!converting_) return;
    converting_ = false;
    progress_ = 0;
    tempPathLabel_ = UIStr[103];
    convertSource_.clear();
    convertTarget_.clear();
    // The controls come back only if no recording is running; otherwise StopRecording turns them
    // on later.
    const bool recording = enabled_.stop;
    enabled_.start = enabled_.path = enabled_.locate = enabled_.saveAs = enabled_.recFiles =
        enabled_.attributes = enabled_.format = !recording;
    Changed();
}

// Only asks the encoder to stop. SaveAs is still inside Process, and it removes the partial file
// and ends the conversion once that returns.
void TRecorderModel::CancelConversion()
{
    if (!converting_ || !coder_) return;
    cancelled_ = true;
    coder_->Cancel();
    Changed();
}

// Both calls do nothing when idle, so this may be called ahead of the destructor, which calls it
// again.
void TRecorderModel::CloseDown()
{
    StopRecording();
    CancelConversion();
}

std::string TRecorderModel::WriteMixerReport()
{
    std::vector<std::string> lines;
    auto add = [&lines](int tabs, const std::string& text) {
        lines.push_back(std::string(size_t(tabs), '\t') + text);
    };
    auto addControls = [&add](const TMixerControls& controls, int tabs) {
        for (int k = 0; k < controls.GetCount(); ++k) {
            const MixerControl* c = controls.GetItem(k);
            add(tabs, "CrNum:" + std::to_string(k));
            add(tabs + 1, "CrN:" + c->szName);
            add(tabs + 1, "CrCT: 0x" + Hex(c->dwControlType));
        }
    };
    // A mixer object of its own, so walking through all mixers does not move mixer_ away from the
    // chosen device.
    TAudioMixer mixer(s_.audio.CreateMixer());
    for (int m = 0; m < mixer.MixerCount(); ++m) {
        mixer.SetMixerId(m);
        if (mixer.MixerId() != m) continue;
        add(0, "ID:" + std::to_string(m));
        add(1, "PN:" + mixer.ProductName());
        add(1, "NOL:" + std::to_string(mixer.NumberOfLine()));
        const TMixerDestinations& dests = mixer.Destinations();
        for (int d = 0; d < dests.GetCount(); ++d) {
            const TMixerDestination* dest = dests.GetItem(d);
            add(1, "DNum:" + std::to_string(d));
            add(2, "DN:" + dest->Data.szName);
            add(2, "DCT:0x" + Hex(dest->Data.dwComponentType));
            add(2, "DTN: " + dest->Data.Target.szPname);
            add(2, "DTT:0x" + Hex(dest->Data.Target.dwType));
            addControls(dest->Controls, 3);
            for (int c = 0; c < dest->Connections.GetCount(); ++c) {
                const TMixerConnection* con = dest->Connections.GetItem(c);
                add(2, "CNum: " + std::to_string(c));
                add(3, "CN: " + con->Data.szName);
                add(3, "CCT: 0x" + Hex(con->Data.dwComponentType));
                addControls(con->Controls, 3);
            }
        }
    }
    IWaveInDevice& in = waveIn_->Device();
    for (int i = 0, n = in.GetNumDevs(); i < n; ++i) {
        WaveInCaps caps;
        // A device that does not give its capabilities is left out of the report.
        if (in.GetDevCaps(uint32_t(i), caps) != MMSYSERR_NOERROR) continue;
        add(0, caps.szPname);
        add(1, "MID=" + std::to_string(caps.wMid));
        add(1, "PID=" + std::to_string(caps.wPid));
        add(1, "DV=" + std::to_string(caps.vDriverVersion));
        add(1, "PN=" + caps.szPname);
        add(1, "F=" + std::to_string(caps.dwFormats));
        add(1, "Ch=" + std::to_string(caps.wChannels));
        add(1, "R=" + std::to_string(caps.wReserved1));
    }
    // With neither a mixer nor an input device to describe, no file is written and the empty
    // result tells the caller so.
    if (lines.empty()) return {};
    const std::string file = GetAppPath() + "Temp.txt";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
    return out ? file : std::string();
}

}  // namespace sorvel
