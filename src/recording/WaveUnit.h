#pragma once
// The sound-device components and the WAV file. TWaveIn captures PCM into a ring of one-second
// buffers, hands each filled one to OnData and can append it to a WAV file; TWaveOut plays a WAV
// file in blocks, once or in a loop. Everything runs on the main thread: the devices deliver
// their completions there.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/audio/WaveDevice.h"

namespace sorvel {

SORVEL_EXCEPTION(EWaveException, Exception);
SORVEL_EXCEPTION(EWaveFileException, Exception);

// The components' two fixed messages; not translated.
inline constexpr const char* SInvalidWaveFile = "无效的wave文件";
inline constexpr const char* SNotActive = "没有激活";

enum TSamplesPerSec { sp8k, sp11k, sp12k, sp16k, sp22k, sp24k, sp32k, sp44k, sp48k, sp96k };
enum TBitsperSample { bs8Bit, bs16Bit };
enum TChannels { ctMono, ctStereo };

// The rate of a TSamplesPerSec value in Hz.
uint32_t SamplesPerSecValue(TSamplesPerSec value);

// The header the program writes: RIFF, an 18-byte "fmt ", "fact" and the "data" chunk header.
inline constexpr int64_t kWaveHeaderSize = 58;

// A WAV file being written (its header final when it is destroyed) or read (its header checked
// and walked up to the "data" chunk when it is made). Positions are absolute byte offsets.
class TWaveFileStream {
public:
    // Write mode replaces the file and writes a header for no sound yet, brought up to date
    // after each second of sound written (the sound synced first), so a process killed while
    // writing leaves a file that plays up to its last second; read mode raises
    // EWaveFileException for a file that is not RIFF/WAVE and EReadError for one that ends
    // before its sound.
    TWaveFileStream(const std::string& fileName, bool writeMode, const WaveFormat& format = {});
    ~TWaveFileStream();
    TWaveFileStream(const TWaveFileStream&) = delete;
    TWaveFileStream& operator=(const TWaveFileStream&) = delete;

    // The bytes moved, or -1 for a count below 1 (the file untouched).
    int64_t Write(const void* buffer, int64_t count);
    int64_t Read(void* buffer, int64_t count);
    void Rewind() { readPos_ = dataStart_; }
    // Write mode: the bytes written after the header. Read mode: the "data" chunk's size, but no
    // more than the file holds after its start.
    int64_t DataSize() const;
    int64_t DataStart() const { return dataStart_; }
    int64_t ReadPosition() const { return readPos_; }
    bool Eof() const { return eof_; }
    const WaveFormat& Format() const { return format_; }
    const std::string& FileName() const { return fileName_; }

private:
    void ReadHeader();
    void ReadExact(void* buffer, size_t count);
    void Skip(int64_t count);
    // The header for the sound written so far.
    void WriteHeader();

    bool writeMode_;
    bool eof_ = false;
    WaveFormat format_;
    std::FILE* file_ = nullptr;
    int64_t dataStart_ = 0;
    int64_t readPos_ = 0;
    int64_t writePos_ = 0;
    int64_t headerPos_ = 0;  // write mode: where the sound ended when the header was written
    int64_t fileLength_ = 0;
    int64_t dataChunkSize_ = 0;
    std::string fileName_;
};

// The 58-byte header for a file of dataBytes of sound in format.
std::string WaveFileHeader(const WaveFormat& format, uint32_t dataBytes);

// A WAV file this program was writing when it was killed carries the sizes of the sound it had
// written up to a second before (or, from older versions, a header of zeros around its format):
// the header is written again with the sizes the file's length gives. False when the file is
// not such a file or is already whole.
bool RepairWaveFile(const std::string& fileName);
// RepairWaveFile on every ".wav" file of the folder.
void RepairWaveFiles(const std::string& folder);

class TWave {
public:
    virtual ~TWave() = default;
    TWave(const TWave&) = delete;
    TWave& operator=(const TWave&) = delete;

    bool GetActive() const { return active_; }
    // Starts or stops the device (each component its own way).
    virtual void SetActive(bool value) = 0;
    void Start() { SetActive(true); }
    void Stop() { SetActive(false); }

