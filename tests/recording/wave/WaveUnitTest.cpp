// The wave components over devices the test drives: what a capture writes, how a file is played
// in blocks, and which WAV files are refused.
#include "recording/WaveUnit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/TempDir.h"
#include "support/audio/FakeAudioDevices.h"

namespace sorvel {
namespace {

using test::FakeWaveInDevice;
using test::FakeWaveOutDevice;
using test::ReadBytes;
using test::TempDir;

// Copies the bytes because fields such as the one at 42 are not aligned for a direct read. The
// value comes out in the host's byte order, which must be little-endian to match a WAV file.
// Callers check the file's size first, as nothing here guards the end of the string.
uint32_t U32(const std::string& s, size_t at)
{
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

uint16_t U16(const std::string& s, size_t at)
{
    uint16_t v;
    std::memcpy(&v, s.data() + at, 2);
    return v;
}

// The explicit length keeps the zero bytes: 100 becomes 64 00 00 00. Like U32, it relies on a
// little-endian host.
std::string Le32(uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// Builds one RIFF chunk. The default of declared means the true size of the body; another value
// lets a test claim more sound than the file holds.
std::string Chunk(const std::string& id, const std::string& body, uint32_t declared = ~0u)
{
    std::string c = id + Le32(declared == ~0u ? uint32_t(body.size()) : declared) + body;
    // Chunks start at even offsets, so an odd body gets a padding byte that its size leaves out: 9
    // bytes are stored as 10 under a size of 9.
    if (body.size() % 2) c.push_back('\0');
    return c;
}

// Builds the body of a PCM format chunk, where size picks the variant: 16 bytes end after the bit
// depth, 18 add cbSize, 40 add an extension as well. It must be at least 16, or the fields are cut
// off. Two channels of 16 bits give an alignment of 4 and, at 44100, 176400 bytes a second.
std::string FmtBody(uint16_t channels, uint32_t rate, uint16_t bits, size_t size)
{
    std::string f;
    const uint16_t align = uint16_t(channels * bits / 8);
    const uint32_t avg = rate * align;
    const uint16_t tag = 1;
    f.append(reinterpret_cast<const char*>(&tag), 2);
    f.append(reinterpret_cast<const char*>(&channels), 2);
    f += Le32(rate) + Le32(avg);
    f.append(reinterpret_cast<const char*>(&align), 2);
    f.append(reinterpret_cast<const char*>(&bits), 2);
    f.resize(size, '\0');  // cbSize 0 and any extension
    return f;
}

// The header of a file made of Riff(Chunk("fmt ", 18 bytes) + Chunk("data", ...)).
constexpr uint32_t kHeader = 12 + 26 + 8;

// The RIFF size leaves out the first 8 bytes of the file but counts the word "WAVE", hence the 4.
std::string Riff(const std::string& chunks)
{
    return "RIFF" + Le32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks;
}

// Bytes that differ from one position to the next, so a misplaced block shows.
std::string Pattern(size_t n, int seed = 0)
{
    std::string s(n, '\0');
    // i * 7 alone repeats every 256 bytes, and the 102400-byte play blocks are a multiple of that,
    // so swapped blocks would look alike. The slow i / 251 term breaks the repetition, and the
    // seed tells one sound from another.
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + i / 251 + size_t(seed)) & 0xFF);
    return s;
}

// Runs a TWaveIn on a fake device that takes sound when a test calls Capture. Filled buffers are
// reported through the dispatcher, so OnData sees nothing until RunPending is called, which lets a
// test act in between.
struct CaptureFixture : ::testing::Test {
    CaptureFixture()
    {
        wave = std::make_unique<TWaveIn>(devices.CreateWaveIn());
        // The fake just created for wave; tests use it to feed sound and to look at the queue and
        // the format.
        device = devices.waveIns.back();
        // 16000 bytes a second: a one-second buffer is 16000 bytes.
        wave->SetSamplesPerSec(sp8k);
        wave->SetChannels(ctMono);
        wave->SetFileName(dir.File("rec.wav"));
        wave->SetAutoSaveFile(true);
        wave->OnData = [this](const char* data, int count) {
            delivered.append(data, size_t(count));
        };
    }

