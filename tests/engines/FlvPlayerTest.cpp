// The Flash engine: its calls to the movie and the movie's calls back (over a control that
// records them), and playing over the built-in control with real libmpv (null outputs) from a
// loopback HTTP server, with media made by ffmpeg.
#include "engines/FlvPlayerU.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "platform/QtDispatcher.h"
#include "support/TempDir.h"
#include "support/audio/PrivateSoundServer.h"
#include "support/audio/SoundServer.h"
#include "support/media/FfmpegMedia.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::LoopbackHttpServer;

namespace {

// Written out here, not taken from the engine: the text the movie reads must not change unnoticed.
std::string Invoke(const std::string& name, const std::string& args)
{
    // The arguments go in as they are, so callers pass ready XML elements. The same form serves
    // both directions: requests to the movie and the movie's calls back.
    return "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments>" + args +
           "</arguments></invoke>";
}

// A Flash control that keeps every request and answers properties from a table.
struct RecordingFlash final : IShockwaveFlash {
    QWidget window;
    // The default is a version the engine accepts; tests of unsuitable controls set another
    // through Make.
    int version = FlashMovieControl::kFlashVersion;
    std::vector<std::string> calls;
    std::vector<std::string> movies;
    std::map<std::string, std::string> properties;  // name -> reply
    std::function<void(const std::string&)> onCall;

    QWidget* Window() override { return &window; }
    int FlashVersion() override { return version; }
    // The last address set is the current one, while movies keeps the whole history, including the
    // blank addresses that unload a movie.
    std::string Movie() override { return movies.empty() ? "" : movies.back(); }
    void SetMovie(const std::string& movie) override { movies.push_back(movie); }
    void SetBackgroundColor(int) override {}
    void SetAllowFullScreen(const std::string&) override {}
    std::string CallFunction(const std::string& request) override
    {
        // Property reads are recorded along with commands, so a test that compares calls exactly
        // has to clear the list first if earlier requests do not matter.
        calls.push_back(request);
        // The whole request text is compared, so a property is answered only if the engine words
        // its query exactly so. Anything else gets the undefined reply.
        for (const auto& [name, reply] : properties)
            if (request == Invoke("getProperty", "<string>" + name + "</string>")) return reply;
        return "<undefined/>";
    }
    void SetOnFlashCall(std::function<void(const std::string&)> handler) override
    {
        onCall = std::move(handler);
    }
    void State(int s)
    {
        // Runs the engine's handler directly, inside this call, as the movie would. The engine
        // must have set its handler by then: calling an empty std::function throws.
        onCall(Invoke("OnStateChange", "<string>" + std::to_string(s) + "</string>"));
    }
};

struct FakeBoxes final : IMessageBoxes {
    // Points at the fixture's list and does not own it, so these boxes must be taken out of use
    // before the fixture goes.
    std::vector<std::string>* shown;
    explicit FakeBoxes(std::vector<std::string>* s) : shown(s) {}
    bool AskYesNo(const std::string&, QWidget*) override { return false; }
    void ShowInfo(const std::string& text, QWidget*) override { shown->push_back(text); }
};

struct FlvEngineTest : testing::Test {
    test::TempDir dir;
    QtDispatcher dispatcher;
    QWidget host;
    std::vector<int> states;
    std::vector<std::string> messages;
    int jobs = 0;
    // The fixture's engines share this request, so a second unsuitable control in the same test
    // finds that the pack was already asked for.
    TFlashPackRequest pack{[this] { ++jobs; }};

    void SetUp() override
    {
        SetAppPathForTesting(dir.Path());
        SetMessageBoxes(std::make_unique<FakeBoxes>(&messages));
    }
    // Removes the boxes that write into messages before that member is destroyed.
    void TearDown() override { SetMessageBoxes(nullptr); }

