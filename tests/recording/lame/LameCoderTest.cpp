/*
 * Tests TLameCoder from two sides. The first group gives it a FakeLameApi, whose shared log
 * records the settings, samples and calls, so chunk sizes, events, errors and cancelling can be
 * checked exactly. The second group encodes with the real library and judges the result from
 * outside, by decoding frame headers, by probing the file, or by driving the stream calls
 * directly. FakeCoder joins coder, log and events for the first group; Frames splits an MP3 into
 * its headers for the second.
 */
#include "recording/LameCoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "recording/EncoderFixtures.h"
#include "recording/FakeLameApi.h"
#include "recording/MPEGData.h"
#include "support/TempDir.h"

namespace sorvel {
namespace {

using test::ReadBytes;
using test::SineWav;
using test::TempDir;

using test::FakeLameApi;
using test::FakeLog;

// log is declared before coder because coder's initializer passes it to the fake, and members are
// built in that order. Test and fake share the log, so a test can set failures in it before a run
// and read the counts afterwards.
struct FakeCoder {
    std::shared_ptr<FakeLog> log = std::make_shared<FakeLog>();
    TLameCoder coder{std::make_unique<FakeLameApi>(log)};
    std::vector<std::string> events;
    std::vector<int> progress;

    // The callbacks hold this, so the object has to stay where it was built.
    FakeCoder()
    {
        coder.OnBeginProcess = [this] { events.push_back("BeginProcess"); };
        coder.OnEndProcess = [this] { events.push_back("EndProcess"); };
        coder.OnBeginFile = [this](uint16_t n, const std::string&) {
            events.push_back("BeginFile " + std::to_string(n));
        };
        coder.OnEndFile = [this](uint16_t n, const std::string&) {
            events.push_back("EndFile " + std::to_string(n));
        };
        coder.OnProgress = [this](uint16_t p) { progress.push_back(p); };
    }
    void Convert(const std::string& in, const std::string& out)
    {
        // SetInputFiles also derives the output names, as PropertiesAndFileLists shows, so the
        // wanted output goes in after it.
        coder.SetInputFiles({in});
        coder.SetOutputFiles({out});
        coder.Process();
    }
};

// Reads everything from dataStart to the end as 16-bit samples in the machine's own byte order,
// which must be little-endian as in the WAV; an odd last byte is dropped.
std::vector<int16_t> Samples16(const std::string& wav, size_t dataStart)
{
    std::vector<int16_t> v((wav.size() - dataStart) / 2);
    std::memcpy(v.data(), wav.data() + dataStart, v.size() * 2);
    return v;
}

TEST(LameCoderFake, ConvertsAWavFromItsDataChunkInWholeChunks)
{
    TempDir dir;
    // 10000 stereo frames behind a LIST chunk: the audio starts after the data header, not at 44.
    const std::string list = std::string("LIST", 4) + std::string("\x0A\0\0\0", 4) + "INFOabcdef";
    // The LIST chunk is 4 + 4 + 10 = 18 bytes long, which moves the audio from byte 44 to byte 62.
    const std::string wav = SineWav(44100, 2, 16, 10000 / 44100.0, list);
    FakeCoder f;
    f.Convert(dir.Write("a.wav", wav), dir.File("a.mp3"));

    EXPECT_EQ(f.log->init, 1);
    EXPECT_EQ(f.log->deinit, 1);
    EXPECT_EQ(f.log->close, 1);
    // 40000 bytes in chunks of 2304 samples (4608 bytes): eight whole ones and 1568 samples.
    std::vector<uint32_t> expected(8, 2304);
    expected.push_back(1568);
    EXPECT_EQ(f.log->sampleCounts, expected);
    EXPECT_EQ(f.log->pcm, Samples16(wav, 44 + list.size()));
    EXPECT_EQ(ReadBytes(dir.File("a.mp3")), std::string(9 * 16, 'M') + "FFF");

    const BE_CONFIG& c = f.log->config;
    // No property was set, so apart from the rate, which a WAV supplies, these are the values the
    // coder sends by itself.
    EXPECT_EQ(c.dwConfig, 256u);
    EXPECT_EQ(c.dwStructVersion, 1u);
    EXPECT_EQ(c.dwStructSize, 331u);
    EXPECT_EQ(c.dwSampleRate, 44100u);
    EXPECT_EQ(c.nMode, BE_MP3_MODE_STEREO);
    EXPECT_EQ(c.dwBitrate, 128u);
    EXPECT_EQ(c.dwMaxBitrate, 320u);
    EXPECT_EQ(c.dwMpegVersion, 1u);
    EXPECT_EQ(c.bCRC, 1);
    EXPECT_EQ(c.bWriteVBRHeader, 0);
    EXPECT_EQ(c.nVBRQuality, 4);

    EXPECT_EQ(f.events,
              (std::vector<std::string>{"BeginProcess", "BeginFile 0", "EndFile 0", "EndProcess"}));
    ASSERT_EQ(f.progress.size(), 9u);
    EXPECT_TRUE(std::is_sorted(f.progress.begin(), f.progress.end()));
    EXPECT_EQ(f.progress.back(), 100);
    EXPECT_LT(f.progress[7], 100);  // 100 only with the last chunk
}

TEST(LameCoderFake, TakesRateChannelsAndBitsFromTheWav)
{
    TempDir dir;
    // 22050 Hz mono 8-bit: a mono stream at the file's rate, samples widened to 16 bits.
    const std::string wav = SineWav(22050, 1, 8, 0.1);
    FakeCoder f;
    f.Convert(dir.Write("m.wav", wav), dir.File("m.mp3"));
    EXPECT_EQ(f.log->config.dwSampleRate, 22050u);
    EXPECT_EQ(f.log->config.nMode, BE_MP3_MODE_MONO);
    // One sample for each data byte: 8-bit WAV audio is unsigned around 128, so byte 0 becomes
    // -32768, 128 becomes 0 and 255 becomes 32512.
    ASSERT_EQ(f.log->pcm.size(), wav.size() - 44);
    for (size_t i = 0; i < f.log->pcm.size(); ++i)
        ASSERT_EQ(f.log->pcm[i], (uint8_t(wav[44 + i]) - 128) * 256) << i;

    // A file without "WAVE" at byte 8 is 16-bit PCM from its first byte, in the coder's format.
    FakeCoder raw;
    raw.coder.SetSampleRate(32000);
    // An odd length: 3001 bytes hold 1500 whole samples, and the last byte must not reach the
    // encoder.
    const std::string pcm(3001, '\x01');
    raw.Convert(dir.Write("r.pcm", pcm), dir.File("r.mp3"));
    EXPECT_EQ(raw.log->config.dwSampleRate, 32000u);
    EXPECT_EQ(raw.log->pcm.size(), 1500u);
}

TEST(LameCoderFake, FailuresRaiseAfterCleanUp)
{
    TempDir dir;
    const std::string wav = SineWav(44100, 2, 16, 0.5);
    std::string zeroAlign = wav;
    // Bytes 32 and 33 hold the block align field of the fmt chunk when that chunk comes first.
    zeroAlign[32] = zeroAlign[33] = 0;
    struct Case {
        const char* name;
        std::string input;
        int failAtEncode;
        BE_ERR initResult;
        const char* message;
    };
    // failCode is left at the log's 5, hence the message of the first case. The last input still
    // has "WAVE" at byte 8, so it is taken for a WAV and not for raw PCM, but it ends inside the
    // fmt chunk.
    const Case cases[] = {
        {"encoder error", wav, 2, 0, "beEncodeChunk failed 5"},
        {"stream refused", wav, 0, 2, "beInitStream failed 2"},
        {"zero block align", zeroAlign, 0, 0, "Unsupported WAV format"},
        {"header cut short", wav.substr(0, 30), 0, 0, "Read Error"},
    };
    for (const Case& c : cases) {
        FakeCoder f;
        f.log->failAtEncode = c.failAtEncode;
        f.log->initResult = c.initResult;
        try {
            f.Convert(dir.Write("in.wav", c.input), dir.File("out.mp3"));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ELameError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.name;
            EXPECT_EQ(e.ClassName(), "ELameError");
        }
        // Every stream that opened is closed (a refused one and a bad header open none).
        EXPECT_EQ(f.log->close, c.failAtEncode ? 1 : 0) << c.name;
        // After an error neither EndFile nor EndProcess is sent, so a listener cannot count on
        // them for its clean-up.
        EXPECT_EQ(f.events.back(), "BeginFile 0") << c.name;
    }
    FakeCoder missing;
    EXPECT_THROW(missing.Convert(dir.File("none.wav"), dir.File("none.mp3")), EFileError);
}

TEST(LameCoderFake, CancelStopsAtOnceAndLeavesThePartialFile)
{
    TempDir dir;
    const std::string in = dir.Write("a.wav", SineWav(44100, 2, 16, 1.0));
    FakeCoder f;
    // Takes the place of FakeCoder's own callback, so it has to record the progress itself. One
    // second of stereo is 88200 samples, or 39 chunks, so the third report comes long before the
    // end.
    f.coder.OnProgress = [&](uint16_t p) {
        f.progress.push_back(p);
        if (f.progress.size() == 3) f.coder.Cancel();
    };
    f.coder.SetInputFiles({in, in});
    f.coder.SetOutputFiles({dir.File("1.mp3"), dir.File("2.mp3")});
    f.coder.Process();
    EXPECT_EQ(f.events, (std::vector<std::string>{"BeginProcess", "BeginFile 0"}));
    // The third chunk was encoded and written before its progress report, so 48 bytes are in the
    // file. Deinit is skipped, so the closing FFF is missing, but the stream is still closed.
    EXPECT_EQ(f.log->encode, 3);
    EXPECT_EQ(f.log->deinit, 0);
    EXPECT_EQ(f.log->close, 1);
    EXPECT_EQ(ReadBytes(dir.File("1.mp3")), std::string(3 * 16, 'M'));
    EXPECT_FALSE(std::filesystem::exists(dir.File("2.mp3")));

    // A later run starts with the flag cleared.
    f.events.clear();
    f.coder.OnProgress = nullptr;
    f.coder.Process();
    EXPECT_EQ(f.events.back(), "EndProcess");
}

TEST(LameCoderFake, PropertiesAndFileLists)
{
    FakeCoder f;
    f.coder.Process();  // no files: the two process events only
    EXPECT_EQ(f.events, (std::vector<std::string>{"BeginProcess", "EndProcess"}));
    EXPECT_EQ(f.log->init, 0);

    // The second name has its only dot in a directory: .mp3 must be appended, not put in place of
    // what follows the dot.
    f.coder.SetInputFiles({"/rec/Radio 1.wav", "/rec.d/raw"});
    EXPECT_EQ(f.coder.OutputFiles(),
              (std::vector<std::string>{"/rec/Radio 1.mp3", "/rec.d/raw.mp3"}));
    f.coder.SetOutputFiles({"/x.mp3"});
    EXPECT_EQ(f.coder.OutputFiles(), std::vector<std::string>{"/x.mp3"});

    // Turning VBR on turns the VBR header on as well; the VBR case in SettingsReachTheFrameHeaders
    // has to switch it off again afterwards.
    f.coder.SetEnableVBR(true);
    EXPECT_TRUE(f.coder.WriteVBRHeader());
    f.coder.SetBitrate(64);
    f.coder.SetMode(MONO);
    FakeCoder other;
    other.coder.Assign(f.coder);
    EXPECT_TRUE(other.coder.EnableVBR());
    EXPECT_EQ(other.coder.Bitrate(), 64u);
    EXPECT_EQ(other.coder.Mode(), MONO);
    EXPECT_EQ(other.coder.LameVersion().MajorVersion(), 3);
    EXPECT_EQ(other.coder.LameVersion().MinorVersion(), 100);
}

TEST(LameCoder, MissingLibraryRaisesFromTheConstructor)
{
    EXPECT_EQ(LoadLame("libsorvel-no-such-encoder.so.0"), nullptr);
    try {
        TLameCoder coder(LoadLame("libsorvel-no-such-encoder.so.0"));
        ADD_FAILURE() << "no error";
    } catch (const ELameError& e) {
        EXPECT_EQ(e.Message(), "Load LAME_ENC.DLL Error!");
    }
}

// --- The real library

// The frames of an MP3 file from its first byte, each checked to be a whole frame.
std::vector<TMPEGData> Frames(const std::string& mp3)
{
    std::vector<TMPEGData> frames;
    // Fewer than four bytes left cannot hold a header, so the loop stops there. Each step relies
    // on the decoded FrameLength: a wrong one lands away from the next header, where the decode
    // fails.
    for (size_t pos = 0; pos + 4 <= mp3.size();) {
        const auto* p = reinterpret_cast<const uint8_t*>(mp3.data() + pos);
        TMPEGData d;
        if (!DecodeMPEGHeader(uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3], d)) {
            ADD_FAILURE() << "no frame header at " << pos;
            break;
        }
        frames.push_back(d);
        pos += d.FrameLength;
    }
    return frames;
}

TEST(LameCoderReal, OneSecondOfSineGivesLayerIIIFrames)
{
    TempDir dir;
    const std::string mp3 = dir.File("a.mp3");
    test::EncodeFile(dir.Write("a.wav", SineWav(44100, 2, 16, 1.0)), mp3);
    const std::string bytes = ReadBytes(mp3);
    const auto frames = Frames(bytes);
    ASSERT_GE(frames.size(), 38u);  // 44100 / 1152 and the encoder's delay
    for (const TMPEGData& d : frames) {
        EXPECT_EQ(d.Version, 1);
        EXPECT_EQ(d.Layer, 3);
        EXPECT_EQ(d.SampleRate, 44100u);
        EXPECT_EQ(d.Bitrate, 128u);
        // 144 * 128000 / 44100 is 417.96, so frames are 417 bytes long, or 418 with the padding
        // byte.
        EXPECT_TRUE(d.FrameLength == 417 || d.FrameLength == 418) << d.FrameLength;
        EXPECT_EQ(d.Protection, 0);  // CRC is on by default
    }
    // Without a VBR header the file holds no empty header frame.
    EXPECT_EQ(bytes.substr(0, 1000).find("Xing"), std::string::npos);
    EXPECT_EQ(bytes.substr(0, 1000).find("Info"), std::string::npos);
    EXPECT_NEAR(std::stod(test::Probe(mp3, "format", "duration")), 1.0, 0.1);
}

TEST(LameCoderReal, ConvertsAtTheWavsOwnRateAndChannels)
{
    TempDir dir;
    const std::string mp3 = dir.File("m.mp3");
    test::EncodeFile(dir.Write("m.wav", SineWav(22050, 1, 8, 2.0)), mp3);
    EXPECT_EQ(test::Probe(mp3, "stream", "sample_rate"), "22050");
    EXPECT_EQ(test::Probe(mp3, "stream", "channels"), "1");
    EXPECT_NEAR(std::stod(test::Probe(mp3, "format", "duration")), 2.0, 0.1);
}

TEST(LameCoderReal, VBRHeaderIsWrittenOverTheFirstFrame)
{
    TempDir dir;
    const std::string mp3 = dir.File("v.mp3");
    test::EncodeFile(dir.Write("v.wav", SineWav(44100, 2, 16, 3.0)), mp3,
                     [](TLameCoder& c) { c.SetEnableVBR(true); });
    const std::string bytes = ReadBytes(mp3);
    const auto frames = Frames(bytes);
    ASSERT_GT(frames.size(), 100u);
    const size_t xing = bytes.find("Xing");
    // find gives npos when the name is absent, which fails here too, before p is formed.
    ASSERT_LT(xing, size_t(frames[0].FrameLength));
    // The count follows the four letters and four bytes of flags, highest byte first.
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + xing + 8);
    const uint32_t count = uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    EXPECT_EQ(count, frames.size() - 1);  // the audio frames after the header frame
    EXPECT_NEAR(std::stod(test::Probe(mp3, "format", "duration")), 3.0, 0.15);
}

