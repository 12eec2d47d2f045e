// The talking clock speaks one reading of the time in the fixed order of its voice files, mutes
// the player while it speaks when asked, and gives the player back the mute it should have.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "platform/QtDispatcher.h"
#include "support/FakeVoicePlayer.h"
#include "support/TempDir.h"
#include "support/qt/QtWait.h"
#include "ui/clock/TalkingClockService.h"

using namespace sorvel;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// The numbers stop at 10, so larger ones are put together from several files: 42 is spoken as 4,
// 10, 2.
const Names kVoiceFiles = {"now.wav", "0.wav",  "1.wav",    "2.wav",      "3.wav",
                           "4.wav",   "5.wav",  "6.wav",    "7.wav",      "8.wav",
                           "9.wav",   "10.wav", "hour.wav", "minute.wav", "just.wav"};

// Works on the fixture's own variables by reference. Each SetMute call is listed even when it
// changes nothing, so the tests can check the calls and not just the final state.
struct FakeMute final : IPlayerMute {
    bool& muted;
    std::vector<bool>& changes;
    FakeMute(bool& m, std::vector<bool>& c) : muted(m), changes(c) {}
    bool Mute() const override { return muted; }
    void SetMute(bool mute) override
    {
        muted = mute;
        changes.push_back(mute);
    }
};

// Builds a real service over a real dispatcher, with fakes for the player, the mute, the sound
// pack job and the message box. A test sets `hold` and `muteTalkClock` first and then speaks.
struct TalkingClockTest : testing::Test {
    test::TempDir tmp;
    QtDispatcher dispatcher;
    bool muteTalkClock = false;
    bool muted = false;
    std::vector<bool> muteChanges;
    // Kept by the test: the service frees its player when an announcement ends.
    std::vector<std::shared_ptr<test::FakeVoicePlayer>> players;
    std::vector<Names> spoken;
    // Read when a player is made, so it must be set before SpeakTime; a player that holds goes on
    // with its file until Release or Abort.
    bool hold = false;
    int soundPackJobs = 0;
    std::vector<std::string> boxes;
    std::unique_ptr<TTalkingClockService> clock;

    void SetUp() override
    {
        SetAppPathForTesting(tmp.Path());
        CurrentLanguage = "eng";
        // The files contain a word of text and no sound, which is enough because the fake player
        // does no real playback.
        for (const auto& f : kVoiceFiles) tmp.Write("Sound/eng/" + f, "voice");
        TTalkingClockService::TParts parts;
        // The service owns this thin wrapper and may destroy it, while the fake behind it lives on
        // in `players` and can still be asked what it heard.
        struct Shared final : IVoicePlayer {
            std::shared_ptr<test::FakeVoicePlayer> p;
            void PlayInOrder(const std::vector<std::string>& f) override { p->PlayInOrder(f); }
            void Abort() override { p->Abort(); }
        };
        // Each announcement that starts makes one player, so the size of `players` counts the
        // announcements.
        parts.makePlayer = [this]() -> std::unique_ptr<IVoicePlayer> {
            players.push_back(std::make_shared<test::FakeVoicePlayer>(hold));
            auto shared = std::make_unique<Shared>();
            shared->p = players.back();
            return shared;
        };
        parts.mute = std::make_unique<FakeMute>(muted, muteChanges);
        // Passed as a pointer, so a test can switch the option in the middle of an announcement
        // and the service sees the new value.
        parts.muteTalkClock = &muteTalkClock;
        parts.startSoundPackJob = [this] { ++soundPackJobs; };
        parts.showInfo = [this](const std::string& t) { boxes.push_back(t); };
        clock = std::make_unique<TTalkingClockService>(dispatcher, std::move(parts));
    }
    // The service goes first, while the dispatcher, the players and the variables its parts refer
    // to still exist.
    void TearDown() override { clock.reset(); }