    // An engine over a recording control; made points at it.
    std::unique_ptr<TFlvPlayer> Make(RecordingFlash** made, int version = -1)
    {
        // A version of -1 keeps the control's default. The engine owns the control, so the pointer
        // handed out through made is good only while the engine keeps it.
        TFlvPlayerOptions options;
        options.flashPack = &pack;
        // made is written only when the engine asks for its built-in control. A pointer that stays
        // null therefore proves that another control was used.
        options.builtInControl = [made, version](const TControlSite&) {
            auto c = std::make_unique<RecordingFlash>();
            if (version >= 0) c->version = version;
            *made = c.get();
            return std::unique_ptr<IOleObject>(std::move(c));
        };
        auto engine = std::make_unique<TFlvPlayer>(&host, dispatcher, std::move(options));
        engine->OnStateChange = [this](TPlayer*, int s) { states.push_back(s); };
        return engine;
    }
    void Settle(int ms = 100)
    {
        // The condition is never met, so the whole time passes and reports waiting in the event
        // loop are delivered.
        test::WaitFor([] { return false; }, ms);
    }
};

std::string Cmd(const std::string& args)
{
    return Invoke("handleCmd", args);
}

}  // namespace

TEST(FlashMovieQuery, EscapesAPlainAddressAndPassesReadyQueries)
{
    // A plain address is escaped into url=. Where "v=.flv&" occurs, what follows it is passed on
    // unescaped; in the last row nothing follows, so the part before the marker is escaped
    // instead, its question mark included.
    const std::pair<const char*, const char*> cases[] = {
        {"rtmp://host/app/stream", "?url=rtmp%3A%2F%2Fhost%2Fapp%2Fstream"},
        {"http://h/v=.flv&file=a b&streamer=rtmp://x", "?file=a b&streamer=rtmp://x"},
        {"?file=clip.flv", "?file=clip.flv"},
        {"http://h/live.m3u8?v=.flv&", "?url=http%3A%2F%2Fh%2Flive.m3u8%3F"},  // nothing after
    };
    for (const auto& [url, query] : cases) EXPECT_EQ(FlashMovieQuery(url), query) << url;

    // What the built-in movie reads back out of such queries.
    const std::pair<const char*, const char*> streams[] = {
        {"file:///p/svfl8.dat?url=rtmp%3A%2F%2Fhost%2Fapp%2Fstream", "rtmp://host/app/stream"},
        {"file:///p/svfl8.dat?file=s1&streamer=rtmp%3A%2F%2Fh%2Fapp", "rtmp://h/app/s1"},
        {"file:///p/svfl8.dat?file=http%3A%2F%2Fh%2Fa.flv", "http://h/a.flv"},
        {"file:///p/svfl8.dat", ""},
    };
    for (const auto& [movie, stream] : streams) EXPECT_EQ(FlashMovieStream(movie), stream) << movie;
}

TEST_F(FlvEngineTest, NothingIsSentBeforeTheMovieIsReadyThenMuteAndVolume)
{
    RecordingFlash* flash = nullptr;
    auto engine = Make(&flash);
    ASSERT_TRUE(engine->IsReady());
    engine->Open("rtmp://host/app/stream");
    EXPECT_EQ(flash->Movie(),
              "file://" + dir.Path() + "Script/svfl8.dat?url=rtmp%3A%2F%2Fhost%2Fapp%2Fstream");
    // None of these four may reach the movie yet. Volume and mute are kept for later, while the
    // seek and the pause are dropped, as the list after state 0 shows.
    engine->SetVolume(40);
    engine->SetMute(true);
    engine->SetPosition(3000);
    engine->Pause();
    EXPECT_EQ(engine->GetPosition(), 0);
    EXPECT_EQ(engine->GetBufferingProgress(), 0);
    // Reading front() of an empty list does no harm here: gtest evaluates the streamed message
    // only when the check fails.
    EXPECT_TRUE(flash->calls.empty()) << flash->calls.front();

    // State 0 is the movie saying it is ready. The kept settings go out then, mute before volume,
    // although the volume was set first.
    flash->State(0);
    EXPECT_EQ(flash->calls,
              (std::vector<std::string>{Cmd("<string>MUTE</string><true/>"),
                                        Cmd("<string>VOLUME</string><number>40</number>")}));
    flash->calls.clear();
    // From now on commands are sent at once. The position is given in milliseconds but sent in
    // seconds: 90500 goes out as 90.
    engine->SetPosition(90500);
    engine->Pause();
    engine->SetMute(false);
    EXPECT_EQ(flash->calls,
              (std::vector<std::string>{Cmd("<string>STOP</string><number>90</number>)"),
                                        Cmd("<string>PAUSE</string>"),
                                        Cmd("<string>MUTE</string><false/>")}));
}

