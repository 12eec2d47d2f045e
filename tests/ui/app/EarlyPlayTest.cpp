// What a start foresees it will play before any window exists: only the current station's first
// address, and only when the media player opens it as it stands.
#include "app/EarlyPlay.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/IniFile.h"
#include "support/TempDir.h"
#include "ui/controller/ControllerFakes.h"

using namespace sorvel;

namespace {

constexpr int kStation = 100001;

std::optional<MpvEarlyPlay> Plan(const std::string& settings, const std::string& kind,
                                 const std::string& urls)
{
    test::TempDir dir;
    const std::string file = dir.File("User.ini");
    test::WriteBytes(file, settings);
    const IniFile user(file);
    test::MemoryStationStore stations;
    stations.Add(kStation, kind, urls);
    MpvNetSettings net;
    net.httpProxy = "http://proxy.example:3128";
    net.bufferMs = 4000;
    return PlanEarlyPlay(user, stations, [net] { return net; });
}

const std::string kPlaying =
    "[Player]\nCurPlayID=100001\nVolume=35\nBalance=-20\n[Options]\nAutoPlay=1\n";

}  // namespace

TEST(PlanEarlyPlay, ForeseesOnlyAStationStreamTheMediaPlayerOpensAsItStands)
{
    struct Case {
        const char* what;
        std::string settings;
        std::string kind;
        std::string urls;
        std::string expected;  // "" for nothing foreseen
    };
    const std::string plain = "http://radio.example/live";
    const Case cases[] = {
        {"media kind, first address", kPlaying, "2", plain + "||http://b.example/", plain},
        {"its marker stripped", kPlaying, "2", plain + "?novideo", plain},
        {"secure, kind by its name", kPlaying, "0", "https://radio.example/a.mp3",
         "https://radio.example/a.mp3"},
        {"automatic, asked what it is", kPlaying, "0", "http://radio.example/song",
         "http://radio.example/song"},
        {"AutoPlay off", "[Player]\nCurPlayID=100001\n", "2", plain, ""},
        {"an address of the user's", "[Player]\nCurPlayID=0\n[Options]\nAutoPlay=1\n", "2", plain,
         ""},
        {"a station not in the tables", kPlaying, "", "", ""},
        {"another engine", kPlaying, "1", plain, ""},
        {"a page of the station's own", kPlaying, "6", plain, ""},
        {"a stream shown on a page", kPlaying, "2", plain + "->http://page.example/", ""},
        {"a play list fetched first", kPlaying, "2", "http://radio.example/list.asx", ""},
        {"an address read from a page", kPlaying, "0", plain + "?id=1&cf=http://p.example/", ""},
        {"a file", kPlaying, "2", "/music/tone.mp3", ""},
        {"an empty first entry", kPlaying, "2", "||" + plain, ""},
    };
    for (const Case& c : cases) {
        const auto plan = Plan(c.settings, c.kind, c.urls);
        EXPECT_EQ(plan ? plan->url : "", c.expected) << c.what;
    }
}

TEST(PlanEarlyPlay, PlaysWithTheSettingsTheProgramsPlayerWillSet)
{
    auto plan = Plan(kPlaying, "2", "http://radio.example/live");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->volume, 35);
    EXPECT_EQ(plan->balance, -20);
    EXPECT_FALSE(plan->mute);
    EXPECT_EQ(plan->net.httpProxy, "http://proxy.example:3128");
    EXPECT_EQ(plan->net.bufferMs, 4000);
    EXPECT_TRUE(plan->config.ao.empty() && plan->config.options.empty());

    // A volume out of range plays as the player clamps it; none stored plays at the start's.
    plan = Plan("[Player]\nCurPlayID=100001\nVolume=140\n[Options]\nAutoPlay=1\n", "2",
                "http://radio.example/live");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->volume, 100);
    plan = Plan("[Player]\nCurPlayID=100001\n[Options]\nAutoPlay=1\n", "2",
                "http://radio.example/live");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->volume, kStartVolume);
    EXPECT_EQ(plan->balance, 0);
}