    // The order of these members matters: devices is built with the dispatcher, and wave, declared
    // after both, is destroyed before them.
    ManualDispatcher dispatcher;
    test::FakeAudioDevices devices{dispatcher};
    TempDir dir;
    FakeWaveInDevice* device;
    std::unique_ptr<TWaveIn> wave;
    std::string delivered;
};

// Two and a part buffers are captured: 37000 bytes fill two buffers of 16000 and leave 5000 in the
// third. Stop drops those 5000, so both the file and OnData end at 32000.
TEST_F(CaptureFixture, WritesWholeBuffersUnderTheFullHeaderAndDropsThePartOneAtStop)
{
    wave->Start();
    ASSERT_TRUE(device->started);
    EXPECT_EQ(device->QueuedCount(), 3u);
    EXPECT_EQ(device->format.nAvgBytesPerSec, 16000u);
    const std::string sound = Pattern(2 * 16000 + 5000);
    device->Capture(sound);
    dispatcher.RunPending();
    EXPECT_EQ(device->QueuedCount(), 3u);  // the filled buffers went back to the device
    wave->Stop();
    dispatcher.RunPending();

    const size_t n = 2 * 16000;
    EXPECT_TRUE(delivered == sound.substr(0, n)) << delivered.size();
    const std::string file = ReadBytes(dir.File("rec.wav"));
    // The 58 bytes are 12 of RIFF header, 26 of format chunk, 12 of fact chunk and 8 of data
    // header. The RIFF size is the file's length less 8, hence n + 50.
    ASSERT_EQ(file.size(), n + 58);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(U32(file, 4), n + 50);
    EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(U32(file, 16), 18u);
    EXPECT_EQ(U16(file, 20), 1);       // PCM
    EXPECT_EQ(U16(file, 22), 1);       // mono
    EXPECT_EQ(U32(file, 24), 8000u);   // rate
    EXPECT_EQ(U32(file, 28), 16000u);  // bytes a second
    EXPECT_EQ(U16(file, 32), 2);       // block align
    EXPECT_EQ(U16(file, 34), 16);      // bits
    EXPECT_EQ(U16(file, 36), 0);       // cbSize
    EXPECT_EQ(file.substr(38, 4), "fact");
    EXPECT_EQ(U32(file, 42), 4u);
    // Mono at 16 bits takes 2 bytes a frame, so 32000 bytes are 16000 frames.
    EXPECT_EQ(U32(file, 46), n / 2);  // sample frames
    EXPECT_EQ(file.substr(50, 4), "data");
    EXPECT_EQ(U32(file, 54), n);
    EXPECT_TRUE(file.substr(58) == sound.substr(0, n));
}

TEST_F(CaptureFixture, CompletionsOfAStoppedCaptureAreNeverDelivered)
{
    wave->Start();
    device->Capture(Pattern(16000));  // one buffer's completion is on its way...
    wave->Stop();                     // ...when the capture stops
    wave->Start();                    // and a new capture runs when it arrives
    dispatcher.RunPending();
    EXPECT_TRUE(delivered.empty());
    // The late completion must not queue its old buffer again either, or the new capture would
    // hold four.
    EXPECT_EQ(device->QueuedCount(), 3u);

    // The other seed makes this sound differ from the first one, so stale data would be noticed.
    device->Capture(Pattern(16000, 1));
    dispatcher.RunPending();
    EXPECT_TRUE(delivered == Pattern(16000, 1)) << delivered.size();
}

TEST_F(CaptureFixture, AFormatChangeReopensTheRunningDeviceAndTheSameValueChangesNothing)
{
    wave->Start();
    ASSERT_EQ(device->opens, 1);
    // These three are the values already in force, 16 bits being the default, so the device must
    // not be opened again.
    wave->SetSamplesPerSec(sp8k);
    wave->SetBitsperSample(bs16Bit);
    wave->SetChannels(ctMono);
    EXPECT_EQ(device->opens, 1);

    wave->SetSamplesPerSec(sp22k);
    EXPECT_EQ(device->opens, 2);
    EXPECT_TRUE(wave->GetActive());
    EXPECT_EQ(device->format.nSamplesPerSec, 22050u);
    EXPECT_EQ(device->format.nAvgBytesPerSec, 44100u);
    wave->SetChannels(ctStereo);
    wave->SetBitsperSample(bs8Bit);
    // Each of the two setters reopens the device on its own, which takes the count from 2 to 4.
    EXPECT_EQ(device->opens, 4);
    EXPECT_EQ(device->format.nBlockAlign, 2);
    // One 16-bit channel and two 8-bit channels both make 2 bytes a frame, so the byte rate stays
    // at 22050 × 2.
    EXPECT_EQ(device->format.nAvgBytesPerSec, 44100u);
    EXPECT_EQ(wave->SamplesPerSec(), sp22k);
    EXPECT_EQ(wave->Channels(), ctStereo);
    EXPECT_EQ(wave->BitsperSample(), bs8Bit);
}

// The header is written even though the device refuses to open, so a failed start leaves a 58-byte
// file with no sound in it, not a missing or a cut one.
TEST_F(CaptureFixture, AFailedStartLeavesAnEmptyValidWaveAndTheDevicesText)
{
    device->openResult = MMSYSERR_NODRIVER;
    try {
        wave->Start();
        FAIL() << "no exception";
    } catch (const EWaveException& e) {
        EXPECT_EQ(std::string(e.what()), WaveResultText(MMSYSERR_NODRIVER));
    }
    EXPECT_FALSE(wave->GetActive());
    const std::string file = ReadBytes(dir.File("rec.wav"));
    ASSERT_EQ(file.size(), 58u);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(U32(file, 4), 50u);
    EXPECT_EQ(U32(file, 54), 0u);
}

// Two buffers make 32000 bytes; a third would make 48000 and pass the limit of 40000, so it opens
// the next file. Five buffers are thus split 2, 2 and 1, and a buffer is not divided between
// files.
TEST_F(CaptureFixture, ACaptureThatWouldPassTheSizeLimitGoesOnInANewFile)
{
    wave->SetFileDataLimit(40000);
    wave->Start();
    const std::string sound = Pattern(5 * 16000);
    // Three buffers are queued at a time, so the sound is fed in two parts, and RunPending gives
    // the filled buffers back before the second.
    device->Capture(sound.substr(0, 3 * 16000));
    dispatcher.RunPending();
    device->Capture(sound.substr(3 * 16000));
    dispatcher.RunPending();
    EXPECT_EQ(wave->FileName(), dir.File("rec_3.wav"));
    wave->Stop();

    const std::pair<const char*, size_t> parts[] = {
        {"rec.wav", 0}, {"rec_2.wav", 2 * 16000}, {"rec_3.wav", 4 * 16000}};
    for (const auto& [name, from] : parts) {
        const std::string file = ReadBytes(dir.File(name));
        // The first two files hold two buffers each, the last holds the one left over.
        const size_t n = from < 4 * 16000 ? 2 * 16000 : 16000;
        ASSERT_EQ(file.size(), n + 58) << name;
        EXPECT_EQ(U32(file, 4), n + 50) << name;
        EXPECT_EQ(U32(file, 54), n) << name;
        EXPECT_TRUE(file.substr(58) == sound.substr(from, n)) << name;
    }
}

// Runs a TWaveOut on a fake device that plays a block when told to. done counts the OnDone calls,
// so a test can tell one report from two.
struct PlayFixture : ::testing::Test {
    PlayFixture()
    {
        wave = std::make_unique<TWaveOut>(devices.CreateWaveOut());
        device = devices.waveOuts.back();
        wave->OnDone = [this] { ++done; };
    }