    // The format properties; setting one on a running component reopens its device.
    TSamplesPerSec SamplesPerSec() const;
    void SetSamplesPerSec(TSamplesPerSec value);
    TBitsperSample BitsperSample() const;
    void SetBitsperSample(TBitsperSample value);
    TChannels Channels() const;
    void SetChannels(TChannels value);
    const WaveFormat& Format() const { return format_; }

    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& value) { fileName_ = value; }
    uint32_t DeviceID() const { return deviceId_; }
    void SetDeviceID(uint32_t value) { deviceId_ = value; }

protected:
    struct Buffer {
        std::unique_ptr<char[]> data;
        WaveHeader header;
    };

    TWave() = default;
    void InstallFormat(uint32_t rate, uint16_t bits, uint16_t channels);
    // Throws EWaveException with the device's text for a failed result.
    static void Check(int result, const std::function<std::string(int)>& text);
    Buffer& NewBuffer(uint32_t size);
    // Frees a listed buffer; false when header is not one of ours.
    bool ReleaseBuffer(const WaveHeader* header);
    Buffer* FindBuffer(const WaveHeader* header);

    bool active_ = false;
    std::string fileName_;
    WaveFormat format_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    std::unique_ptr<TWaveFileStream> file_;
    uint32_t deviceId_ = WAVE_MAPPER;
};

// Captures from a wave-in device.
class TWaveIn : public TWave {
public:
    // Data: the captured bytes; Count: how many.
    using TWaveInEvent = std::function<void(const char* Data, int Count)>;

    explicit TWaveIn(std::unique_ptr<IWaveInDevice> device);
    ~TWaveIn() override;

    void SetActive(bool value) override;

    int BufferSize() const { return bufferCount_; }
    void SetBufferSize(int value) { bufferCount_ = value; }
    bool AutoSaveFile() const { return autoSaveFile_; }
    void SetAutoSaveFile(bool value) { autoSaveFile_ = value; }
    // The most sound one WAV file takes; a capture that would pass it closes the file with a
    // valid header and goes on in "<name>_2.wav", "<name>_3.wav"... (FileName follows). Just
    // under 4 GiB by default, the most the header's 32-bit sizes describe.
    void SetFileDataLimit(int64_t bytes) { fileDataLimit_ = bytes; }

    IWaveInDevice& Device() { return *device_; }

    TWaveInEvent OnData;

private:
    void StartCapture();
    void StopCapture();
    void BufferDone(WaveHeader* header);
    void SaveToFile(const char* data, uint32_t count);

    std::unique_ptr<IWaveInDevice> device_;
    uint32_t bufferBytes_ = 0;
    int bufferCount_ = 3;
    bool autoSaveFile_ = false;
    int64_t fileDataLimit_;
    std::string firstFileName_;  // the capture's file before any continuation
    int filePart_ = 1;
};

// Plays WAV files on a wave-out device.
class TWaveOut : public TWave {
public:
    explicit TWaveOut(std::unique_ptr<IWaveOutDevice> device);
    ~TWaveOut() override;

    void SetActive(bool value) override;

    bool Repeated() const { return repeated_; }
    void SetRepeated(bool value) { repeated_ = value; }

    // When the file exists: stops what plays and plays it once (or in a loop). A missing file
    // changes nothing, so a sound that plays goes on.
    void PlayOnce(const std::string& fileName);
    void PlayLoop(const std::string& fileName);
    // Plays the files once each, one after another on one open device: each one's sound follows
    // the one before at once, with no pause of the device's own between them (a file in another
    // format than the one before waits until that one has been heard). Missing files and files
    // that cannot be read are left out (the unreadable ones logged). OnDone comes after the last.
    void PlayInOrder(const std::vector<std::string>& fileNames);

    // Whether sound is still on its way to the speakers (a looping sound always is).
    bool Playing() const { return !buffers_.empty(); }
    // A sound played once has been heard to its end (the component stays active until stopped).
    std::function<void()> OnDone;

    IWaveOutDevice& Device() { return *device_; }

private:
    void Play(std::vector<std::string> fileNames, bool repeated);
    void StartPlayback();
    void StopPlayback();
    // The first of the files still to play in order that can be read, taken off the list (those
    // that cannot, logged and left out); null when none is left.
    std::unique_ptr<TWaveFileStream> TakeReadable();
    // The next file in order goes on where the open device's sound ends: false when none is left
    // or the next one needs the device opened anew.
    bool OpenFollowing();
    void QueueBlock();
    void BufferDone(WaveHeader* header);

    std::unique_ptr<IWaveOutDevice> device_;
    WaveFormat openFormat_;               // what the open device plays
    std::vector<std::string> following_;  // the files still to play in order
    bool repeated_ = false;
};

}  // namespace sorvel