TEST_F(FlvEngineTest, TheMoviesCallsBecomeReports)
{
    RecordingFlash* flash = nullptr;
    auto engine = Make(&flash);
    engine->Open("http://h/a.flv");
    flash->State(0);
    // Of the states sent so far, 0 and -2 lead to no report; 4, 7 and 8 are passed on under their
    // own numbers.
    for (int s : {4, 7, 8, -2}) flash->State(s);
    flash->State(7);
    // The engine's own view changes inside the movie's call, before any report of it has been
    // delivered.
    EXPECT_TRUE(engine->IsPlaying());
    flash->onCall(Invoke("OnError", ""));
    EXPECT_FALSE(engine->IsPlaying()) << "a failed stream does not play on";
    // An unknown name is ignored even with a number as its argument; were it taken for a state, a
    // 3 would appear in the list below.
    flash->onCall(Invoke("SomethingElse", "<string>3</string>"));
    EXPECT_TRUE(states.empty()) << "reports are delivered later, never inside the call";
    Settle();
    EXPECT_EQ(states, (std::vector<int>{4, 7, 8, 7, psError}));
}

TEST_F(FlvEngineTest, MetadataTellsTheSizeAndTheMovieStateHoldsAgain)
{
    RecordingFlash* flash = nullptr;
    auto engine = Make(&flash);
    engine->Open("http://h/a.flv");
    // Set before the movie is ready, so the replies are there whenever the engine chooses to read
    // them.
    flash->properties = {{"DURATION", "<number>5000</number>"},
                         {"HASVIDEO", "<true/>"},
                         {"VIDEO_WIDTH", "<number>320</number>"},
                         {"VIDEO_HEIGHT", "<number>240</number>"},
                         {"DATARATE", "<number>96</number>"}};
    flash->State(0);
    flash->State(7);
    // The call carries no values; it only prompts the engine to ask for the properties one by one.
    flash->onCall(Invoke("OnRecvMetaData", ""));
    EXPECT_EQ(engine->Duration, 5000);
    EXPECT_TRUE(engine->HasVideo());
    EXPECT_EQ(engine->GetVideoWidth(), 320);
    EXPECT_EQ(engine->GetVideoHeight(), 240);
    EXPECT_EQ(engine->FlvState, 7);
    EXPECT_TRUE(engine->IsPlaying());
    // The movie gives its rate in thousands, so 96 becomes 96000.
    EXPECT_EQ(engine->GetBitRate(), 96000);
    Settle();
    // The size report takes the place of the playing state for a moment. Playing is reported again
    // after it, so that whoever keeps the last report does not end with the size.
    EXPECT_EQ(states, (std::vector<int>{psPlaying, psVideoSize, psPlaying}));
    EXPECT_EQ(engine->State, psPlaying);

    // A new opening forgets what was known of the last media.
    engine->Open("http://h/b.flv");
    // Had these been left over, the new media would show the old length and picture until its own
    // metadata came. For the rate and the state, -1 means not known yet.
    EXPECT_EQ(engine->Duration, 0);
    EXPECT_EQ(engine->GetVideoWidth(), 0);
    EXPECT_FALSE(engine->HasVideo());
    EXPECT_EQ(engine->DataRate, -1);
    EXPECT_EQ(engine->FlvState, -1);
}

