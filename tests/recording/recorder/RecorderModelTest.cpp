// The recorder's logic over fake sound devices and a fake encoder: naming, the live MP3 chunks,
// the choice of devices and source lines, the format list, the log and what Clear and Save As
// may touch.
#include "recording/RecorderModel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "platform/IniFile.h"
#include "recording/EncoderFixtures.h"
#include "recording/FakeLameApi.h"
#include "recording/recorder/RecorderFakes.h"
#include "support/FakeClocks.h"
#include "support/TempDir.h"

namespace sorvel {
namespace {

namespace fs = std::filesystem;
using test::Devices;
using test::FakeLameApi;
using test::FakeLog;
using test::FakeMixerDevice;
using test::Host;
using test::kPulseLike;
using test::Layout;
using test::ReadBytes;
using test::Source;
using test::TempDir;

// A fixed stamp puts all starts of a test in the same second, which forces names to collide.
constexpr const char* kStamp = "2026-01-02 03.04.05";

// Owns what the model refers to. Members are destroyed in reverse order, so model stays below the
// dispatcher, devices, host and clock it uses and goes before them.
struct Recorder : ::testing::Test {
    TempDir dir;
    ManualDispatcher dispatcher;
    Devices devices{dispatcher};
    Host host;
    test::FakeMonotonicClock clock;
    // Shared by the encoders the fixture loads, so its counts add up over several recordings in
    // one test.
    std::shared_ptr<FakeLog> lame = std::make_shared<FakeLog>();
    // Looked at when the loader runs, not when the model is made.
    bool withEncoder = true;
    std::unique_ptr<TRecorderModel> model;

    void SetUp() override
    {
        // Makes the temporary folder the application folder, so default paths and the mixer report
        // end up there.
        SetAppPathForTesting(dir.Path());
        UIStr = {};
        // Puts the texts back to their defaults, so that a test comparing wording does not depend
        // on what ran before it.
        for (int i = 0; i < UIStrCount; ++i) UIStr[size_t(i)] = UIStrDefaults[size_t(i)];
        devices.mixers = {{"PulseAudio", Layout(kPulseLike)}};
    }