    // Lets the device play one block and the component answer it.
    bool PlayOne()
    {
        // The result is kept from before the dispatcher runs, since the component's answer may
        // queue more. It tells whether a block was played, and loops over PlayOne end on false.
        const bool played = device->PlayOne();
        dispatcher.RunPending();
        return played;
    }

    ManualDispatcher dispatcher;
    test::FakeAudioDevices devices{dispatcher};
    TempDir dir;
    FakeWaveOutDevice* device;
    std::unique_ptr<TWaveOut> wave;
    int done = 0;
};

TEST_F(PlayFixture, PlaysAFileInBlocksThatStopShortOfItsEnd)
{
    const std::string data = Pattern(300000);
    // The data chunk may claim more than the file holds: what is there is played.
    for (uint32_t declared : {300000u, 1000000u}) {
        const std::string name = dir.Write(
            "tone.wav",
            Riff(Chunk("fmt ", FmtBody(2, 44100, 16, 18)) + Chunk("data", data, declared)));
        // The list of sizes is cleared for each pass but the played bytes add up, which is why the
        // sound is expected twice at the end.
        device->writtenSizes.clear();
        wave->PlayOnce(name);
        EXPECT_EQ(device->QueuedCount(), 2u);
        while (PlayOne()) {
        }
        // Playback ends kHeader + 200 bytes before the end of the sound. With 300000 bytes that is
        // 299754: two blocks of 102400 and a last one of 94954, whatever size the chunk declares.
        const std::vector<uint32_t> expected = {102400, 102400,
                                                300000 - kHeader - 2 * 102400 - 200};
        EXPECT_EQ(device->writtenSizes, expected) << declared;
        // A finished sound leaves the device open; Playing is what tells that it is over.
        EXPECT_TRUE(wave->GetActive());
        EXPECT_FALSE(wave->Playing());
        EXPECT_EQ(device->format.nSamplesPerSec, 44100u);
    }
    const std::string heard = data.substr(0, 300000 - kHeader - 200);
    EXPECT_TRUE(device->Played() == heard + heard) << device->Played().size();
    EXPECT_EQ(done, 2);
}

// Two blocks stay queued at every turn, so the start of the next round is written while the tail
// of this one still waits.
TEST_F(PlayFixture, ALoopStartsOverWithoutEmptyingTheQueue)
{
    const std::string data = Pattern(150000);
    const std::string name =
        dir.Write("loop.wav", Riff(Chunk("fmt ", FmtBody(1, 22050, 16, 18)) + Chunk("data", data)));
    wave->PlayLoop(name);
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(device->QueuedCount(), 2u) << i;
        ASSERT_TRUE(PlayOne());
    }
    const uint32_t tail = 150000 - kHeader - 102400 - 200;
    // The tail is 47354 bytes. Six blocks have been played and two more are queued ahead, so eight
    // were written, while the played bytes make just three rounds.
    const std::vector<uint32_t> expected = {102400, tail, 102400, tail, 102400, tail, 102400, tail};
    EXPECT_EQ(device->writtenSizes, expected);
    const std::string once = data.substr(0, 102400 + tail);
    EXPECT_TRUE(device->Played() == once + once + once) << device->Played().size();
    // A loop does not report an end, however many rounds it makes.
    EXPECT_EQ(done, 0);