TEST(LameCoderReal, SettingsReachTheFrameHeaders)
{
    TempDir dir;
    const std::string wav = dir.Write("s.wav", SineWav(44100, 2, 16, 1.0));
    struct Case {
        const char* name;
        std::function<void(TLameCoder&)> set;
        std::function<void(const TMPEGData&, uint32_t header)> check;
    };
    const Case cases[] = {
        {"flags",
         [](TLameCoder& c) {
             c.SetCRC(false), c.SetCopyright(true), c.SetOriginal(true), c.SetPrivate(true);
         },
         [](const TMPEGData& d, uint32_t h) {
             EXPECT_EQ(d.Protection, 1);
             EXPECT_EQ(d.Copyright, 1);
             EXPECT_EQ(d.Original, 1);
             EXPECT_EQ((h >> 8) & 1, 1u);  // the private bit
         }},
        {"joint stereo", [](TLameCoder& c) { c.SetMode(JSTEREO); },
         [](const TMPEGData& d, uint32_t) { EXPECT_EQ(d.ChannelMode, 1); }},
        {"dual channel: mid/side in every frame", [](TLameCoder& c) { c.SetMode(DUALCHANNEL); },
         [](const TMPEGData& d, uint32_t h) {
             // The encoder marks the frames as joint stereo (1), not dual channel (2); bit 5 of
             // the header says that mid/side is in use.
             EXPECT_EQ(d.ChannelMode, 1);
             EXPECT_EQ((h >> 5) & 1, 1u);
         }},
        {"voice: mono at 56 kbit/s", [](TLameCoder& c) { c.SetQuality(VOICE_QUALITY); },
         [](const TMPEGData& d, uint32_t) {
             EXPECT_EQ(d.ChannelMode, 3);
             EXPECT_EQ(d.Bitrate, 56u);
         }},
        {"VBR between its minimum and maximum",
         [](TLameCoder& c) {
             c.SetEnableVBR(true);
             // Has to follow SetEnableVBR, which switches the header on. With a header frame in
             // the file, the check below would judge its bitrate too.
             c.SetWriteVBRHeader(false);
             c.SetBitrate(96);
             c.SetMaxBitrate(160);
         },
         [](const TMPEGData& d, uint32_t) {
             EXPECT_GE(d.Bitrate, 96u);
             EXPECT_LE(d.Bitrate, 160u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mp3 = dir.File("s.mp3");
        test::EncodeFile(wav, mp3, c.set);
        const std::string bytes = ReadBytes(mp3);
        size_t pos = 0;
        for (const TMPEGData& d : Frames(bytes)) {
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + pos);
            c.check(d, uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
            pos += d.FrameLength;
        }
        // The frame lengths have to add up to the file size: nothing follows the last frame and it
        // is not cut short.
        EXPECT_EQ(pos, bytes.size());
    }
}

// Drives the calls in the order a recorder needs: InitStream, then the sizes it yields,
// EncodeChunk for each block, DeinitStream for the rest, CloseStream.
TEST(LameCoderReal, StreamOperationsForLiveRecording)
{
    struct Case {
        uint32_t rate;
        TLameMode mode;
        uint32_t samples;
    };
    // A chunk is one frame: 1152 samples a channel at 44100 Hz, 576 at the two lower rates, times
    // the channels. Joint stereo at 22050 Hz thus gives 2 * 576 = 1152.
    const Case cases[] = {
        {44100, STEREO, 2304}, {44100, MONO, 1152}, {22050, JSTEREO, 1152}, {8000, MONO, 576}};
    for (const Case& c : cases) {
        TLameCoder coder;
        coder.SetSampleRate(c.rate);
        coder.SetMode(c.mode);
        ASSERT_EQ(coder.InitStream(), BE_ERR_SUCCESS) << c.rate;
        EXPECT_EQ(coder.SamplesPerChunk(), c.samples) << c.rate;
        std::vector<uint8_t> out(coder.MP3BufferSize());
        std::vector<int16_t> pcm(coder.SamplesPerChunk(), 1000);
        uint32_t total = 0, bytes = 0;
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(coder.EncodeChunk(pcm.data(), out.data(), bytes), BE_ERR_SUCCESS);
            total += bytes;
        }
        ASSERT_EQ(coder.DeinitStream(out.data(), bytes), BE_ERR_SUCCESS);
        // A single call may return 0 bytes while the encoder fills its buffers, so only the sum is
        // checked.
        EXPECT_GT(total + bytes, 0u);
        coder.CloseStream();
    }
    TLameCoder coder;
    EXPECT_EQ(coder.LameVersion().MajorVersion(), 3);
    EXPECT_EQ(coder.LameVersion().DLLMajorVersion(), 1);
}

}  // namespace
}  // namespace sorvel