TEST_F(FlvEngineTest, PlayResumesOrReopensAndStopUnloadsTheMovie)
{
    RecordingFlash* flash = nullptr;
    auto engine = Make(&flash);
    engine->Open("http://h/a.flv");
    engine->Open("http://h/a.flv");  // the same movie loads again
    const std::string movie = flash->Movie();
    // Setting the address a control already has might do nothing, so a blank one goes between to
    // make the movie load again.
    EXPECT_EQ(flash->movies, (std::vector<std::string>{movie, "file://", movie}));
    flash->State(0);
    // State 6 is one Play can continue from: it sends RESUME to the loaded movie.
    flash->State(6);
    flash->calls.clear();
    engine->Play();
    EXPECT_EQ(flash->calls, (std::vector<std::string>{Cmd("<string>RESUME</string>")}));
    // After state 5 there is nothing to resume, so Play goes by the movie's address instead.
    flash->State(5);
    engine->Play();
    EXPECT_EQ(flash->movies.back(), movie);
    // The movie has to say again that it is ready, or Stop would have no one to send its command
    // to.
    flash->State(0);
    flash->calls.clear();
    engine->Stop();
    EXPECT_EQ(flash->calls, (std::vector<std::string>{Cmd("<string>STOP</string>")}));
    // The command alone is not enough: the blank address unloads the movie, and the state returns
    // to -1, as before any movie spoke.
    EXPECT_EQ(flash->movies.back(), "file://");
    EXPECT_EQ(engine->FlvState, -1);
}

TEST_F(FlvEngineTest, AnUnsuitableControlAsksForThePackOnceARun)
{
    RecordingFlash* flash = nullptr;
    // The engine accepts a range of versions: this one lies above it and 0x000A0001 below it. Both
    // leave the engine not ready.
    auto tooNew = Make(&flash, 0x00140000);
    EXPECT_FALSE(tooNew->IsReady());
    auto tooOld = Make(&flash, 0x000A0001);
    EXPECT_FALSE(tooOld->IsReady());
    // Two engines were refused, but they share one request: one job and one message, not two.
    EXPECT_EQ(jobs, 1);
    EXPECT_EQ(messages, (std::vector<std::string>{UIStr[145]}));

    // A control that cannot be made at all: the other message, in a run that has not asked yet.
    TFlashPackRequest fresh([this] { ++jobs; });
    // A new request has not been used, so it may ask again; it adds to the same counter, which
    // goes from 1 to 2.
    TFlvPlayerOptions options;
    options.flashPack = &fresh;
    options.builtInControl = [](const TControlSite&) { return std::unique_ptr<IOleObject>(); };
    // Declared after fresh and so destroyed before it: the options hold only a pointer to the
    // request.
    TFlvPlayer none(&host, dispatcher, options);
    EXPECT_FALSE(none.IsReady());
    EXPECT_EQ(jobs, 2);
    EXPECT_EQ(messages.back(), UIStr[146]);
    EXPECT_EQ(fresh.Requested(), true);
}

