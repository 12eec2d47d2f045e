// The picture of a video stream reaches the control's window on a real X display, also when the
// stream was started before the control existed, without a picture, and was claimed however long
// after: a stream of pictures only has nothing to play until it has a window.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engines/WMPlayerU.h"
#include "platform/QtDispatcher.h"
#include "platform/media/DetachedTasks.h"
#include "platform/media/MpvEarlyPlayer.h"
#include "support/qt/PictureShare.h"
#include "support/qt/QtWait.h"

using namespace sorvel;
using sorvel::test::LitShare;
using sorvel::test::WaitFor;

namespace {

// Longer than the latest claim below.
constexpr const char* kVideo = "av://lavfi:testsrc=size=160x120:rate=10:duration=20";

// claimAfterMs: the stream starts that long before the player is made and claims it; -1 for none
// started before.
void ExpectPictureInTheControlsWindow(int claimAfterMs)
{
    constexpr TStartTicket kTicket = 7;
    const bool startedEarly = claimAfterMs >= 0;
    if (startedEarly) {
        MpvEarlyPlay play;
        play.config.ao = "null";
        play.url = kVideo;
        play.ticket = kTicket;
        ASSERT_TRUE(StartEarlyPlayer(play));
        // The windows of a program take that long to be made; nothing is awaited.
        WaitFor([] { return false; }, claimAfterMs);
    }
    QtDispatcher dispatcher;
    QWidget host;
    host.resize(320, 240);
    host.show();
    WmpControlOptions options;
    options.ao = "null";  // the video output is the default one: into the control's window
    options.netSettings = [] { return MpvNetSettings{}; };
    auto player = std::make_unique<TWMPlayer>(&host, dispatcher, options);
    ASSERT_TRUE(player->IsReady());
    player->show();
    std::vector<int> states;
    player->OnStateChange = [&](TPlayer*, int state) { states.push_back(state); };
    player->ShowVideo = true;
    if (startedEarly) player->ClaimStart(kTicket);
    player->Open(kVideo);
    ASSERT_TRUE(WaitFor([&] {
        return std::find(states.begin(), states.end(), psPlaying) != states.end();
    })) << "claimed "
        << claimAfterMs << " ms after its start";
    EXPECT_EQ(std::count(states.begin(), states.end(), psError), 0);
    ASSERT_TRUE(player->HasVideo());

    WmpControl& control = *player->Control();
    QImage shot;
    const bool drawn = WaitFor([&] {
        shot = QApplication::primaryScreen()->grabWindow(control.winId()).toImage();
        // The control's own background is black; the test picture is mostly bright colour bars.
        return LitShare(shot) > 0.5;
    });
    EXPECT_TRUE(drawn) << "lit share " << LitShare(shot) << " of " << shot.width() << "x"
                       << shot.height() << ", claimed " << claimAfterMs << " ms after its start";

    // Freed while the picture is shown: the player lets go of the window before it is gone (an
    // X error would end this process).
    player->OnStateChange = nullptr;
    player.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(WaitForDetachedTasks(10000));
}

}  // namespace

TEST(WMPlayerVideoX11, DrawsThePictureIntoTheControlsWindow)
{
    ExpectPictureInTheControlsWindow(-1);
}

TEST(WMPlayerVideoX11, DrawsThePictureOfAStreamStartedBeforeTheWindowExisted)
{
    for (const int ms : {0, 500, 2000, 7000}) ExpectPictureInTheControlsWindow(ms);
}
