/*
 * Reads, writes and repairs WAV files, and moves sound between them and wave devices. A capture
 * passes each filled buffer from the device to OnData and then to the file, and queues it again; a
 * playback reads blocks from the file and queues a new one for each the device finishes. Both
 * directions share the buffer list and active_ of TWave: a completion counts only while active_ is
 * set and its header is still in the list. Stopping therefore clears active_ before it resets the
 * device. During a write the header on disk is refreshed about once per second of sound, and the
 * repair functions bring headers that fell behind up to the file's length.
 */
#include "recording/WaveUnit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/LogU.h"

namespace sorvel {
namespace {

// A TSamplesPerSec value is a position in this table, so the order must stay in step with that
// enumeration.
constexpr uint32_t kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};
// Playback hands the device blocks of this size, two at a time.
constexpr int64_t kPlayBlock = 102400;
// The most sound a WAV holds: its RIFF size (sound + 50) must fit in 32 bits.
constexpr int64_t kMaxWaveData = 0xFFFFFFFFll - 50;

void Put16(std::string& out, uint16_t v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

// Low byte first whatever the machine's own order, as WAV demands: 44100 (0xAC44) becomes 44 AC 00
// 00.
void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

uint16_t Get16(const unsigned char* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t Get32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Written field by field, so padding and byte order of the struct play no part. These 18 bytes
// must keep the order and offsets that ReadHeader and RepairWaveFile read back.
std::string FormatBytes(const WaveFormat& f)
{
    std::string out;
    Put16(out, f.wFormatTag);
    Put16(out, f.nChannels);
    Put32(out, f.nSamplesPerSec);
    Put32(out, f.nAvgBytesPerSec);
    Put16(out, f.nBlockAlign);
    Put16(out, f.wBitsPerSample);
    Put16(out, f.cbSize);
    return out;
}

// Symbolic links are followed; a folder or an empty name counts as no file.
bool FileExists(const std::string& name)
{
    struct stat st;
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "F/rec.wav", part 2 -> "F/rec_2.wav".
std::string PartFileName(const std::string& first, int part)
{
    const std::filesystem::path p(first);
    return (p.parent_path() /
            (p.stem().string() + "_" + std::to_string(part) + p.extension().string()))
        .string();
}

}  // namespace

uint32_t SamplesPerSecValue(TSamplesPerSec value)
{
    return kRates[std::clamp(int(value), 0, int(std::size(kRates)) - 1)];
}

// The layout is fixed at 58 bytes: the format at offset 20, "fact" at 38, the "data" size at 54.
// RepairWaveFile reads those offsets directly and compares whole headers, so a change here must be
// made there and in kWaveHeaderSize too. The RIFF size leaves out its own first 8 bytes, hence 58
// - 8 = 50 on top of the sound.
std::string WaveFileHeader(const WaveFormat& format, uint32_t dataBytes)
{
    std::string h = "RIFF";
    Put32(h, dataBytes + 50);
    h += "WAVEfmt ";
    Put32(h, 18);
    h += FormatBytes(format);
    h += "fact";
    Put32(h, 4);
    // Counts sample frames: 176400 bytes with 4-byte blocks give 44100. A format without a block
    // size gives 0 instead of a division by zero.
    Put32(h, format.nBlockAlign ? dataBytes / format.nBlockAlign : 0);
    h += "data";
    Put32(h, dataBytes);
    return h;
}

// --- TWaveFileStream ---------------------------------------------------------------------------

TWaveFileStream::TWaveFileStream(const std::string& fileName, bool writeMode,
                                 const WaveFormat& format)
    : writeMode_(writeMode), format_(format), fileName_(fileName)
{
    // Write mode empties an existing file of that name at once.
    file_ = std::fopen(fileName.c_str(), writeMode ? "w+b" : "rb");
    if (!file_) {
        const std::string reason = std::strerror(errno);
        if (writeMode) throw EFileError("Cannot create file \"" + fileName + "\". " + reason);
        throw EFileError("Cannot open file \"" + fileName + "\". " + reason);
    }
    try {
        if (writeMode) {
            dataStart_ = readPos_ = writePos_ = headerPos_ = kWaveHeaderSize;
            WriteHeader();
        } else {
            ReadHeader();
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the file has to
        // be closed here.
        std::fclose(file_);
        throw;
    }
}

// The last header write takes in the sound added since the previous refresh, which is up to a
// second's worth. A failure is only logged, because an exception leaving a destructor would end
// the program.
TWaveFileStream::~TWaveFileStream()
{
    if (writeMode_) {
        try {
            WriteHeader();
        } catch (const std::exception& e) {
            LogE("Closing " + fileName_, e);
        }
    }
    std::fclose(file_);
}

void TWaveFileStream::WriteHeader()
{
    // The size is capped so that adding 50 for the RIFF field cannot wrap around 32 bits.
    const std::string header =
        WaveFileHeader(format_, uint32_t(std::clamp<int64_t>(DataSize(), 0, kMaxWaveData)));
    if (::fseeko(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(header.data(), 1, header.size(), file_) != header.size() ||
        std::fflush(file_) != 0)
        throw EWriteError("Stream write error");
    // Remembers how far the header now counts; Write compares against it to decide when the next
    // refresh is due.
    headerPos_ = writePos_;
}

void TWaveFileStream::ReadExact(void* buffer, size_t count)
{
    if (std::fread(buffer, 1, count, file_) != count) throw EReadError("Stream read error");
}

void TWaveFileStream::Skip(int64_t count)
{
    if (::fseeko(file_, count, SEEK_CUR) != 0) throw EReadError("Stream read error");
}

// Walks the chunks until "data" and leaves the file there; other chunks before it are skipped. A
// file without a "data" chunk ends in EReadError, since reading the next chunk head fails at the
// end.
void TWaveFileStream::ReadHeader()
{
    if (::fseeko(file_, 0, SEEK_END) == 0) fileLength_ = ::ftello(file_);
    ::fseeko(file_, 0, SEEK_SET);
    unsigned char riff[12];
    ReadExact(riff, 12);
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        throw EWaveFileException(SInvalidWaveFile);
    for (;;) {
        unsigned char chunk[8];
        ReadExact(chunk, 8);
        // Kept in 64 bits, so that rounding an odd size up to even (5 to 6) cannot wrap for
        // 0xFFFFFFFF.
        const int64_t size = Get32(chunk + 4);
        const int64_t padded = size + (size & 1);  // chunks are word-aligned
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Only the 18 bytes of the basic record are kept; a short (16-byte) one has no
            // cbSize, a longer (extensible) one is skipped past.
            unsigned char f[18] = {};
            const int64_t take = std::min<int64_t>(size, 18);
            ReadExact(f, size_t(take));
            format_ = WaveFormat{Get16(f),      Get16(f + 2),  Get32(f + 4), Get32(f + 8),
                                 Get16(f + 12), Get16(f + 14), Get16(f + 16)};
            Skip(padded - take);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            dataStart_ = readPos_ = writePos_ = ::ftello(file_);
            dataChunkSize_ = size;
            return;
        } else {
            Skip(padded);
            // Seeking past the end of a file succeeds, so a chunk size that overshoots has to be
            // caught by comparing positions.
            if (::ftello(file_) > fileLength_) throw EReadError("Stream read error");
        }
    }
}

// When writing, this is what has been written so far. When reading, the size in the header is
// trusted only as far as the file reaches: a chunk claiming 1000 bytes in a 458-byte file with its
// sound at 58 gives 400.
int64_t TWaveFileStream::DataSize() const
{
    if (writeMode_) return writePos_ - dataStart_;
    return std::clamp<int64_t>(std::min(dataChunkSize_, fileLength_ - dataStart_), 0, fileLength_);
}

int64_t TWaveFileStream::Write(const void* buffer, int64_t count)
{
    if (count < 1) return -1;
    // WriteHeader leaves the file position just behind the header, so each write has to seek back
    // to the end of the sound.
    if (::fseeko(file_, writePos_, SEEK_SET) != 0) throw EWriteError("Stream write error");
    const size_t written = std::fwrite(buffer, 1, size_t(count), file_);
    // Advanced before the check, so after a short write the header written on closing still counts
    // the bytes that did get out.
    writePos_ += int64_t(written);
    if (written != size_t(count)) throw EWriteError("Stream write error");
    fileLength_ = std::max(fileLength_, writePos_);
    // The header never counts sound that is not on the disk yet.
    if (writePos_ - headerPos_ >= std::max<int64_t>(format_.nAvgBytesPerSec, 1)) {
        // The sound must reach the disk before the header that counts it. With 44100 Hz, 16 bit,
        // stereo this happens after every 176400 bytes or more.
        if (std::fflush(file_) != 0 || ::fdatasync(::fileno(file_)) != 0)
            throw EWriteError("Stream write error");
        WriteHeader();
    }
    return int64_t(written);
}

// May return fewer bytes than asked for at the end of the file, unlike ReadExact, which throws. A
// count below 1 gives -1 and leaves the position and the end mark alone.
int64_t TWaveFileStream::Read(void* buffer, int64_t count)
{
    if (count < 1) return -1;
    if (::fseeko(file_, readPos_, SEEK_SET) != 0) throw EReadError("Stream read error");
    const size_t read = std::fread(buffer, 1, size_t(count), file_);
    readPos_ += int64_t(read);
    eof_ = readPos_ >= fileLength_;
    return int64_t(read);
}

// Returns true only when a new header was written and synced to disk. A file that cannot be
// opened, has another layout, or already counts all its sound is left as it is.
bool RepairWaveFile(const std::string& fileName)
{
    std::FILE* f = std::fopen(fileName.c_str(), "r+b");
    if (!f) return false;
    unsigned char h[kWaveHeaderSize];
    bool repaired = false;
    if (std::fread(h, 1, sizeof h, f) == sizeof h && ::fseeko(f, 0, SEEK_END) == 0) {
        const int64_t length = ::ftello(f);
        const WaveFormat format{Get16(h + 20), Get16(h + 22), Get32(h + 24), Get32(h + 28),
                                Get16(h + 32), Get16(h + 34), Get16(h + 36)};
        // The 18 format bytes are left out of this test: they must hold a usable format even when
        // the rest of the header is blank, as nothing else tells how to read the sound.
        const bool zeros = std::all_of(h, h + 20, [](unsigned char c) { return c == 0; }) &&
                           std::all_of(h + 38, h + 58, [](unsigned char c) { return c == 0; });
        // Only this program's layout, with sizes that fall short of the file's length.
        const std::string ours = WaveFileHeader(format, Get32(h + 54));
        // Rebuilding the header from its own format and size and getting the same 58 bytes proves
        // the layout; a file with extra chunks in front of the sound fails here.
        const bool stale = std::memcmp(h, ours.data(), kWaveHeaderSize) == 0;
        int64_t sound = std::min(length - kWaveHeaderSize, kMaxWaveData);
        // Drops a partly written last block: 1005 bytes with 4-byte blocks count as 1004.
        if (format.nBlockAlign > 0) sound -= sound % format.nBlockAlign;
        const bool pcm = format.wFormatTag == 1 && format.nChannels >= 1 && format.nChannels <= 2 &&
                         format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8;
        // Sizes are only ever raised. A properly closed recording has a size equal to its sound
        // and is not touched.
        if ((zeros || stale) && pcm && format.nBlockAlign > 0 && sound > int64_t(Get32(h + 54))) {
            const std::string header = WaveFileHeader(format, uint32_t(sound));
            repaired = ::fseeko(f, 0, SEEK_SET) == 0 &&
                       std::fwrite(header.data(), 1, header.size(), f) == header.size() &&
                       std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
        }
    }
    std::fclose(f);
    return repaired;
}

// Looks at the folder itself, not its subfolders, and takes the extension in any case. A folder
// that cannot be listed ends the loop without an exception, and one file that cannot be repaired
// does not stop the others.
void RepairWaveFiles(const std::string& folder)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (ext == ".wav" && it->is_regular_file(ec)) RepairWaveFile(it->path().string());
    }
}

// --- TWave -------------------------------------------------------------------------------------

TSamplesPerSec TWave::SamplesPerSec() const
{
    // A rate outside the list reads as the nearest one in it.
    int best = 0;
    // The strict comparison gives a tie to the lower rate; 45000 reads as 44100, being 900 away
    // from it and 3000 from 48000.
    for (int i = 1; i < int(std::size(kRates)); ++i)
        if (std::abs(int64_t(kRates[i]) - format_.nSamplesPerSec) <
            std::abs(int64_t(kRates[best]) - format_.nSamplesPerSec))
            best = i;
    return TSamplesPerSec(best);
}

void TWave::SetSamplesPerSec(TSamplesPerSec value)
{
    // Compares with the real rate rather than the nearest listed one, so choosing 44100 while the
    // format holds 45000 does install 44100.
    if (SamplesPerSecValue(value) == format_.nSamplesPerSec) return;
    InstallFormat(SamplesPerSecValue(value), format_.wBitsPerSample, format_.nChannels);
}

TBitsperSample TWave::BitsperSample() const
{
    return format_.wBitsPerSample == 16 ? bs16Bit : bs8Bit;
}

void TWave::SetBitsperSample(TBitsperSample value)
{
    if (value == BitsperSample()) return;
    InstallFormat(format_.nSamplesPerSec, value == bs16Bit ? 16 : 8, format_.nChannels);
}

TChannels TWave::Channels() const
{
    return format_.nChannels == 2 ? ctStereo : ctMono;
}

void TWave::SetChannels(TChannels value)
{
    if (value == Channels()) return;
    InstallFormat(format_.nSamplesPerSec, format_.wBitsPerSample, value == ctStereo ? 2 : 1);
}

// Derives the block and byte rates, which must agree with the other fields: 2 channels of 16 bits
// give 4-byte blocks, and at 44100 Hz 176400 bytes per second. If the restart throws, the new
// format stays installed.
void TWave::InstallFormat(uint32_t rate, uint16_t bits, uint16_t channels)
{
    WaveFormat f;
    f.wFormatTag = 1;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = uint16_t(channels * (bits / 8));
    f.nAvgBytesPerSec = f.nBlockAlign * rate;
    f.cbSize = 0;
    // A running device is reopened with the new format.
    const bool wasActive = active_;
    SetActive(false);
    format_ = f;
    SetActive(wasActive);
}

void TWave::Check(int result, const std::function<std::string(int)>& text)
{
    if (result != MMSYSERR_NOERROR) throw EWaveException(text(result));
}

// Each buffer has its own heap allocation, so its header keeps its address while the list grows.
// The device holds that address, and FindBuffer recognizes completions by it.
TWave::Buffer& TWave::NewBuffer(uint32_t size)
{
    auto buffer = std::make_unique<Buffer>();
    buffer->data = std::make_unique<char[]>(size);  // zeroed
    buffer->header.lpData = buffer->data.get();
    buffer->header.dwBufferLength = size;
    buffers_.push_back(std::move(buffer));
    return *buffers_.back();
}

TWave::Buffer* TWave::FindBuffer(const WaveHeader* header)
{
    for (auto& b : buffers_)
        if (&b->header == header) return b.get();
    return nullptr;
}

// Destroys the buffer along with its header, so the caller must not use the header afterwards.
bool TWave::ReleaseBuffer(const WaveHeader* header)
{
    const auto it = std::find_if(buffers_.begin(), buffers_.end(),
                                 [&](const auto& b) { return &b->header == header; });
    if (it == buffers_.end()) return false;
    buffers_.erase(it);
    return true;
}

// --- TWaveIn -----------------------------------------------------------------------------------

TWaveIn::TWaveIn(std::unique_ptr<IWaveInDevice> device)
    : device_(std::move(device)), fileDataLimit_(kMaxWaveData)
{
}

TWaveIn::~TWaveIn()
{
    try {
        StopCapture();
    } catch (const std::exception& e) {
        LogE("Stopping the capture", e);
    }
}

void TWaveIn::SetActive(bool value)
{
    if (value == active_) return;
    if (value)
        StartCapture();
    else
        StopCapture();
}

// Creates the file first, then opens the device, queues the buffers and starts it. On a failure
// everything is undone and the exception goes on to the caller, with active_ false again.
void TWaveIn::StartCapture()
{
    active_ = true;
    file_.reset();
    firstFileName_ = fileName_;
    filePart_ = 1;
    try {
        if (autoSaveFile_) file_ = std::make_unique<TWaveFileStream>(fileName_, true, format_);
    } catch (...) {
        active_ = false;
        throw;
    }
    if (device_->IsOpen()) return;
    const auto text = [this](int r) { return device_->GetErrorText(r); };
    try {
        const WaveFormat format = file_ ? file_->Format() : format_;
        Check(device_->Open(deviceId_, format, [this](WaveHeader* h) { BufferDone(h); }), text);
        // Each buffer holds one second of sound, so OnData and the file get their data in steps of
        // up to a second.
        bufferBytes_ = format.nAvgBytesPerSec;
        for (int i = 0; i < bufferCount_; ++i)
            Check(device_->AddBuffer(&NewBuffer(bufferBytes_).header), text);
        Check(device_->Start(), text);
    } catch (...) {
        active_ = false;
        // The device is reset and closed before the buffers are freed, because it still holds
        // pointers to those already queued.
        if (device_->IsOpen()) {
            device_->Reset();
            device_->Close();
        }
        buffers_.clear();
        // The file made for the capture stays a valid, empty WAV.
        file_.reset();
        throw;
    }
}

void TWaveIn::StopCapture()
{
    active_ = false;
    // Destroying the stream writes its final header, so the file is complete even if the device
    // calls below throw.
    file_.reset();
    if (!device_->IsOpen()) return;
    // What the device hands back (the buffer being filled among them) is not delivered: the
    // session ends before its completions arrive.
    device_->Reset();
    buffers_.clear();
    device_->Close();
}

// Handles one filled buffer: OnData sees the sound first, then the file gets it, and the buffer
// goes back to the device. Without that last step the device would run out of buffers.
void TWaveIn::BufferDone(WaveHeader* header)
{
    if (!active_) {
        ReleaseBuffer(header);
        return;
    }
    // A header no longer in the list belongs to a capture already ended; its memory may be gone,
    // so it is only compared by address.
    if (!FindBuffer(header)) return;
    if (OnData) OnData(header->lpData, int(header->dwBytesRecorded));
    // OnData may have stopped the capture; its buffers are gone then.
    if (!active_ || !FindBuffer(header)) return;
    if (autoSaveFile_ && file_) SaveToFile(header->lpData, header->dwBytesRecorded);
    std::memset(header->lpData, 0, bufferBytes_);
    header->dwBufferLength = bufferBytes_;
    header->dwBytesRecorded = 0;
    header->dwUser = 0;
    header->dwFlags = 0;
    header->dwLoops = 0;
    Check(device_->AddBuffer(header), [this](int r) { return device_->GetErrorText(r); });
}

// Goes on in a new part when the next buffer would not fit. At 176400 bytes per second 24347 full
// buffers fit in one WAV, about 6 hours 45 minutes, and the next opens "rec_2.wav".
void TWaveIn::SaveToFile(const char* data, uint32_t count)
{
    if (count == 0) return;
    // An empty file takes its first buffer even above the limit; otherwise each part would be left
    // empty for the next.
    if (file_->DataSize() + count > fileDataLimit_ && file_->DataSize() > 0) {
        const WaveFormat format = file_->Format();
        file_.reset();
        // Built from the first name, so the third part is "rec_3.wav" and not "rec_2_3.wav".
        // fileName_ moves on to the part being written.
        fileName_ = PartFileName(firstFileName_, ++filePart_);
        file_ = std::make_unique<TWaveFileStream>(fileName_, true, format);
    }
    file_->Write(data, count);
}

// --- TWaveOut ----------------------------------------------------------------------------------

TWaveOut::TWaveOut(std::unique_ptr<IWaveOutDevice> device) : device_(std::move(device)) {}

TWaveOut::~TWaveOut()
{
    try {
        StopPlayback();
    } catch (const std::exception& e) {
        LogE("Stopping the sound", e);
    }
}

void TWaveOut::SetActive(bool value)
{
    if (value == active_) return;
    if (value)
        StartPlayback();
    else
        StopPlayback();
}

void TWaveOut::PlayOnce(const std::string& fileName)
{
    Play({fileName}, false);
}

void TWaveOut::PlayLoop(const std::string& fileName)
{
    Play({fileName}, true);
}

void TWaveOut::PlayInOrder(const std::vector<std::string>& fileNames)
{
    Play(fileNames, false);
}

// Names that are not existing files are dropped first; if none remain, whatever is playing goes on
// undisturbed.
void TWaveOut::Play(std::vector<std::string> fileNames, bool repeated)
{
    std::erase_if(fileNames, [](const std::string& name) { return !FileExists(name); });
    if (fileNames.empty()) return;
    // Has to come before the list is filled, because StopPlayback empties following_.
    if (active_) Stop();
    repeated_ = repeated;
    fileName_ = fileNames.front();
    following_.assign(fileNames.begin() + 1, fileNames.end());
    Start();
}

void TWaveOut::StartPlayback()
{
    active_ = true;
    file_.reset();
    if (!FileExists(fileName_)) return;  // active with nothing to play
    try {
        // A single file that cannot be read throws to the caller; in a list such a file is logged
        // and passed over, and the first readable one starts.
        if (following_.empty()) {
            file_ = std::make_unique<TWaveFileStream>(fileName_, false);
        } else {
            following_.insert(following_.begin(), fileName_);
            file_ = TakeReadable();
            if (!file_) return;
            fileName_ = file_->FileName();
        }
        if (device_->IsOpen()) return;
        Check(device_->Open(deviceId_, file_->Format(), [this](WaveHeader* h) { BufferDone(h); }),
              [this](int r) { return device_->GetErrorText(r); });
        openFormat_ = file_->Format();
        // Two blocks are queued so that one plays while the other waits; BufferDone then adds one
        // for each that finishes.
        QueueBlock();
        QueueBlock();
    } catch (...) {
        active_ = false;
        if (device_->IsOpen()) {
            device_->Reset();
            device_->Close();
        }
        buffers_.clear();
        following_.clear();
        file_.reset();
        throw;
    }
}

// A name leaves the list before it is tried, so an unreadable file is not tried twice. Null means
// the list is used up.
std::unique_ptr<TWaveFileStream> TWaveOut::TakeReadable()
{
    while (!following_.empty()) {
        const std::string name = following_.front();
        following_.erase(following_.begin());
        try {
            return std::make_unique<TWaveFileStream>(name, false);
        } catch (const std::exception& e) {
            LogE("Playing " + name, e);
        }
    }
    return nullptr;
}

// Moves on to the next file without reopening the device, which works only when its format matches
// the one the device was opened with.
bool TWaveOut::OpenFollowing()
{
    std::unique_ptr<TWaveFileStream> next = TakeReadable();
    if (!next) return false;
    const WaveFormat& f = next->Format();
    if (f.wFormatTag != openFormat_.wFormatTag || f.nChannels != openFormat_.nChannels ||
        f.nSamplesPerSec != openFormat_.nSamplesPerSec ||
        f.wBitsPerSample != openFormat_.wBitsPerSample ||
        f.nBlockAlign != openFormat_.nBlockAlign) {
        // Put back at the front, so BufferDone finds it once the queued blocks have played out and
        // starts it with the device reopened.
        following_.insert(following_.begin(), next->FileName());
        return false;
    }
    fileName_ = next->FileName();
    file_ = std::move(next);
    return true;
}

void TWaveOut::StopPlayback()
{
    // Cleared before the reset, so completions arriving from it neither queue new blocks nor
    // report OnDone.
    active_ = false;
    following_.clear();
    file_.reset();
    if (!device_->IsOpen()) return;
    device_->Reset();
    buffers_.clear();
    device_->Close();
}

// Queues the next block of sound, moving on through the list as files run out; returns without
// queueing when nothing is left for the open device.
void TWaveOut::QueueBlock()
{
    if (!file_) return;
    std::string bytes;
    for (;;) {
        if (file_->Eof() && repeated_) file_->Rewind();
        // The read position counts from the start of the file and the data size from the start
        // of the sound, so the last block stops short of the end by the header and 200 bytes; the
        // tail of a file is never played.
        int64_t blockSize = kPlayBlock;
        const int64_t rest = file_->DataSize() - file_->ReadPosition();
        // With 200000 bytes of sound behind a 58-byte header, the first block is 102400 bytes and
        // leaves 97542, so the second is 97342. The rest is then 200, the block size 0, and Read
        // answers -1.
        if (rest <= kPlayBlock) blockSize = rest - 200;
        bytes.assign(size_t(std::max<int64_t>(blockSize, 0)), '\0');
        const int64_t read = file_->Eof() ? 0 : file_->Read(bytes.data(), blockSize);
        // A short block is the last one of the file, so a loop starts over from here.
        if (repeated_ && blockSize < kPlayBlock) file_->Rewind();
        if (read >= 1) {
            bytes.resize(size_t(read));
            break;
        }
        // This file has given all it plays: the next one in order goes on from here.
        if (repeated_ || !OpenFollowing()) return;
    }
    if (!active_) throw EWaveException(SNotActive);
    Buffer& buffer = NewBuffer(uint32_t(bytes.size()));
    std::memcpy(buffer.data.get(), bytes.data(), bytes.size());
    buffer.header.dwBytesRecorded = uint32_t(bytes.size());
    Check(device_->Write(&buffer.header), [this](int r) { return device_->GetErrorText(r); });
}

void TWaveOut::BufferDone(WaveHeader* header)
{
    if (!FindBuffer(header)) return;
    // The new block is queued before the finished one is released, so an empty list below means
    // that nothing more could be queued.
    if (active_) QueueBlock();
    ReleaseBuffer(header);
    if (!active_ || !buffers_.empty()) return;
    if (!following_.empty()) {
        // The next file needs the device opened for its own format.
        try {
            // Play takes the list by value, so the stop inside it can empty following_ without
            // losing the names.
            Play(following_, false);
        } catch (const std::exception& e) {
            LogE("Playing " + fileName_, e);
        }
        // Only when the next file did not start does control fall through and report the end.
        if (Playing()) return;
    }
    if (OnDone) OnDone();
}

}  // namespace sorvel