TEST_F(FlvEngineTest, AControlFileThatIsNoLibraryLeavesTheBuiltInControl)
{
    // The length is given because the text holds NUL bytes: 8 bytes that begin like a Windows
    // program and 20 of plain text make 28.
    test::WriteBytes(dir.File("Flash.ocx"),
                     std::string("MZ\x90\0\3\0\0\0 not for this system", 28));
    RecordingFlash* flash = nullptr;
    auto engine = Make(&flash);
    ASSERT_TRUE(engine->IsReady());
    EXPECT_NE(flash, nullptr);
    EXPECT_FALSE(engine->Control()->FromFile());
    // A file that cannot be loaded is passed over silently, since the built-in control takes its
    // place; the pack is asked for only when no control will do.
    EXPECT_EQ(jobs, 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(FlvEngineTest, AControlFileThatMakesTheControlIsPreferredAndLeavesTheRoundingAlone)
{
    std::filesystem::copy_file(SORVEL_TEST_CONTROL_FILE, dir.File("Flash.ocx"));
    // Checked first, because the comparison further down means something only if the rounding was
    // the default before the file was loaded.
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    RecordingFlash* builtIn = nullptr;
    auto engine = Make(&builtIn);
    ASSERT_TRUE(engine->IsReady());
    EXPECT_TRUE(engine->Control()->FromFile());
    // The built-in control was not even made, not merely made and put aside.
    EXPECT_EQ(builtIn, nullptr);
    // The control file rounds upward when loaded and downward when its factory is called, so a
    // setting left over from either step would show here.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST) << "the control file changed our rounding";
    engine->Open("http://h/a.flv");
    EXPECT_EQ(engine->Control()->Movie(),
              "file://" + dir.Path() + "Script/svfl8.dat?url=http%3A%2F%2Fh%2Fa.flv");
}

// ---- the built-in control with real libmpv

namespace {

struct FlvPlaybackTest : testing::Test {
    test::TempDir dir;
    LoopbackHttpServer server;
    QtDispatcher dispatcher;
    QWidget host;
    std::vector<int> states;
    std::unique_ptr<TFlvPlayer> engine;

    void SetUp() override
    {
        // The engine builds the movie's address from this path, so it is set before the engine is
        // made.
        SetAppPathForTesting(dir.Path());
        TFlvPlayerOptions options;
        options.control.ao = "null";
        options.control.vo = "null";
        options.control.netSettings = [] { return MpvNetSettings{}; };
        engine = std::make_unique<TFlvPlayer>(&host, dispatcher, options);
        ASSERT_TRUE(engine->IsReady());
        engine->OnStateChange = [this](TPlayer*, int s) { states.push_back(s); };
    }
    // gtest calls this even if the check in SetUp failed; the engine exists by then. Its handler
    // is cleared first, so that nothing is added to states while the engine is being destroyed.
    void TearDown() override
    {
        engine->OnStateChange = nullptr;
        engine.reset();
    }
    bool WaitForState(int state, int ms = 10000)
    {
        // Looks through everything reported so far, so an old report satisfies it at once. To wait
        // for a state a second time, clear states first.
        return test::WaitFor(
            [&] { return std::find(states.begin(), states.end(), state) != states.end(); }, ms);
    }
    int Count(int state) const
    {
        return static_cast<int>(std::count(states.begin(), states.end(), state));
    }
    void Settle(int ms = 500)
    {
        test::WaitFor([] { return false; }, ms);
    }
};

}  // namespace

TEST_F(FlvPlaybackTest, AnFlvFilePlaysWithItsPictureAndEndsStopped)
{
    const std::string flv = test::MakeFlv(dir.Path(), 2, false);
    ASSERT_FALSE(flv.empty()) << "ffmpeg made no FLV";
    test::ServeFiles(server, "/", {{"clip.flv", flv}});
    engine->SetVolume(30);
    engine->Open(server.Url("/clip.flv"));
    ASSERT_TRUE(WaitForState(psPlaying));
    EXPECT_TRUE(WaitForState(psVideoSize)) << "the picture's size was not told";
    EXPECT_EQ(engine->GetVideoWidth(), 64);
    EXPECT_EQ(engine->GetVideoHeight(), 48);
    // The clip is two seconds long, but frames seldom fill that exactly, hence the margin of 200
    // ms.
    EXPECT_NEAR(engine->Duration, 2000, 200);
    EXPECT_TRUE(test::WaitFor([&] { return engine->GetPosition() > 300; }));
    ASSERT_TRUE(WaitForState(psStopped));
    EXPECT_EQ(Count(psError), 0);
    // The end of the file is the last thing told: no other report may follow the stop.
    EXPECT_EQ(states.back(), psStopped);
}

TEST_F(FlvPlaybackTest, PausesAndResumesThroughTheMovie)
{
    const std::string flv = test::MakeFlv(dir.Path(), 4, false);
    ASSERT_FALSE(flv.empty());
    test::ServeFiles(server, "/", {{"clip.flv", flv}});
    engine->Open(server.Url("/clip.flv"));
    ASSERT_TRUE(WaitForState(psPlaying));
    engine->Pause();
    ASSERT_TRUE(WaitForState(psPaused));
    EXPECT_FALSE(engine->IsPlaying()) << "pause is not available while paused";
    // Without this the first psPlaying would satisfy the wait below before the resume had any
    // effect.
    states.clear();
    engine->Play();
    ASSERT_TRUE(WaitForState(psPlaying));
    EXPECT_EQ(Count(psWaiting), 0) << "a resume does not load the movie again";
    engine->SetPosition(3500);  // near the end
    // After the seek half a second of the four remains. The limit of three seconds is shorter than
    // playing on from an early pause would take, so the seek must have worked.
    ASSERT_TRUE(WaitForState(psStopped, 3000));
}

TEST_F(FlvPlaybackTest, AnHlsStreamPlays)
{
    const auto hls = test::MakeHls(dir.Path(), 4);
    ASSERT_FALSE(hls.empty()) << "ffmpeg made no HLS list";
    test::ServeFiles(server, "/hls/", hls);
    engine->Open(server.Url("/hls/list.m3u8"));
    ASSERT_TRUE(WaitForState(psPlaying));
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_EQ(Count(psError), 0);
    engine->Stop();
    Settle();
    // states is not cleared, so this covers the whole run: stopping by hand gives neither an error
    // nor a stopped report.
    EXPECT_EQ(Count(psError) + Count(psStopped), 0) << "the unloaded movie spoke again";
}

TEST_F(FlvPlaybackTest, AnRtmpStreamPlays)
{
    const std::string flv = test::MakeFlv(dir.Path(), 6, false);
    ASSERT_FALSE(flv.empty());
    uint16_t port = 0;
    {
        LoopbackHttpServer probe;  // a port nothing listens on once it is gone
        port = probe.Port();
    }
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/live/stream";
    // ffmpeg serves the file as an RTMP server to the first player that connects.
    QProcess server;
    server.setWorkingDirectory(QString::fromStdString(dir.Path()));
    // Reading at the clip's own speed (-re) makes it behave like a live stream, and the streams
    // are copied without encoding. The file name is relative to the working directory set above.
    server.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-re", "-i", "file.flv", "-c", "copy",
                            "-f", "flv", "-listen", "1", QString::fromStdString(url)});
    // This tells only that the process runs, not that it listens yet, which is why the opening is
    // repeated below.
    ASSERT_TRUE(server.waitForStarted(5000));
    // Until the server listens, an opening is refused; a refused one does not use up its listen.
    bool playing = false;
    for (int attempt = 0; attempt < 25 && !playing; ++attempt) {
        states.clear();
        engine->Open(url);
        // Waits for either outcome, so a refused attempt ends quickly instead of using up the ten
        // seconds.
        ASSERT_TRUE(test::WaitFor([&] { return Count(psPlaying) + Count(psError) > 0; }, 10000));
        playing = Count(psPlaying) > 0;
        if (!playing) Settle(200);
    }
    EXPECT_TRUE(playing);
    engine->Stop();
    server.kill();
    // The process must be gone before its QProcess object and the temporary directory it reads
    // from are destroyed.
    server.waitForFinished(5000);
}