    wave->Stop();
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(device->resets, 1);
}

TEST_F(PlayFixture, ReadsTheFormatAndFindsTheSoundPastOtherChunks)
{
    const std::string data = Pattern(20000, 3);
    struct Case {
        const char* what;
        std::string chunks;
        uint16_t channels;
    };
    // Each row puts the sound at a different offset. In the LIST row the reader must also step
    // over the padding byte after the odd body, or the sound would start one byte off.
    const Case cases[] = {
        {"16-byte format", Chunk("fmt ", FmtBody(1, 8000, 16, 16)) + Chunk("data", data), 1},
        {"40-byte format", Chunk("fmt ", FmtBody(2, 8000, 16, 40)) + Chunk("data", data), 2},
        {"odd LIST between",
         Chunk("fmt ", FmtBody(1, 8000, 16, 18)) + Chunk("LIST", "INFOIART\x03\0\0\0abc") +
             Chunk("data", data),
         1},
        {"fact before format",
         Chunk("fact", Le32(10000)) + Chunk("fmt ", FmtBody(2, 8000, 16, 18)) + Chunk("data", data),
         2},
    };
    for (const Case& c : cases) {
        const std::string name = dir.Write("x.wav", Riff(c.chunks));
        // The fake keeps what earlier cases played, so this marks where the case's own sound
        // begins.
        const size_t before = device->Played().size();
        wave->PlayOnce(name);
        ASSERT_TRUE(PlayOne()) << c.what;
        EXPECT_EQ(device->format.nChannels, c.channels) << c.what;
        EXPECT_EQ(device->format.nSamplesPerSec, 8000u) << c.what;
        EXPECT_EQ(device->format.wBitsPerSample, 16) << c.what;
        const std::string played = device->Played().substr(before);
        // How much is left off at the end is not pinned down here; the block has to begin at the
        // first byte of the sound and follow it.
        ASSERT_GE(played.size(), 1000u) << c.what;
        EXPECT_TRUE(played == data.substr(0, played.size())) << c.what;
        wave->Stop();
    }
}

// Two kinds of refusal are told apart: a wrong signature gives EWaveFileException with its fixed
// text, a file that ends too early gives EReadError. Either way the device must not be left open.
TEST_F(PlayFixture, RefusesFilesThatAreNotWaves)
{
    const std::string fmt = Chunk("fmt ", FmtBody(1, 8000, 16, 18));
    const std::string sound = Chunk("data", Pattern(4000));
    struct Case {
        const char* what;
        std::string bytes;
        bool notWave;  // else the file ends before its signature or its sound
    };
    const Case cases[] = {
        {"RIFF of another form", "RIFF" + Le32(100) + "AVI " + fmt + sound, true},
        {"WAVE without RIFF", "RIFX" + Le32(100) + "WAVE" + fmt + sound, true},
        {"empty", "", false},
        {"no data chunk", Riff(fmt), false},
    };
    for (const Case& c : cases) {
        const std::string name = dir.Write("bad.wav", c.bytes);
        if (c.notWave) {
            // Caught by hand because the text is checked as well as the type.
            try {
                wave->PlayOnce(name);
                ADD_FAILURE() << c.what << ": no exception";
            } catch (const EWaveFileException& e) {
                EXPECT_STREQ(e.what(), SInvalidWaveFile) << c.what;
            }
        } else {
            EXPECT_THROW(wave->PlayOnce(name), EReadError) << c.what;
        }
        EXPECT_FALSE(wave->GetActive()) << c.what;
        EXPECT_FALSE(device->IsOpen()) << c.what;
    }
}

TEST_F(PlayFixture, AMissingFileLeavesTheSoundPlayingAndATinyOnePlaysNothing)
{
    const std::string name = dir.Write(
        "loop.wav", Riff(Chunk("fmt ", FmtBody(1, 8000, 16, 18)) + Chunk("data", Pattern(250000))));
    wave->PlayLoop(name);
    // A missing file raises nothing and changes nothing: the loop, its repeat flag and its name
    // all stay.
    wave->PlayOnce(dir.File("missing.wav"));
    EXPECT_TRUE(wave->GetActive());
    EXPECT_TRUE(wave->Repeated());
    EXPECT_EQ(wave->FileName(), name);
    EXPECT_EQ(device->QueuedCount(), 2u);

    // The sound of a file no longer than its header and 200 bytes is never queued.
    const std::string tiny = dir.Write("tiny.wav", Riff(Chunk("fmt ", FmtBody(1, 8000, 16, 18)) +
                                                        Chunk("data", Pattern(kHeader + 200))));
    // A sound of 246 bytes leaves nothing once kHeader + 200 are taken off. Unlike the missing
    // file it does replace the loop: the device is open for it, with an empty queue.
    wave->PlayOnce(tiny);
    EXPECT_TRUE(wave->GetActive());
    EXPECT_TRUE(device->IsOpen());
    EXPECT_EQ(device->QueuedCount(), 0u);
    EXPECT_FALSE(wave->Playing());
}

// Files played in order follow each other on the open device: the next file's first block is
// queued while the one before still plays, so the device never runs dry between them. Files that
// are missing, cannot be read or hold nothing to play are left out; a file in another format
// waits until the device has played out and opens it anew; OnDone comes once, after the last.
TEST_F(PlayFixture, FilesInOrderFollowEachOtherOnTheOpenDevice)
{
    const auto wav = [&](const char* name, uint16_t channels, const std::string& data) {
        return dir.Write(
            name, Riff(Chunk("fmt ", FmtBody(channels, 8000, 16, 18)) + Chunk("data", data)));
    };
    // The sounds that reach the device are 149754, 5754 and 3754 bytes long. Only the first needs
    // two blocks.
    const std::string a = Pattern(150000, 1), e = Pattern(6000, 2), f = Pattern(4000, 3);
    // The three files to be left out stand between the first and the next playable one, so they
    // have to be passed over while the first still plays.
    const std::vector<std::string> files = {
        wav("a.wav", 1, a),      dir.Write("bad.wav", "RIFF" + Le32(100) + "AVI "),
        dir.File("missing.wav"), wav("tiny.wav", 1, Pattern(kHeader + 200)),
        wav("e.wav", 1, e),      wav("f.wav", 2, f),
    };
    wave->PlayInOrder(files);
    EXPECT_EQ(device->opens, 1);
    EXPECT_EQ(device->QueuedCount(), 2u);
    while (device->QueuedCount() > 0) {
        // OnDone must wait as long as a block is queued, also across the change of format.
        EXPECT_EQ(done, 0);
        ASSERT_TRUE(PlayOne());
        // This covers both blocks of the first file: 102400 and then 149754 bytes are below
        // 150000, so after the second one the next mono file must already be queued. Beyond that
        // the queue may empty, as the stereo file has to wait for it.
        if (device->format.nChannels == 1 && device->Played().size() < a.size()) {
            EXPECT_GE(device->QueuedCount(), 1u) << "ran dry after " << device->Played().size();
        }
    }
    EXPECT_EQ(device->opens, 2) << "the stereo file opens the device for its format";
    EXPECT_EQ(device->format.nChannels, 2);
    EXPECT_EQ(done, 1);
    const auto heard = [](const std::string& data) {
        return data.substr(0, data.size() - kHeader - 200);
    };
    EXPECT_TRUE(device->Played() == heard(a) + heard(e) + heard(f)) << device->Played().size();
    EXPECT_EQ(wave->FileName(), files.back());
}

}  // namespace
}  // namespace sorvel
