#pragma once
// The recorder behind its window: the wave-in devices paired with their mixers, the recording
// destination and source line with its level, WAV or MP3 with the sample format, the recording
// folder with its log "RecLog.txt", starting and stopping a capture (live MP3 encoding in
// encoder-sized chunks), playing, deleting and converting recordings, the mixer report and the
// [Record] settings. It holds what the window shows; the window draws it after every change and
// forwards the user's actions. No Qt: tests drive it with fake devices and a fake encoder.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/audio/AudioDevices.h"
#include "recording/AudioMixerU.h"
#include "recording/LameCoder.h"
#include "recording/WaveUnit.h"

namespace sorvel {

class IniFile;

// What the recorder asks of the rest of the program.
class IRecorderHost {
public:
    virtual ~IRecorderHost() = default;
    // The name of what plays; recordings are named after it.
    virtual std::string GetPlayingName() = 0;
    // Plays a recording.
    virtual void PlayUrl(const std::string& fileName) = 0;
    // The main window's recording picture: on while recording.
    virtual void ShowRecordState(bool recording) = 0;
    // The user stopped a recording with the Stop button.
    virtual void NotifyUserRecordStop() = 0;
};

class NullRecorderHost : public IRecorderHost {
public:
    std::string GetPlayingName() override { return {}; }
    void PlayUrl(const std::string&) override {}
    void ShowRecordState(bool) override {}
    void NotifyUserRecordStop() override {}
};

struct TRecorderServices {
    IAudioDevices& audio;
    IRecorderHost& host;
    // The encoder; none (or an ELameError) leaves the recorder without MP3.
    std::function<std::unique_ptr<ILameApi>()> loadEncoder = [] { return LoadLame(); };
    // "yyyy-mm-dd hh.nn.ss" of now.
    std::function<std::string()> timeStamp = {};
    // Times the recording; null: the steady clock.
    const IMonotonicClock* clock = nullptr;
    // The user's preferred recording device name; empty: none.
    std::function<std::string()> preferredDevice = {};
    // Runs between the chunks of a conversion (the window's message pump).
    std::function<void()> processMessages = {};
};

// The number of rows of the sample-format list and the one chosen by default.
inline constexpr int kFormatRowCount = 40;
inline constexpr int kDefaultFormatRow = 31;  // 44100 Hz, 16 bit, stereo
inline constexpr int kTrackMax = 65535;
// The level a default source is set to: the sound server's full level, so what plays is recorded
// as loud as it plays (the server's volume scale is cubic: a tenth of the range is near silence).
inline constexpr int kDefaultLevel = kTrackMax;

// The text of a row of the format list, in the current language.
std::string FormatRowText(int row);
// A file name made from what plays: the name cleaned, its extension replaced by " <stamp>.wav"
// (or ".mp3").
std::string MakeRecordFileName(const std::string& name, const std::string& stamp, bool mp3);
// The size label: "1,234.56 MB".
std::string SizeText(int64_t bytes);

// Repairs the WAV files a killed recording left in the recording folder the user's settings
// name (RepairWaveFiles), at start, before anything records.
void RepairInterruptedRecordings(const IniFile& userIni);

class TRecorderModel {
public:
    struct Enabled {
        bool start = true, stop = false, path = true, saveAs = true, recFiles = true, locate = true,
             attributes = true, format = true, defaultButton = true, device = true,
             destination = true, connection = true, report = true;
    };

    explicit TRecorderModel(TRecorderServices services);
    ~TRecorderModel();
    TRecorderModel(const TRecorderModel&) = delete;
    TRecorderModel& operator=(const TRecorderModel&) = delete;

    // Runs after every change of what the window shows.
    std::function<void()> OnChanged;

    // --- What the window shows
    const std::vector<std::string>& Devices() const { return devices_; }
    int DeviceIndex() const { return deviceIndex_; }
    const std::vector<std::string>& Destinations() const { return destinations_; }
    int DestinationIndex() const { return destinationIndex_; }
    const std::vector<std::string>& Connections() const { return connections_; }
    int ConnectionIndex() const { return connectionIndex_; }
    int Level() const { return level_; }  // 0..kTrackMax, the top of the slider is loud
    bool SelectMute() const { return selectMute_; }
    int FileFormat() const { return format_; }  // 0 WAV, 1 MP3
    const std::vector<std::string>& FormatRows() const { return formatRows_; }
    int FormatRow() const { return formatRow_; }
    const std::string& Path() const { return path_; }
    const std::vector<std::string>& RecFiles() const { return recFiles_; }
    const std::string& RecFileText() const { return recFileText_; }
    const Enabled& Controls() const { return enabled_; }
    bool Converting() const { return converting_; }
    int Progress() const { return progress_; }
    const std::string& TempPathLabel() const { return tempPathLabel_; }
    const std::string& SizeLabel() const { return sizeLabel_; }
    const std::string& TimeLabel() const { return timeLabel_; }
    bool HasCoder() const { return coder_ != nullptr; }
    // The encoder and its settings; none without the encoder library.
    TLameCoder* Coder() { return coder_.get(); }
    bool Recording() const { return enabled_.stop; }
    const std::string& RecordingFile() const { return recordingFile_; }
    TWaveIn& WaveIn() { return *waveIn_; }