TEST_F(FlvPlaybackTest, FailuresEndInOneErrorAndNoStop)
{
    std::string refused;
    {
        LoopbackHttpServer gone;
        refused = "rtmp://127.0.0.1:" + std::to_string(gone.Port()) + "/live/stream";
    }
    // Four ways to fail: a refused connection, a file the server does not have, a manifest address
    // and a query that names no stream. One engine takes them all, so each opening also has to
    // work after an error.
    for (const std::string& url :
         {refused, server.Url("/missing.flv"), server.Url("/live.f4m"), std::string("?x=1")}) {
        states.clear();
        engine->Open(url);
        ASSERT_TRUE(WaitForState(psError)) << url;
        // A second error or a late stop would come after the first report, so the counts are taken
        // only once things are quiet.
        Settle();
        EXPECT_EQ(Count(psError), 1) << url;
        EXPECT_EQ(Count(psStopped) + Count(psPlaying), 0) << url;
    }
}

TEST_F(FlvPlaybackTest, ALiveStreamThatBreaksOffIsOneErrorAndNoStop)
{
    const std::string flv = test::MakeFlv(dir.Path(), 8, true);
    ASSERT_FALSE(flv.empty());
    // The clip is captured by value because the server belongs to the fixture and outlives this
    // function's local variables.
    server.SetHandler("/live.flv", [flv](HttpExchange& ex) {
        // about two seconds, then the connection drops in the middle of the stream
        test::ServeLiveFlv(ex, flv, flv.size() / 8, flv.size() / 8, flv.size() / 3);
    });
    engine->Open(server.Url("/live.flv"));
    ASSERT_TRUE(WaitForState(psPlaying));
    ASSERT_TRUE(WaitForState(psError, 15000))
        << testing::PrintToString(states) << " duration " << engine->Duration;
    Settle();
    // A stream cut off midway must not pass for one that ended: an error is reported once, and no
    // stop.
    EXPECT_EQ(Count(psError), 1);
    EXPECT_EQ(Count(psStopped), 0);
}

