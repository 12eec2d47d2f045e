/*
 * Drives the channel labels, and the dialog that binds stations to them, against a real User.ini
 * and playlist tree in a temporary folder, with a fake view and player in place of the window.
 * Bindings come from the [Channel] section, or from the tree's channel group while that section is
 * missing, and end up in the labels' tags and hints. Selecting a label plays its station or, while
 * the list is shown, the entry with its number. The dialog writes the section and then has the
 * labels refreshed through a callback.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/IniFile.h"
#include "support/TempDir.h"
#include "ui/channels/Channels.h"
#include "ui/playlist/PlayListTree.h"

using namespace sorvel;
using sorvel::test::TempDir;

namespace {

class FakeLabels : public IChannelView {
public:
    std::array<std::string, LabelCount> captions, hints;
    std::array<int, LabelCount> tags{};
    std::string ChannelCaption(int i) const override { return captions[i]; }
    void SetChannelCaption(int i, const std::string& c) override { captions[i] = c; }
    int ChannelTag(int i) const override { return tags[i]; }
    void SetChannelTag(int i, int t) override { tags[i] = t; }
    void SetChannelHint(int i, const std::string& h) override { hints[i] = h; }
};

// The service and the tree work through references and lambdas that capture this, so a rig must
// not be copied or moved. The members they use are declared before the service and therefore
// outlive it.
struct ChannelRig {
    TempDir dir;
    FakeLabels labels;
    TPlayListTree tree{{[this] { return dir.Path(); }, [] { return "eng"; }, 12}};
    bool listShown = false;
    std::vector<std::string> played;
    TChannelService channels{
        labels, [this] { return dir.File("User.ini"); }, [this] { return &tree; },
        TChannelPlayer{[this] { return listShown; },
                       [this](int n) {
                           // Stands for a list of three entries: 0 to 2 are accepted, and a higher
                           // number gives -1, after which the service must not go on to "list".
                           played.push_back("select " + std::to_string(n));
                           return n < 3 ? n : -1;
                       },
                       [this] { played.push_back("list"); },
                       [this](int id) { played.push_back("station " + std::to_string(id)); }}};
    ChannelRig()
    {
        // The first file names the second as the group's content. Four stations for ten labels
        // leave the labels from index 4 on without a default.
        dir.Write("treesys.dat", "2/-1/-11/Channels=chan.dat\r\n");
        dir.Write("chan.dat",
                  "2/-1/-11/Channels\r\n\t0/-1/501/One\r\n\t0/-1/502/Two\r\n"
                  "\t0/-1/503/Three\r\n\t0/-1/504/Four\r\n");
        // The tree reads the files here, so both have to be written first.
        tree.ReloadTree(-1, -1);
    }
    // Opens the file anew on each call, so a test sees what the service or the dialog has written
    // meanwhile.
    IniFile User() { return IniFile(dir.File("User.ini")); }
};

}  // namespace

// Without [Channel] the labels take the channel group's stations; labels past its end keep
// what they had.
TEST(Channels, DefaultBindingFromTheChannelGroup)
{
    ChannelRig r;
    r.labels.tags[6] = 77;
    r.channels.ShowChannelPage(1);
    r.channels.RefreshChannelLabels();
    EXPECT_EQ(r.labels.captions[0], "1");
    EXPECT_EQ(r.labels.captions[9], "10");
    EXPECT_EQ(r.labels.tags[0], 501);
    EXPECT_EQ(r.labels.hints[3], "Four");
    EXPECT_EQ(r.labels.tags[6], 77);
    // Labels count from 0, so 1 is the label captioned "2", which holds the second station.
    r.channels.SelectChannel(1);
    EXPECT_EQ(r.played, (std::vector<std::string>{"station 502"}));
}

TEST(Channels, PagesAndSavedBindings)
{
    ChannelRig r;
    // Channel 12 is the second label of page 2: ten channels on page 1, then index 1.
    r.User().WriteString("Channel", "12", "100007-My Station");
    // With the section present the group no longer steps in, so this label gets 0 and not the
    // group's 501.
    r.User().WriteString("Channel", "1", "junk");
    r.channels.ShowChannelPage(1);
    r.channels.RefreshChannelLabels();
    EXPECT_EQ(r.labels.tags[0], 0) << "a value without a number binds nothing";
    r.channels.SelectChannel(0);
    EXPECT_TRUE(r.played.empty()) << "an unbound label plays nothing";
    r.channels.PreviousChannelPage();  // from 1: nothing
    EXPECT_EQ(r.labels.captions[0], "1");
    r.channels.NextChannelPage();
    EXPECT_EQ(r.labels.captions[0], "11");
    EXPECT_EQ(r.labels.tags[1], 100007);
    EXPECT_EQ(r.labels.hints[1], "My Station");
    // Eight steps from page 2 would lead to page 10, but paging stops at page 9, channels 81 to
    // 90.
    for (int i = 0; i < 8; ++i) r.channels.NextChannelPage();
    EXPECT_EQ(r.labels.captions[0], "81");
    EXPECT_EQ(r.labels.captions[9], "90");
    r.channels.PreviousChannelPage();
    EXPECT_EQ(r.labels.captions[0], "71");

    // With the list shown a label plays its numbered entry.
    r.listShown = true;
    r.channels.ShowChannelPage(1);
    r.channels.SelectChannel(2);
    // The fake player refuses 5, so "select 5" is not followed by "list".
    r.channels.SelectChannel(5);
    EXPECT_EQ(r.played, (std::vector<std::string>{"select 2", "list", "select 5"}));
}

// The channel group binds channels 1..4 while [Channel] is missing: the dialog names those
// bindings, and the first Set writes them into the section with the channel set, so the labels
// keep playing the group's stations beside it.
TEST(SetChannel, TheFirstSetKeepsWhatTheGroupBound)
{
    ChannelRig r;
    TSetChannel dlg([&] { return r.dir.File("User.ini"); },
                    [&] { r.channels.RefreshChannelLabels(); },
                    [&] { return r.channels.GroupChannels(); });
    r.channels.ShowChannelPage(1);
    r.channels.RefreshChannelLabels();
    dlg.FormShow();
    EXPECT_EQ(dlg.OldEdit(), "501-One");
    // The dialog counts channels from 0, so 1 stands for the key "2" in the file.
    dlg.NumChange(1);
    EXPECT_EQ(dlg.OldEdit(), "502-Two");
    dlg.NumChange(4);
    EXPECT_EQ(dlg.OldEdit(), "") << "the group has four stations";

    dlg.NumChange(1);
    dlg.btnSet("100007-My Station");
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"1", "501-One"}, {"2", "100007-My Station"}, {"3", "503-Three"}, {"4", "504-Four"}};
    for (const auto& [key, value] : expected)
        EXPECT_EQ(r.User().ReadString("Channel", key, "?"), value) << key;
    EXPECT_EQ(r.User().ReadString("Channel", "5", "?"), "?");
    EXPECT_EQ(r.labels.tags[0], 501);
    EXPECT_EQ(r.labels.tags[1], 100007);
    EXPECT_EQ(r.labels.tags[2], 503);
    EXPECT_EQ(r.labels.hints[2], "Three");
    r.channels.SelectChannel(0);
    r.channels.SelectChannel(2);
    EXPECT_EQ(r.played, (std::vector<std::string>{"station 501", "station 503"}));

    // From then on the section alone binds: the group's later changes do not come in.
    r.dir.Write("chan.dat", "2/-1/-11/Channels\r\n\t0/-1/509/Nine\r\n");
    r.tree.ReloadTree(-1, -1);
    dlg.NumChange(0);
    EXPECT_EQ(dlg.OldEdit(), "501-One");
    // The section exists now, so this Set may write channel 1 only. Copying the group again would
    // disturb channel 3, which has to keep 503.
    dlg.btnSet("509-Nine");
    EXPECT_EQ(r.User().ReadString("Channel", "3", "?"), "503-Three");
}

// Consecutive Sets fill consecutive channels; after "90" the dialog moves to "1" and the next
// time it opens on nothing.
TEST(SetChannel, BindsNumbersAndRemembersTheLast)
{
    ChannelRig r;
    int refreshed = 0;
    // Without the third callback the dialog knows no group bindings, and a Set writes just its own
    // channel.
    TSetChannel dlg([&] { return r.dir.File("User.ini"); }, [&] { ++refreshed; });
    dlg.FormShow();
    EXPECT_EQ(dlg.Chosen(), 0) << "first use opens on channel 1";
    EXPECT_FALSE(dlg.btnSet(ChannelText(501, "  One  ")));
    EXPECT_EQ(dlg.ReadChannel("1"), "501-One");
    EXPECT_EQ(dlg.Chosen(), 1);
    dlg.btnSet("502-Two");
    EXPECT_EQ(refreshed, 2);
    // LastNum is the index, counted from 0, of the channel set last: 1 for channel 2. Opening the
    // dialog goes one further, so a saved 4 chooses 5 at the end of this test.
    EXPECT_EQ(r.User().ReadInteger("Channel", "LastNum", -9), 1);

    dlg.NumChange(89);
    dlg.btnSet("503-Three");
    EXPECT_EQ(dlg.ReadChannel("90"), "503-Three");
    EXPECT_EQ(dlg.Chosen(), 0);
    EXPECT_EQ(dlg.OldEdit(), "501-One");
    dlg.FormShow();
    EXPECT_EQ(dlg.Chosen(), -1);
    dlg.btnSet("504-Four");  // nothing chosen: nothing happens
    // Two Sets before and the one on channel 90 make three; the ignored one must not refresh.
    EXPECT_EQ(refreshed, 3);

    for (const char* bad : {"-5", "90", "200", "x"}) {
        r.User().WriteString("Channel", "LastNum", bad);
        dlg.FormShow();
        EXPECT_EQ(dlg.Chosen(), -1) << bad;
    }
    r.User().WriteString("Channel", "LastNum", "4");
    dlg.FormShow();
    EXPECT_EQ(dlg.Chosen(), 5);
}
