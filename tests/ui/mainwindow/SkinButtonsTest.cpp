// Each of the main window's skin buttons runs its one command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/main/MainCommands.h"
#include "ui/skin/Skin.h"

using namespace sorvel;

namespace {

// Stands in for the main window and writes one distinct text for each call, so a button wired to
// the wrong command shows up by name. A command added here needs a text no other one uses.
struct CommandLog : IMainCommands {
    std::vector<std::string> calls;
    // The label number goes into the text, so that a button reaching the wrong channel is seen as
    // well.
    void SelectChannel(int label) override { calls.push_back("channel " + std::to_string(label)); }
    void PreviousChannelPage() override { calls.push_back("page up"); }
    void NextChannelPage() override { calls.push_back("page down"); }
    void PopupMainMenu() override { calls.push_back("main menu"); }
    void Hide() override { calls.push_back("hide"); }
    void CloseCommand() override { calls.push_back("close"); }
    void ToggleRecording() override { calls.push_back("record"); }
    void PopupStationMenu() override { calls.push_back("station menu"); }
    void OpenFiles() override { calls.push_back("open files"); }
    void TogglePlayListWindow() override { calls.push_back("playlist"); }
    void Mute() override { calls.push_back("mute"); }
    void Previous() override { calls.push_back("previous"); }
    void Stop() override { calls.push_back("stop"); }
    void Pause() override { calls.push_back("pause"); }
    void Play() override { calls.push_back("play"); }
    void Next() override { calls.push_back("next"); }
    void PlayLastRecording() override { calls.push_back("play recording"); }
    void SwitchMode() override { calls.push_back("switch mode"); }
    void About() override { calls.push_back("about"); }
    void OpenWebSite() override { calls.push_back("web site"); }
    void TalkingClock() override { calls.push_back("talking clock"); }
};

}  // namespace

TEST(SkinButtons, EachButtonRunsItsCommand)
{
    // The first flag says that a recording is running. The other two states each differ from this
    // one in a single flag, so a changed command has one possible cause.
    const TSkinButtonState idle{false, true};
    const TSkinButtonState recording{true, true};
    const TSkinButtonState listShown{false, false};
    struct Case {
        int index;
        TSkinButtonState state;
        const char* command;  // "" none
    };
    // Indexes 0 to 9 are the channel labels themselves. Play and OpenFile are listed twice because
    // their command depends on the state. The empty cases cover the volume buttons, an index of -1
    // and mrRecordOn, which is a picture of a button and not a button.
    const Case cases[] = {
        {0, idle, "channel 0"},
        {9, idle, "channel 9"},
        {mrPageUp, idle, "page up"},
        {mrPageDown, idle, "page down"},
        {mrMainMenu, idle, "main menu"},
        {mrHide, idle, "hide"},
        {mrClose, idle, "close"},
        {mrRecord, idle, "record"},
        {mrOpenFile, idle, "station menu"},
        {mrOpenFile, listShown, "open files"},
        {mrPlayListFormShow, idle, "playlist"},
        {mrMute, idle, "mute"},
        {mrPrevious, idle, "previous"},
        {mrStop, idle, "stop"},
        {mrPause, idle, "pause"},
        {mrPlay, idle, "play"},
        {mrPlay, recording, "play recording"},
        {mrNext, idle, "next"},
        {mrAddVolume, idle, ""},
        {mrDecVolume, idle, ""},
        {mrMP3, idle, "switch mode"},
        {mrAbout, idle, "about"},
        {mrWebsite, idle, "web site"},
        {mrVoiceClock, idle, "talking clock"},
        {mrMulti, idle, ""},
        {-1, idle, ""},
        {mrRecordOn, idle, ""},
    };
    for (const auto& c : cases) {
        // A new log for each case keeps an earlier button's call out of the comparison.
        CommandLog log;
        RunSkinButton(c.index, c.state, log);
        // No command has to become an empty list; a list holding one empty text would not equal
        // it. Comparing whole lists also catches a button that runs its command twice or runs a
        // second one.
        const std::vector<std::string> expected = std::string(c.command).empty()
                                                      ? std::vector<std::string>{}
                                                      : std::vector<std::string>{c.command};
        EXPECT_EQ(log.calls, expected) << "button " << c.index;
    }
}