// The movie opens its stream once it has said it is ready and been given mute and volume: a
// stream opened while the main thread is busy is not heard at the movie's own full volume
// meanwhile. Played into a sound server of the test's own, whose sink is recorded.
TEST(FlvSound, AStreamOpenedWhileTheMainThreadIsBusyIsHeardAtTheVolumeSetFirst)
{
    test::PrivateSoundServer sound;
    ASSERT_TRUE(sound.Running()) << "pulseaudio did not start";
    // Set up before the engine exists, so that its sound output connects to the private server.
    const test::SoundServerHere here(sound.Address().toStdString());
    test::TempDir dir;
    SetAppPathForTesting(dir.Path());
    const std::string flv = test::MakeFlv(dir.Path(), 3, false);
    ASSERT_FALSE(flv.empty());
    LoopbackHttpServer server;
    test::ServeFiles(server, "/", {{"clip.flv", flv}});
    // Recording begins before anything is opened; otherwise a short burst at the very start could
    // be missed.
    test::MonitorRecording recording(sound);
    ASSERT_TRUE(recording.Started());
    QtDispatcher dispatcher;
    QWidget host;
    TFlvPlayerOptions options;
    options.control.ao = "pulse";
    options.control.vo = "null";
    options.control.netSettings = [] { return MpvNetSettings{}; };
    std::vector<int> states;
    {
        // The engine lives in a block of its own, so it is gone before the recording is stopped
        // and read.
        TFlvPlayer engine(&host, dispatcher, options);
        engine.OnStateChange = [&states](TPlayer*, int s) { states.push_back(s); };
        // Volume 0 makes the check simple: any sound at all in the recording means the stream
        // played before its volume was applied.
        engine.SetVolume(0);
        engine.Open(server.Url("/clip.flv"));
        // Busy: the main thread runs nothing of its event loop for a while.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        // Makes sure that the stream did play, since silence would otherwise prove nothing.
        EXPECT_TRUE(test::WaitFor(
            [&] { return std::find(states.begin(), states.end(), psPlaying) != states.end(); }));
        test::WaitFor([] { return false; }, 500);  // it goes on playing
        engine.OnStateChange = nullptr;
    }
    const test::StartLevels l = test::ReadStartLevels(recording.Stop());
    // -1 stands for no sound found; any other value counts steps of 10 ms from the start of the
    // recording.
    EXPECT_EQ(l.firstSound, -1) << "heard at " << l.firstSound * 10 << " ms, " << l.loudestDb
                                << " dBFS";
}
