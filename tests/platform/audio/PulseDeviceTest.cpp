// The wave devices on the suite's sound server, and what they say when there is none.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "platform/QtDispatcher.h"
#include "platform/audio/PulseAudio.h"
#include "support/audio/SoundServer.h"
#include "support/qt/QtWait.h"

namespace sorvel {
namespace {

using test::WaitFor;

// A second is rate times 2 bytes: 16000 at 8000 Hz, so a 4800-byte block lasts 0.3 s. The format
// tag is left as WaveFormat sets it; the refusal test overrides it.
WaveFormat Mono16(uint32_t rate)
{
    WaveFormat f;
    f.nChannels = 1;
    f.nSamplesPerSec = rate;
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = rate * 2;
    return f;
}

// The header points into the block's own string, so a copied or moved Block would carry a pointer
// to another block's bytes. Keep a block in place and alive until its header has come back.
struct Block {
    explicit Block(size_t size, char fill = 0) : data(size, fill)
    {
        header.lpData = data.data();
        header.dwBufferLength = uint32_t(size);
    }
    std::string data;
    WaveHeader header;
};

struct PulseDevices : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer; }

    // The system holds on to the dispatcher, so the dispatcher is declared first and destroyed
    // last.
    QtDispatcher dispatcher;
    PulseAudioSystem system{dispatcher};
    std::vector<WaveHeader*> done;
    // Records the address of each finished header, which lets a test check both count and order.
    // The vector has no lock, so this relies on completions arriving on the thread that reads it.
    WaveDone onDone = [this](WaveHeader* h) { done.push_back(h); };
};

TEST_F(PulseDevices, PlayedBuffersCompleteInOrderTheLastWhenItHasBeenHeard)
{
    auto out = system.CreateWaveOut();
    ASSERT_EQ(out->GetNumDevs(), 1);
    ASSERT_EQ(out->Open(WAVE_MAPPER, Mono16(8000), onDone), MMSYSERR_NOERROR);
    // 0.3 s each; the odd length leaves a piece of a frame that is never played.
    Block a(4800, 1), b(4800, 2), c(4801, 3);
    QElapsedTimer clock;
    clock.start();
    for (Block* x : {&a, &b, &c}) ASSERT_EQ(out->Write(&x->header), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitFor([&] { return done.size() == 3; }));
    // 14400 playable bytes at 16000 a second take 0.9 s. Completing blocks as soon as they were
    // accepted would finish far below 700 ms; the 200 ms of slack allows for timing differences.
    EXPECT_GT(clock.elapsed(), 700);
    EXPECT_EQ(done, (std::vector<WaveHeader*>{&a.header, &b.header, &c.header}));

    // A reset hands back what was queued, at once.
    done.clear();
    // 5 s of sound each, so two completions within the 2 s limit below must come from the reset
    // and not from playing to the end.
    Block d(80000), e(80000);
    out->Write(&d.header);
    out->Write(&e.header);
    clock.restart();
    ASSERT_EQ(out->Reset(), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitFor([&] { return done.size() == 2; }));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(done, (std::vector<WaveHeader*>{&d.header, &e.header}));
    EXPECT_EQ(out->Close(), MMSYSERR_NOERROR);
    // The first Close ended the session, so a second one has no open device to act on.
    EXPECT_EQ(out->Close(), MMSYSERR_INVALHANDLE);
}

TEST_F(PulseDevices, CapturedBuffersFillInOrderAndAResetHandsBackThePartOne)
{
    auto in = system.CreateWaveIn();
    ASSERT_EQ(in->Open(WAVE_MAPPER, Mono16(8000), onDone), MMSYSERR_NOERROR);
    // 0.1 s, 0.1 s and 1 s of sound: when the first two are full, the third still has most of a
    // second to go and the reset meets it part filled.
    Block a(1600), b(1600), c(16000);
    for (Block* x : {&a, &b, &c}) ASSERT_EQ(in->AddBuffer(&x->header), MMSYSERR_NOERROR);
    ASSERT_EQ(in->Start(), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitFor([&] { return done.size() == 2; }));
    EXPECT_EQ(done, (std::vector<WaveHeader*>{&a.header, &b.header}));
    EXPECT_EQ(a.header.dwBytesRecorded, 1600u);

    ASSERT_EQ(in->Reset(), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitFor([&] { return done.size() == 3; }));
    // A part-filled buffer comes back through the same callback as a full one; dwBytesRecorded
    // tells them apart.
    EXPECT_LT(c.header.dwBytesRecorded, 16000u);
    EXPECT_EQ(in->Close(), MMSYSERR_NOERROR);
}

TEST_F(PulseDevices, AFormatTheDevicesCannotTakeIsRefused)
{
    auto out = system.CreateWaveOut();
    WaveFormat f = Mono16(8000);
    f.wFormatTag = 3;  // floating point
    EXPECT_EQ(out->Open(WAVE_MAPPER, f, onDone), WAVERR_BADFORMAT);
    // The suite's server offers one device, so index 5 is out of range. The format is a good one
    // here, which leaves the index as the sole reason to refuse.
    EXPECT_EQ(out->Open(5, Mono16(8000), onDone), MMSYSERR_BADDEVICEID);
    EXPECT_FALSE(out->IsOpen());
}

// A plain TEST, because the PulseDevices fixture fails in SetUp without a sound server.
TEST(NoSoundServer, EveryDeviceSaysSoAtOnce)
{
    // Declared first so that it is in force before the system and its devices are made and until
    // they are gone.
    test::NoSoundServerHere noServer;
    QtDispatcher dispatcher;
    PulseAudioSystem system(dispatcher);
    auto in = system.CreateWaveIn();
    auto out = system.CreateWaveOut();
    auto mixer = system.CreateMixer();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(in->GetNumDevs(), 0);
    EXPECT_EQ(out->GetNumDevs(), 0);
    EXPECT_EQ(mixer->GetNumDevs(), 0);
    EXPECT_EQ(out->Open(WAVE_MAPPER, Mono16(8000), nullptr), MMSYSERR_NODRIVER);
    EXPECT_EQ(in->Open(WAVE_MAPPER, Mono16(8000), nullptr), MMSYSERR_NODRIVER);
    EXPECT_EQ(mixer->Open(0, nullptr), MMSYSERR_NODRIVER);
    // One limit for all six calls together: a device that waited long for a server would exceed
    // it.
    EXPECT_LT(clock.elapsed(), 5000);
    const std::string text = out->GetErrorText(MMSYSERR_NODRIVER);
    EXPECT_NE(text.find("No sound device"), std::string::npos) << text;
    EXPECT_NE(text.find("no sound server is running"), std::string::npos) << text;
    EXPECT_FALSE(out->IsOpen());
}

}  // namespace
}  // namespace sorvel