    // Speaks at the given time and returns what was heard once the clock has finished.
    Names SpeakAt(int hour, int minute)
    {
        // The date and the 30 seconds must have no influence: the callers compare with the files
        // for the bare hour and minute.
        clock->SpeakTime(EncodeDate(2026, 5, 4) + EncodeTime(hour, minute, 30));
        auto player = players.back();
        EXPECT_TRUE(test::WaitFor([&] { return !clock->Speaking(); }));
        return player->Names();
    }
    // Waits until the newest player has been handed a file, so that what a test checks or does
    // next happens during the speech and not before it.
    test::FakeVoicePlayer& WaitForFirstFile()
    {
        test::FakeVoicePlayer& p = *players.back();
        EXPECT_TRUE(test::WaitFor([&] { return !p.Names().empty(); }));
        return p;
    }
};

}  // namespace

TEST(TalkingClockFiles, FollowTheHourAndMinuteRules)
{
    struct Case {
        int hour, minute;
        Names files;
    };
    // A tens digit of 1 is spoken as 10 alone, a higher one as the digit and then 10, and a units
    // digit of 0 is left out. So 20:30 gives 2, 10, hour, 3, 10, minute. Minutes below ten get a
    // leading 0, as in 13:07, and minute 0 becomes just.wav.
    const Case cases[] = {
        {0, 0, {"now.wav", "0.wav", "hour.wav", "just.wav"}},
        {13, 7, {"now.wav", "10.wav", "3.wav", "hour.wav", "0.wav", "7.wav", "minute.wav"}},
        {20, 30, {"now.wav", "2.wav", "10.wav", "hour.wav", "3.wav", "10.wav", "minute.wav"}},
        {8, 5, {"now.wav", "8.wav", "hour.wav", "0.wav", "5.wav", "minute.wav"}},
        {10, 10, {"now.wav", "10.wav", "hour.wav", "10.wav", "minute.wav"}},
        {12, 15, {"now.wav", "10.wav", "2.wav", "hour.wav", "10.wav", "5.wav", "minute.wav"}},
        {23,
         42,
         {"now.wav", "2.wav", "10.wav", "3.wav", "hour.wav", "4.wav", "10.wav", "2.wav",
          "minute.wav"}},
        {1, 0, {"now.wav", "1.wav", "hour.wav", "just.wav"}},
    };
    // The 59 seconds show that the minute is cut off and not rounded up.
    for (const auto& c : cases)
        EXPECT_EQ(TTalkingClock::AnnouncementFiles(EncodeTime(c.hour, c.minute, 59)), c.files)
            << c.hour << ":" << c.minute;
}

TEST_F(TalkingClockTest, SpeaksEachTimeThroughTheVoicePlayerInOrder)
{
    struct Case {
        int hour, minute;
    };
    for (const Case c : {Case{0, 0}, Case{13, 7}, Case{20, 30}}) {
        const Names heard = SpeakAt(c.hour, c.minute);
        EXPECT_EQ(heard, TTalkingClock::AnnouncementFiles(EncodeTime(c.hour, c.minute, 0)))
            << c.hour << ":" << c.minute;
    }
    // The list is written out here, because the loop above compares the service only with
    // AnnouncementFiles. It is also the fourth announcement from one service, so speaking must
    // leave it ready for the next.
    EXPECT_EQ(SpeakAt(13, 7),
              (Names{"now.wav", "10.wav", "3.wav", "hour.wav", "0.wav", "7.wav", "minute.wav"}));
    EXPECT_TRUE(muteChanges.empty()) << "MuteTalkClock off: the player's mute is left alone";
}

TEST_F(TalkingClockTest, TheChsVoiceStandsInForMissingFilesAndAbsentOnesAreSkipped)
{
    // The substitute is chosen file by file: three files exist only under chs and just.wav only
    // under eng, and one announcement uses both folders.
    fs::remove_all(tmp.File("Sound/eng"));
    tmp.Write("Sound/chs/now.wav", "voice");
    tmp.Write("Sound/chs/0.wav", "voice");
    tmp.Write("Sound/chs/hour.wav", "voice");
    tmp.Write("Sound/eng/just.wav", "voice");
    clock->SpeakTime(EncodeTime(0, 0, 0));
    auto player = players.back();
    ASSERT_TRUE(test::WaitFor([&] { return !clock->Speaking(); }));
    const auto paths = player->Paths();
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0], tmp.File("Sound/chs/now.wav"));
    EXPECT_EQ(paths[1], tmp.File("Sound/chs/0.wav"));
    EXPECT_EQ(paths[3], tmp.File("Sound/eng/just.wav"));

    // Now 0.wav is in neither folder. The announcement leaves it out and goes on with the next
    // file.
    fs::remove(tmp.File("Sound/chs/0.wav"));
    EXPECT_EQ(SpeakAt(0, 0), (Names{"now.wav", "hour.wav", "just.wav"}));
}

