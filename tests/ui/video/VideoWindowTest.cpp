// The video window as a window: the edges it resizes from, its title, its menu and the size
// commands, offscreen over fake engines.
#include "ui/video/frmVideoU.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "controller/ControllerFakes.h"
#include "ui/controls/MyScrollLabel.h"

using namespace sorvel;
using namespace sorvel::test;

namespace {

TEST(VideoWindow, EdgesAndCornersResize)
{
    struct Case {
        int x, y;
        Qt::Edges edges;
    };
    const int w = 300, h = 200;
    const Case cases[] = {
        {295, 195, Qt::BottomEdge | Qt::RightEdge},
        {5, 195, Qt::BottomEdge | Qt::LeftEdge},
        {295, 5, Qt::TopEdge | Qt::RightEdge},
        {5, 5, Qt::TopEdge | Qt::LeftEdge},
        {293, 100, Qt::RightEdge},
        {150, 195, Qt::BottomEdge},
        {150, 7, Qt::TopEdge},
        {7, 100, Qt::LeftEdge},
        {289, 10, Qt::TopEdge | Qt::RightEdge},  // corners reach 12 pixels in
        {150, 100, {}},
        {8, 100, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VideoHitTest(c.x, c.y, w, h), c.edges) << c.x << "," << c.y;
}

TEST(VideoWindow, TitleMenuAndSizeCommands)
{
    ManualDispatcher dispatcher;
    FakeEngineFactory* engines = nullptr;
    TVideoWindowServices services;
    services.engines = [&](QWidget&, IDispatcher& d) {
        auto f = std::make_unique<FakeEngineFactory>(d);
        engines = f.get();
        return f;
    };
    TfrmSorvelVideo window(dispatcher, std::move(services));
    window.SetTitle("Jazz & Blues(2)");
    EXPECT_EQ(window.slblTitle->Caption(), "Jazz & Blues(2)");
    EXPECT_EQ(window.windowTitle(), "Jazz & Blues(2)");

    auto* fullScreen = window.findChild<QAction*>("nFullScreen");
    auto* cancel = window.findChild<QAction*>("nCancelFullScreen");
    ASSERT_TRUE(fullScreen && cancel);
    emit window.pmMenu->aboutToShow();
    EXPECT_TRUE(fullScreen->isVisible());
    EXPECT_FALSE(cancel->isVisible());

    // Without an engine, or with one that knows no video size, the size commands change nothing.
    const QSize size = window.size();
    window.nDoubleSizeClick();
    EXPECT_EQ(window.size(), size);
    ASSERT_TRUE(engines);
    engines->notReadyKinds.clear();
    window.Controller().PlayUrl("http://h/v", "Video", '0');
    dispatcher.RunPending();
    ASSERT_TRUE(window.Controller().Engine());
    window.nOriginalSizeClick();
    EXPECT_EQ(window.size(), size);

    window.nFullScreenClick();
    EXPECT_TRUE(window.FullScreenWanted);
    window.nCancelFullScreenClick();
    EXPECT_FALSE(window.FullScreenWanted);
    // Without video the window stays hidden.
    window.UpdateVideoVisibility(window.Controller().Engine(), true);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