    // The texts of the program (the format list, the path label) again, after a language switch.
    void Retranslate();

    // --- Settings ([Record] of the user's settings file)
    void LoadSettings(const IniFile& ini);
    void SaveSettings(IniFile& ini) const;

    // --- The user's choices
    void DeviceChange(int index);
    void DestinationChange(int index);
    void ConnectionChange(int index);
    // From the slider: the level its position stands for.
    void SetLevel(int level);
    void SetSelectMute(bool on);
    void DefaultClick();
    void FormatClick(int format);
    void AttributesChange(int row);
    void SetPath(const std::string& path);
    void SetRecFileText(const std::string& text);
    void RecFileSelect(int index);

    // --- Commands
    // From the main window: false when there is no folder yet (it is set, nothing recorded, and
    // the window should be shown).
    bool StartRecording(const std::string& title);
    // From the scheduler: records what plays, into the default folder when none is set.
    void StartTimedRecording();
    void StartClick();
    // The Stop button: stops and tells the host.
    void StopClick();
    void StopRecording();
    void PlayClick();
    // Deletes the listed recordings (the window has asked). Names that cannot be deleted stay.
    void ClearRecordings();
    // The folder + the chosen name when that file exists, else "".
    std::string SaveAsSource() const;
    // The save dialog's filter ("Wave Files (*.wav)|*.wav|...") and the entry chosen (1-based).
    std::string SaveAsFilter(int& filterIndex) const;
    // Converts a WAV to MP3 (with the encoder) or copies; onto the source itself does nothing.
    // Conversion failures are thrown once the display is restored.
    void SaveAs(const std::string& target);
    void CancelConversion();
    // Writes the mixer report; its file name, or "" when there was nothing to report.
    std::string WriteMixerReport();
    // The program closes: the recording stops and a conversion is abandoned.
    void CloseDown();

    // The folder with a trailing "/" (the program's "Record" folder when none was set).
    std::string Folder() const;

private:
    int FillDevices();
    int FillDestinations();
    int FillConnections();
    int GetDefaultConnection(int dest);
    bool TrySelectDevice(int index);
    void SelectDefaultDevice();
    void SetLineVolume(int v);
    bool OpenDeviceMixer(int device);
    int ChosenDestination() const;
    void ApplyFormatRow(int row);
    void AddRecordToLog(const std::string& name);
    void SaveLog();
    void LoadLog();
    void SetRecordingControls(bool enabled);
    void StartCapture(const std::string& file, bool mp3);
    void RecordData(const char* data, int count);
    void EncodeChunk(const char* pcm);
    void WriteMp3(const uint8_t* bytes, uint32_t count);
    void ShowCounters(int64_t bytes);
    void EndConversion();
    bool Protected(const std::string& name) const;
    std::string TimeStamp() const;
    void Changed();

    TRecorderServices s_;
    SteadyClock steady_;
    std::unique_ptr<TAudioMixer> mixer_;
    std::unique_ptr<TWaveIn> waveIn_;
    std::unique_ptr<TLameCoder> coder_;

    std::vector<std::string> devices_;
    std::vector<int> deviceMixers_;  // per wave-in device: its mixer's number, or -1
    int deviceIndex_ = -1;
    std::vector<std::string> destinations_;
    std::vector<int> destinationTable_;  // per entry: the destination's position in the mixer
    int destinationIndex_ = -1;
    std::vector<std::string> connections_;
    int connectionIndex_ = -1;
    int level_ = kTrackMax;
    bool selectMute_ = true;
    int format_ = 0;
    std::vector<std::string> formatRows_;
    int formatRow_ = kDefaultFormatRow;
    std::string path_;
    std::vector<std::string> recFiles_;
    std::string recFileText_;
    Enabled enabled_;
    bool converting_ = false;
    int progress_ = 0;
    std::string tempPathLabel_;
    std::string sizeLabel_;
    std::string timeLabel_;

    // The running recording.
    std::string recordingFile_;
    bool mp3_ = false;
    std::FILE* mp3File_ = nullptr;
    std::vector<char> chunk_;
    std::vector<uint8_t> mp3Buffer_;
    size_t chunkBytes_ = 0;
    size_t waiting_ = 0;
    int64_t mp3Bytes_ = 0;
    int64_t wavBytes_ = 0;
    IMonotonicClock::TimePoint startTime_{};

    // The running conversion.
    std::string convertSource_;
    std::string convertTarget_;
    bool cancelled_ = false;
};

}  // namespace sorvel