    // Makes a model without loading settings. A second call builds the new model first and then
    // destroys the old one, so references to the old one end there. Changes to devices must come
    // before this call.
    TRecorderModel& Make()
    {
        TRecorderServices s{devices, host};
        s.loadEncoder = [this]() -> std::unique_ptr<ILameApi> {
            if (!withEncoder) return nullptr;
            return std::make_unique<FakeLameApi>(lame);
        };
        s.timeStamp = [] { return std::string(kStamp); };
        s.clock = &clock;
        model = std::make_unique<TRecorderModel>(std::move(s));
        return *model;
    }
    // As the window makes it: settings from a User.ini in the test folder.
    TRecorderModel& MakeLoaded()
    {
        Make();
        model->LoadSettings(IniFile(dir.File("User.ini")));
        return *model;
    }
    // count bytes of a rising 16-bit pattern, continuing from the last call.
    std::string Pcm(size_t count)
    {
        std::string s(count, '\0');
        // The pattern repeats after 251 bytes, which does not divide the 4608-byte chunk: each
        // chunk starts 90 steps further on than the one before. A lost, repeated or swapped chunk
        // therefore shows when the samples are compared.
        for (size_t i = 0; i < count; ++i) s[i] = char((produced_ + i) % 251);
        produced_ += count;
        return s;
    }
    void Capture(const std::string& bytes)
    {
        devices.waveIn->Capture(bytes);
        // Captured buffers arrive through the dispatcher, so the model has not handled them until
        // the pending work has run.
        dispatcher.RunPending();
    }

private:
    size_t produced_ = 0;
};

TEST(RecorderNaming, AStationNameBecomesAFileName)
{
    struct Case {
        const char* name;
        bool mp3;
        const char* file;
    };
    // In the last case, dropping the slashes gives "....etcpasswd", and cutting from the last dot
    // leaves "...". Cleaning before the cut is what yields this result.
    const Case cases[] = {
        {"Radio 1.FM", false, "Radio 1 2026-01-02 03.04.05.wav"},  // the extension is replaced
        {"Radio 1", true, "Radio 1 2026-01-02 03.04.05.mp3"},
        {"", false, "2026-01-02 03.04.05.wav"},  // no name: no leading blank
        {"AC/DC: Live <24h>", false, "ACDC Live 24h 2026-01-02 03.04.05.wav"},
        // no folder survives: the separators go, then the text from the last dot
        {"../../etc/passwd", false, "... 2026-01-02 03.04.05.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeRecordFileName(c.name, kStamp, c.mp3), c.file) << c.name;
    // A NUL inside the name is cleaned, not taken as its end.
    EXPECT_EQ(MakeRecordFileName(std::string("Bad\x01Na\nme\0X", 11), kStamp, false),
              "BadNameX 2026-01-02 03.04.05.wav");
}

TEST_F(Recorder, RecordingsAreNamedAfterWhatPlaysAndTwoStartsInOneSecondGetTwoFiles)
{
    // WAV is chosen here so that the file size below follows directly from the bytes captured.
    Make().FormatClick(0);
    model->SetPath(dir.File("rec"));
    model->StartClick();
    ASSERT_TRUE(model->Recording());
    EXPECT_EQ(model->RecordingFile(), dir.File("rec/Radio 1 2026-01-02 03.04.05.wav"));
    // One second at 44100 Hz, 16 bit, stereo. Divided by 1024 × 1024 this is 0.168, shown as 0.17;
    // dividing by a million would show 0.18.
    Capture(Pcm(176400));
    EXPECT_EQ(model->SizeLabel(), "0.17 MB");
    model->StopClick();

    // The name box still names the first file: the second start makes a new name.
    model->StartClick();
    // Within the same second the stamp is no longer enough to tell names apart, so a number is
    // added and the first recording is not overwritten.
    EXPECT_EQ(model->RecordingFile(), dir.File("rec/Radio 1 2026-01-02 03.04.05 (2).wav"));
    model->StopRecording();

    // The newest recording stands first in the log.
    EXPECT_EQ(ReadBytes(dir.File("rec/RecLog.txt")),
              "Radio 1 2026-01-02 03.04.05 (2).wav\nRadio 1 2026-01-02 03.04.05.wav\n");
    // The file holds 58 bytes besides the samples.
    EXPECT_EQ(fs::file_size(dir.File("rec/Radio 1 2026-01-02 03.04.05.wav")), 58u + 176400u);
    // The first stop came from StopClick and adds "user stop"; the second came from StopRecording,
    // which reports the state alone.
    EXPECT_EQ(host.log,
              (std::vector<std::string>{"state 6", "state 7", "user stop", "state 6", "state 7"}));

    // A typed name of a new file is used as it is and not logged.
    model->SetRecFileText("mine.wav");
    model->StartClick();
    EXPECT_EQ(model->RecordingFile(), dir.File("rec/mine.wav"));
    model->StopRecording();
    // Still the two generated names: the typed one did not join the list.
    EXPECT_EQ(model->RecFiles().size(), 2u);
}

TEST_F(Recorder, MP3IsEncodedInWholeChunksWithTheRestCarriedToTheNextBuffer)
{
    Make().FormatClick(1);
    model->SetPath(dir.Path());
    model->StartClick();
    ASSERT_TRUE(model->Recording());
    EXPECT_EQ(devices.waveIn->format.nAvgBytesPerSec, 176400u);  // 44100 Hz, 16 bit, stereo

    // 176400 bytes a buffer in chunks of 4608: 38 whole ones and 1296 bytes that wait; the next
    // buffer first completes that chunk with 3312 of its bytes.
    std::string captured;
    // Running totals of whole chunks: 352800 bytes after two buffers hold 76, and 529200 after
    // three hold 114, with 3888 bytes waiting.
    const int expected[] = {38, 76, 114};
    for (int buffer = 0; buffer < 3; ++buffer) {
        const std::string bytes = Pcm(176400);
        captured += bytes;
        Capture(bytes);
        EXPECT_EQ(lame->encode, expected[buffer]) << "after buffer " << buffer + 1;
    }
    // A short delivery only adds to the waiting chunk.
    captured += Pcm(100);
    // 3888 + 100 = 3988 bytes, still short of 4608, so the encoder is not called.
    Capture(captured.substr(captured.size() - 100));
    EXPECT_EQ(lame->encode, 114);
    model->StopRecording();

    // 2304 samples of two bytes make the 4608-byte chunk; over two channels that is 1152 a
    // channel, the size of an MPEG-1 Layer III frame.
    EXPECT_EQ(lame->sampleCounts, std::vector<uint32_t>(114, 2304));
    std::vector<int16_t> want(114 * 2304);
    // Takes the first 525312 captured bytes, which is what 114 chunks cover, and leaves the
    // waiting 3988 out.
    std::memcpy(want.data(), captured.data(), want.size() * 2);
    EXPECT_EQ(lame->pcm, want);  // the last partial chunk is dropped at Stop
    // The stream is both flushed and closed, once each, however many buffers came in.
    EXPECT_EQ(lame->deinit, 1);
    EXPECT_EQ(lame->close, 1);
    EXPECT_EQ(lame->config.dwSampleRate, 44100u);
    EXPECT_EQ(lame->config.nMode, BE_MP3_MODE_STEREO);
    // The fake yields 16 bytes of 'M' for a chunk and "FFF" when the stream is finished, so this
    // also checks that the closing bytes come last.
    EXPECT_EQ(ReadBytes(dir.File("Radio 1 2026-01-02 03.04.05.mp3")),
              std::string(114 * 16, 'M') + "FFF");
}

TEST_F(Recorder, AVBRRecordingGetsItsFinalHeaderOverItsFirstFrame)
{
    // Four bytes, shorter than the 16 the fake gives for a chunk, so overwriting can be told from
    // inserting.
    lame->vbrHeader = "XING";
    Make().FormatClick(1);
    model->Coder()->SetEnableVBR(true);
    model->SetPath(dir.Path());
    model->StartClick();
    Capture(Pcm(176400));
    model->StopRecording();
    // The header replaces the first 4 of 608 encoded bytes and the length stays the same.
    // Inserting it would leave all 608 'M' bytes behind it.
    EXPECT_EQ(ReadBytes(dir.File("Radio 1 2026-01-02 03.04.05.mp3")),
              "XING" + std::string(38 * 16 - 4, 'M') + "FFF");

    // Without VBR the stream has no header frame to replace.
    model->Coder()->SetEnableVBR(false);
    // A typed name keeps the second recording apart from the VBR file checked above.
    model->SetRecFileText("cbr.mp3");
    model->StartClick();
    Capture(Pcm(176400));
    model->StopRecording();
    EXPECT_EQ(ReadBytes(dir.File("cbr.mp3")), std::string(38 * 16, 'M') + "FFF");
}

TEST_F(Recorder, MP3RecordsSixteenBitSamplesWhateverRowWasChosen)
{
    Make().FormatClick(1);
    EXPECT_EQ(model->FormatRow(), kDefaultFormatRow);
    // Rows come in fours for a rate: 8 bit mono, 8 bit stereo, 16 bit mono, 16 bit stereo. The
    // 16-bit neighbour is two rows on, so 17 becomes 19 and the channels stay as chosen.
    model->AttributesChange(17);  // 22050 Hz, 8 bit, stereo: its 16-bit neighbour is taken
    EXPECT_EQ(model->FormatRow(), 19);
    // WAV has to be chosen before the row, because with MP3 chosen row 16 would turn into 18.
    model->FormatClick(0);
    model->AttributesChange(16);  // WAV keeps 8 bits
    EXPECT_EQ(model->WaveIn().Format().wBitsPerSample, 8);
    EXPECT_EQ(model->WaveIn().Format().nChannels, 1);

    // A typed ".mp3" name records MP3 in 16 bits even with WAV chosen.
    model->SetPath(dir.Path());
    model->SetRecFileText("typed.mp3");
    model->StartClick();
    ASSERT_TRUE(model->Recording());
    // Rate and channels still come from row 16, 22050 Hz mono; only the sample size is raised for
    // the encoder.
    EXPECT_EQ(devices.waveIn->format.wBitsPerSample, 16);
    EXPECT_EQ(lame->config.nMode, BE_MP3_MODE_MONO);
    EXPECT_EQ(lame->config.dwSampleRate, 22050u);
    model->StopRecording();
    EXPECT_TRUE(fs::exists(dir.File("typed.mp3")));
}

TEST_F(Recorder, WithoutTheEncoderMP3CannotBeChosen)
{
    withEncoder = false;
    Make().FormatClick(1);
    EXPECT_FALSE(model->HasCoder());
    // The choice falls back to WAV, so the format shown is one that can be recorded.
    EXPECT_EQ(model->FileFormat(), 0);
    // A typed ".mp3" name cannot start: nothing is left behind.
    model->SetPath(dir.Path());
    model->SetRecFileText("x.mp3");
    model->StartClick();
    EXPECT_FALSE(model->Recording());
    EXPECT_FALSE(fs::exists(dir.File("x.mp3")));
}

TEST_F(Recorder, AStartThatFailsReturnsToIdleAndLeavesNothing)
{
    // Comes before Make because the fake device copies this result when it is created.
    devices.openResult = MMSYSERR_ALLOCATED;
    Make().FormatClick(1);
    model->SetPath(dir.Path());
    model->StartClick();
    EXPECT_FALSE(model->Recording());
    // Start and the device choice are enabled again, so the user can pick another device and
    // retry.
    EXPECT_TRUE(model->Controls().start);
    EXPECT_TRUE(model->Controls().device);
    // The host hears of the start before the device refuses, so the "off" report must follow or
    // the host would go on showing a recording.
    EXPECT_EQ(host.log, (std::vector<std::string>{"state 6", "state 7"}));
    EXPECT_TRUE(model->RecFiles().empty());
    EXPECT_FALSE(fs::exists(dir.File("Radio 1 2026-01-02 03.04.05.mp3")));

    model->FormatClick(0);  // nor an empty WAV
    model->StartClick();
    EXPECT_FALSE(model->Recording());
    // Checks the whole folder, which also rules out a log file or a leftover from the MP3 attempt.
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST_F(Recorder, TheFormatListHasFortyRows)
{
    const auto& rows = Make().FormatRows();
    ASSERT_EQ(rows.size(), 40u);
    struct Case {
        int row;
        const char* text;
    };
    // A row number is 4 × the rate's position, plus 2 for 16 bit, plus 1 for stereo. Row 31 is 4 ×
    // 7 + 3, the eighth rate in 16-bit stereo. Saved settings hold this number, so the order of
    // rows must not change.
    const Case cases[] = {
        {0, "8000 Hz, 8 bit, Mono"},
        {4, "11025 Hz, 8 bit, Mono (Phone Quality)"},
        {9, "12000 Hz, 8 bit, Stereo"},
        {16, "22050 Hz, 8 bit, Mono (FM Quality)"},
        {31, "44100 Hz, 16 bit, Stereo (CD Quality, recommended)"},
        {34, "48000 Hz, 16 bit, Mono"},
        {39, "96000 Hz, 16 bit, Stereo"},
    };
    for (const Case& c : cases) EXPECT_EQ(rows[size_t(c.row)], c.text);
    // Each row stands for the format its text names.
    for (int row = 0; row < 40; ++row) {
        // Keeps WAV chosen, since MP3 would move an 8-bit row to its 16-bit neighbour and the
        // texts would not match.
        model->FormatClick(0);
        model->AttributesChange(row);
        const WaveFormat& f = model->WaveIn().Format();
        const std::string text = std::to_string(f.nSamplesPerSec) + " Hz, " +
                                 std::to_string(f.wBitsPerSample) + " bit, " +
                                 (f.nChannels == 2 ? "Stereo" : "Mono");
        // Compares the beginning only, because some rows add a remark on quality after the format.
        EXPECT_EQ(rows[size_t(row)].substr(0, text.size()), text) << row;
    }
}

TEST_F(Recorder, TheDefaultSourceIsWhatPlaysThenTheFirstFittingLine)
{
    struct Case {
        const char* what;
        std::vector<Source> sources;
        int connection;  // -1: no device can be chosen
    };
    // The wanted line is placed so that its position alone cannot explain the result: "Monitor"
    // wins from third place, and "Stereo Mix" wins by name between two lines of the same type. A
    // microphone is not taken even when it is the sole source.
    const Case cases[] = {
        {"what plays first", {{"Mic", 0x1003}, {"Line", 0x100A}, {"Monitor", 0x1008}}, 2},
        {"then undefined", {{"Mic", 0x1003}, {"Thing", 0x1000}, {"Line", 0x100A}}, 1},
        {"then a stereo mix line",
         {{"Line 1", 0x100A}, {"Stereo Mix", 0x100A}, {"Line 2", 0x100A}},
         1},
        {"then the last analog line", {{"Line 1", 0x100A}, {"Line 2", 0x100A}, {"Mic", 0x1003}}, 1},
        {"none", {{"Mic", 0x1003}}, -1},
    };
    for (const Case& c : cases) {
        // The mixers are replaced before Make, since the model works on a copy of this list.
        devices.mixers = {{"PulseAudio", Layout(c.sources)}};
        Make().DefaultClick();
        EXPECT_EQ(model->ConnectionIndex(), c.connection) << c.what;
        EXPECT_EQ(model->DeviceIndex(), c.connection < 0 ? -1 : 0) << c.what;
        if (c.connection >= 0) {
            // DefaultClick sets this level itself; the line's own would be 1000 × its position
            // counted from 1.
            EXPECT_EQ(model->Level(), kDefaultLevel) << c.what;
        }
    }
}

TEST_F(Recorder, DevicesArePairedWithMixersByName)
{
    devices.waveInNames = {"USB Mic", "PulseAudio"};
    // The order differs from that of the wave-in names, and HDMI has no wave-in device at all.
    // Wave-in 0 belongs to mixer 2 and wave-in 1 to mixer 0, so pairing by index would give the
    // wrong lines.
    devices.mixers = {{"PulseAudio", Layout(kPulseLike)},
                      {"HDMI", Layout({}, false)},
                      {"USB Mic", Layout({{"Microphone", 0x1003}, {"Stereo Mix", 0x100A}})}};
    Make().DefaultClick();
    // The first device that has a line fit for recording: the USB one, through its own mixer.
    EXPECT_EQ(model->DeviceIndex(), 0);
    // The microphone can be chosen by hand although it is passed over as a default.
    EXPECT_EQ(model->Connections(), (std::vector<std::string>{"Microphone", "Stereo Mix"}));
    EXPECT_EQ(model->ConnectionIndex(), 1);

    model->DeviceChange(1);
    EXPECT_EQ(model->Destinations(), std::vector<std::string>{"Wave In"});
    EXPECT_EQ(model->Connections(),
              (std::vector<std::string>{"Monitor of Null Output", "Line In"}));
    // Changing the device also picks that device's default line, here the monitor.
    EXPECT_EQ(model->ConnectionIndex(), 0);
    // Unlike DefaultClick, a change of device leaves the level alone and shows what the mixer has.
    EXPECT_EQ(model->Level(), 1000);  // the chosen line's own level

    model->ConnectionChange(1);
    EXPECT_EQ(model->Level(), 2000);
}

TEST_F(Recorder, SettingsComeBackAsTheyWereSaved)
{
    devices.waveInNames = {"USB Mic", "PulseAudio"};
    devices.mixers = {{"PulseAudio", Layout(kPulseLike)},
                      {"USB Mic", Layout({{"Microphone", 0x1003}, {"Stereo Mix", 0x100A}})}};
    {
        // WAV first, then the row: with MP3 chosen, row 17 would be stored as 19. The values
        // picked in this block differ from the defaults, so a setting that failed to load would be
        // noticed.
        MakeLoaded().FormatClick(0);
        model->SetPath(dir.File("rec"));
        model->AttributesChange(17);
        model->SetSelectMute(false);
        model->DeviceChange(1);
        model->ConnectionChange(1);
        model->SetRecFileText("last.wav");
        IniFile ini(dir.File("User.ini"));
        model->SaveSettings(ini);
        // An older key never written by us does not override the saved row.
        ini.WriteInteger("Record", "Select", 4);
    }
    MakeLoaded();
    EXPECT_EQ(model->FileFormat(), 0);
    EXPECT_EQ(model->Path(), dir.File("rec"));
    // Also shows that the file format is in force when the row is restored, as MP3 would have
    // moved it to 19.
    EXPECT_EQ(model->FormatRow(), 17);
    EXPECT_EQ(model->WaveIn().Format().nSamplesPerSec, 22050u);
    EXPECT_FALSE(model->SelectMute());
    EXPECT_EQ(model->DeviceIndex(), 1);
    EXPECT_EQ(model->ConnectionIndex(), 1);

    // A fresh settings file: MP3, row 31, the default device and source.
    fs::remove(dir.File("User.ini"));
    MakeLoaded();
    EXPECT_EQ(model->FileFormat(), 1);
    EXPECT_EQ(model->FormatRow(), 31);
    EXPECT_EQ(model->DeviceIndex(), 0);
    EXPECT_EQ(model->ConnectionIndex(), 1);
}

TEST_F(Recorder, TheMainWindowsStartWithoutAFolderOnlySetsIt)
{
    Make().FormatClick(1);
    // With no folder set, the first call stores the default one and returns false without
    // recording. The caller has to call again to start.
    EXPECT_FALSE(model->StartRecording(""));
    EXPECT_EQ(model->Path(), dir.Path() + "Record");
    EXPECT_FALSE(model->Recording());
    EXPECT_TRUE(model->StartRecording(""));
    EXPECT_TRUE(model->Recording());
    EXPECT_EQ(model->RecordingFile(), dir.Path() + "Record/Radio 1 2026-01-02 03.04.05.mp3");
    model->PlayClick();  // stops first
    EXPECT_FALSE(model->Recording());
    // The host gets the full path, and the recording is already stopped, so the file is complete
    // when it is played.
    EXPECT_EQ(host.log.back(), "play " + dir.Path() + "Record/Radio 1 2026-01-02 03.04.05.mp3");
}

TEST_F(Recorder, ClearDeletesOnlyPlainNamesThatAreNotInUse)
{
    Make().FormatClick(0);
    model->SetPath(dir.File("rec"));
    dir.Write("rec/old.wav", "x");
    dir.Write("outside.wav", "x");
    dir.Write("rec/sub/inner.wav", "x");
    // One entry of each kind: a plain name, a path leading out of the folder, a path into a
    // subfolder, and a name whose file does not exist.
    dir.Write("rec/RecLog.txt", "old.wav\n../outside.wav\nsub/inner.wav\ngone.wav\n");
    // Set again although the path is the same, because this reads the log that was written after
    // the first call.
    model->SetPath(dir.File("rec"));
    ASSERT_EQ(model->RecFiles().size(), 4u);
    model->StartClick();  // records into a new, logged file
    ASSERT_TRUE(model->Recording());
    // Kept in a copy, since the file is still checked after the recording has ended.
    const std::string recording = model->RecordingFile();

    model->ClearRecordings();
    EXPECT_FALSE(fs::exists(dir.File("rec/old.wav")));
    EXPECT_TRUE(fs::exists(dir.File("outside.wav")));
    EXPECT_TRUE(fs::exists(dir.File("rec/sub/inner.wav")));
    EXPECT_TRUE(fs::exists(recording));
    // Entries whose files were kept stay in the list, while "gone.wav" leaves it although there
    // was nothing to delete. The running recording was added on top by StartClick.
    EXPECT_EQ(model->RecFiles(), (std::vector<std::string>{"Radio 1 2026-01-02 03.04.05.wav",
                                                           "../outside.wav", "sub/inner.wav"}));
    model->StopRecording();

    // Once the recording ended it may go; an emptied list takes its log with it.
    dir.Write("rec/RecLog.txt", "Radio 1 2026-01-02 03.04.05.wav\n");
    model->SetPath(dir.File("rec"));
    model->ClearRecordings();
    EXPECT_FALSE(fs::exists(recording));
    EXPECT_FALSE(fs::exists(dir.File("rec/RecLog.txt")));
    // The name box is emptied too, so it does not point to a deleted file.
    EXPECT_EQ(model->RecFileText(), "");
}

TEST_F(Recorder, SaveAsConvertsOrCopiesButNeverOntoItself)
{
    Make().SetPath(dir.Path());
    const std::string wav = test::SineWav(44100, 2, 16, 0.5);
    dir.Write("take.wav", wav);
    model->SetRecFileText("take.wav");
    int filter = 0;
    EXPECT_EQ(model->SaveAsFilter(filter),
              "Wave Files (*.wav)|*.wav|MP3 Audio Files (*.mp3)|*.mp3|All Files (*.*)|*.*");
    // Filters are counted from 1, so 2 is MP3: for a WAV source the dialog offers the conversion
    // first.
    EXPECT_EQ(filter, 2);

    model->SaveAs(dir.File("take.wav"));
    // Source and target are the same file here. Opening it for writing would empty it before it
    // was read, so the call must leave it alone.
    EXPECT_EQ(ReadBytes(dir.File("take.wav")), wav);

    model->SaveAs(dir.File("copy.wav"));
    // With the same extension the bytes are copied as they are.
    EXPECT_EQ(ReadBytes(dir.File("copy.wav")), wav);

    model->SaveAs(dir.File("take.mp3"));
    // One start of the encoder in the whole test: the WAV copy above did not use it.
    EXPECT_EQ(lame->init, 1);
    EXPECT_FALSE(ReadBytes(dir.File("take.mp3")).empty());
    EXPECT_FALSE(model->Converting());
    EXPECT_TRUE(model->Controls().saveAs);
    // The temporary file beside the target must be gone once the conversion is done.
    EXPECT_FALSE(fs::exists(dir.File("take.mp3.part")));
}

TEST_F(Recorder, ACancelledOrClosedDownConversionLeavesTheTargetAsItWas)
{
    Make().SetPath(dir.Path());
    // Three seconds of sound, long enough for the conversion to be still running at the fifth call
    // below.
    dir.Write("long.wav", test::SineWav(44100, 2, 16, 3));
    dir.Write("long.mp3", "earlier");
    // Both source and target are listed, so the Clear call during the conversion could reach
    // either of them.
    dir.Write("RecLog.txt", "long.wav\nlong.mp3\n");

    // Both ways of stopping run over the same files, so the first must leave them untouched for
    // the second to pass.
    for (bool closeDown : {false, true}) {
        int chunks = 0;
        bool busyDuring = false;
        TRecorderServices s{devices, host};
        s.loadEncoder = [this] { return std::make_unique<FakeLameApi>(lame); };
        s.processMessages = [&] {
            // Acts on the fifth call only, when part of the output has already been produced.
            if (++chunks != 5) return;
            // Read before anything is cancelled, while the conversion is still in progress.
            busyDuring = model->Converting() && !model->Controls().saveAs;
            // Clear must not take the file being converted.
            model->ClearRecordings();
            closeDown ? model->CloseDown() : model->CancelConversion();
        };
        model = std::make_unique<TRecorderModel>(std::move(s));
        model->SetPath(dir.Path());
        model->SetRecFileText("long.wav");
        model->SaveAs(dir.File("long.mp3"));
        EXPECT_TRUE(busyDuring);
        // No further call came after the stop, so the conversion ended at that point and did not
        // run on to the end of the source.
        EXPECT_EQ(chunks, 5);
        // The old target survives both the Clear and the broken-off conversion, so it is replaced
        // only by a finished result.
        EXPECT_EQ(ReadBytes(dir.File("long.mp3")), "earlier");
        EXPECT_FALSE(fs::exists(dir.File("long.mp3.part")));
        EXPECT_TRUE(fs::exists(dir.File("long.wav")));
        EXPECT_FALSE(model->Converting());
    }
}

TEST_F(Recorder, TheMixerReportListsEveryLineAndDevice)
{
    Make();
    const std::string file = model->WriteMixerReport();
    // The report goes to the application folder, which SetUp has pointed at the temporary one.
    ASSERT_EQ(file, dir.File("Temp.txt"));
    const std::string report = ReadBytes(file);
    // Mixer entries use a colon and wave-in entries an equals sign, so the two parts of the report
    // can be told apart. Component and control types are in hexadecimal: 0x7 is a wave-in
    // destination and 0x50030001 a volume control. Presence is checked, not order.
    for (const char* line :
         {"ID:0\n", "\tPN:PulseAudio\n", "\tDNum:1\n", "\t\tDN:Wave In\n", "\t\tDCT:0x7\n",
          "\t\tCNum: 0\n", "\t\t\tCN: Monitor of Null Output\n", "\t\t\tCCT: 0x1008\n",
          "\t\t\tCrNum:0\n", "\t\t\t\tCrN:Volume\n", "\t\t\t\tCrCT: 0x50030001\n", "PulseAudio\n",
          "\tPN=PulseAudio\n", "\tCh=2\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace sorvel