TEST_F(TalkingClockTest, MutesWhileSpeakingAndKeepsTheUsersLaterChoice)
{
    muteTalkClock = true;
    hold = true;
    // Unmuted before: muted while the clock speaks, unmuted after.
    clock->SpeakTime(EncodeTime(13, 7, 0));
    WaitForFirstFile();
    EXPECT_TRUE(muted);
    clock->SpeakTime(EncodeTime(20, 30, 0));  // ignored while speaking
    // Still one player: the second SpeakTime neither started nor queued an announcement.
    EXPECT_EQ(players.size(), 1u);
    players.back()->Release();
    ASSERT_TRUE(test::WaitFor([&] { return !clock->Speaking(); }));
    EXPECT_FALSE(muted);

    // The user presses Mute during the announcement: unmuted at once, and so it stays.
    clock->SpeakTime(EncodeTime(13, 7, 0));
    WaitForFirstFile();
    // Set directly and not through SetMute, so the user's own change does not appear in
    // `muteChanges`.
    muted = false;              // the Mute command toggled the player...
    clock->MuteCommand(false);  // ...and told the clock
    // The option is switched off meanwhile: the clock still undoes its own mute.
    muteTalkClock = false;
    players.back()->Release();
    ASSERT_TRUE(test::WaitFor([&] { return !clock->Speaking(); }));
    EXPECT_FALSE(muted);
    // The pairs belong to the two announcements: muted and unmuted, twice. The last false is there
    // although the option had been switched off by then.
    EXPECT_EQ(muteChanges, (std::vector<bool>{true, false, true, false}));

    // Muted before: still muted after.
    muteTalkClock = true;
    muted = true;
    muteChanges.clear();
    clock->SpeakTime(EncodeTime(1, 0, 0));
    players.back()->Release();
    ASSERT_TRUE(test::WaitFor([&] { return !clock->Speaking(); }));
    EXPECT_TRUE(muted);
    // The service sets the mute even when the player is muted already, and then puts back the
    // earlier value, which was true as well.
    EXPECT_EQ(muteChanges, (std::vector<bool>{true, true}));
}

TEST_F(TalkingClockTest, CloseDownSilencesTheClockAndRestoresTheMute)
{
    muteTalkClock = true;
    hold = true;  // a file that would never end by itself
    clock->SpeakTime(EncodeTime(13, 7, 0));
    // The reference outlives the service's own player, because `players` shares the fake.
    test::FakeVoicePlayer& player = WaitForFirstFile();
    ASSERT_TRUE(muted);
    clock->Stop();
    EXPECT_FALSE(clock->Speaking());
    // Six more files were due after now.wav for 13:07; Stop must keep them from starting.
    EXPECT_EQ(player.Names(), Names{"now.wav"});
    EXPECT_FALSE(muted);
    // The thread's end, posted before Stop, changes nothing afterwards.
    QCoreApplication::processEvents();
    // Still two changes after the pending events have run: a late end of the speech must not
    // restore the mute a second time.
    EXPECT_EQ(muteChanges, (std::vector<bool>{true, false}));
}

TEST_F(TalkingClockTest, TheCommandAsksForTheSoundPackWhenTheVoiceIsMissing)
{
    clock->TalkingClockCommand();
    ASSERT_TRUE(test::WaitFor([&] { return !clock->Speaking(); }));
    EXPECT_EQ(players.size(), 1u);
    EXPECT_EQ(soundPackJobs, 0);

    // One missing file is enough to count the voice as incomplete, and there is no chs folder here
    // to stand in for it.
    fs::remove(tmp.File("Sound/eng/0.wav"));
    clock->TalkingClockCommand();
    EXPECT_EQ(players.size(), 1u) << "spoke without its voice files";
    EXPECT_EQ(soundPackJobs, 1);
    EXPECT_EQ(boxes, std::vector<std::string>{UIStr[142]});
}
