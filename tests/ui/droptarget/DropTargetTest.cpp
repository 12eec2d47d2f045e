// The drop targets of the windows: the address or files a drag carries, the effect it gets, and
// synthetic drags on offscreen windows, down to a dropped stream address that plays.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringEncoder>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <filesystem>

#include "engines/PlayerU.h"
#include "foundation/GlobalUnit.h"
#include "platform/QtDispatcher.h"
#include "support/TempDir.h"
#include "support/media/LiveStation.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "ui/droptarget/DropEffects.h"
#include "ui/droptarget/UrlFilesData.h"
#include "ui/droptarget/UrlFilesDropTarget.h"
#include "ui/video/frmVideoU.h"

using namespace sorvel;
using sorvel::test::WaitFor;

namespace {

// The encoder writes no byte order mark by default, so the two bytes FF FE, the little-endian
// mark, are put in front by hand when a case asks for them.
QByteArray Utf16(const QString& s, bool bom)
{
    QStringEncoder enc(QStringEncoder::Utf16LE);
    QByteArray bytes = enc(s);
    return bom ? QByteArray("\xFF\xFE", 2) + bytes : bytes;
}

// What one drag carries, one field per format. An empty field means that the drag does not offer
// that format at all.
struct TMime {
    QByteArray mozUrl;  // raw bytes of text/x-moz-url
    QList<QUrl> urls;
    QString text;
    QString html;
};

TMime Moz(const QByteArray& bytes, const QString& text = {})
{
    return {bytes, {}, text, {}};
}
TMime Urls(const QList<QUrl>& urls, const QString& text = {}, const QString& html = {})
{
    return {{}, urls, text, html};
}
TMime Text(const QString& text)
{
    return {{}, {}, text, {}};
}
TMime Html(const QString& html)
{
    return {{}, {}, {}, html};
}
// A list with one file: address, made from a plain path, ready to be passed to Urls.
QList<QUrl> File(const std::string& name)
{
    return {QUrl::fromLocalFile(QString::fromStdString(name))};
}

// Sets only the formats that have content, so a case with nothing but text really offers nothing
// but text. The moz-url bytes go in raw, which lets a case choose their encoding itself.
std::unique_ptr<QMimeData> MakeMime(const TMime& m)
{
    auto data = std::make_unique<QMimeData>();
    if (!m.mozUrl.isEmpty()) data->setData("text/x-moz-url", m.mozUrl);
    if (!m.urls.isEmpty()) data->setUrls(m.urls);
    if (!m.text.isEmpty()) data->setText(m.text);
    if (!m.html.isEmpty()) data->setHtml(m.html);
    return data;
}

}  // namespace

// ---- what a drag carries ----

TEST(UrlFilesData, PayloadTable)
{
    test::TempDir dir;
    // The ending in capitals, the lower-case url key and the address in the section before it are
    // deliberate: the shortcut must be recognised whatever the case, and only the address under
    // [InternetShortcut] counts.
    const std::string shortcut = dir.Path() + "Jazz Radio.URL";
    test::WriteBytes(shortcut,
                     "[Other]\r\nURL=http://wrong/\r\n[InternetShortcut]\r\n"
                     "IconIndex=0\r\nurl=http://jazz.example/live\r\n");
    const std::string noAddress = dir.Path() + "empty.url";
    test::WriteBytes(noAddress, "[InternetShortcut]\r\n[Next]\r\nURL=http://late/\r\n");
    const std::string shortName = dir.Path() + "a.url";
    test::WriteBytes(shortName, "[InternetShortcut]\nURL=http://a/\n");
    const std::string unreadable = dir.Path() + "folder.url";  // a folder: reading fails
    std::filesystem::create_directories(unreadable);
    const QUrl f1 = QUrl::fromLocalFile("/music/one.mp3"),
               f2 = QUrl::fromLocalFile("/music/two.ogg");
    // The moz-url format puts the address on the first line and the title on the second.
    const QString moz = "http://radio.example/stream\nRadio Example";

    struct Case {
        const char* name;
        TMime mime;
        std::string url, title;
        std::vector<std::string> files;
    };
    // Shorthand for the rows in which the drag carries an address and so no files.
    const std::vector<std::string> none;
    const Case cases[] = {
        {"moz-url UTF-16 with BOM", Moz(Utf16(moz, true)), "http://radio.example/stream",
         "Radio Example", none},
        {"moz-url UTF-16 without BOM", Moz(Utf16(moz, false)), "http://radio.example/stream",
         "Radio Example", none},
        {"moz-url UTF-8", Moz(moz.toUtf8()), "http://radio.example/stream", "Radio Example", none},
        {"moz-url without a title takes the address", Moz("mms://x.example/a\n"),
         "mms://x.example/a", "mms://x.example/a", none},
        {"moz-url wins over the text", Moz(moz.toUtf8(), "other text"),
         "http://radio.example/stream", "Radio Example", none},
        {"uri-list with an address, title from the anchor",
         Urls({QUrl("http://b.example/x.pls")}, "http://b.example/x.pls",
              R"(<a href="http://b.example/x.pls">B &amp; <b>Co</b></a>)"),
         "http://b.example/x.pls", "B & Co", none},
        {"plain text is the address and the title", Text("  rtsp://c.example/live  "),
         "rtsp://c.example/live", "rtsp://c.example/live", none},
        {"multi-line text takes its first line, trimmed",
         Text("\n  http://d.example/one \r\nsecond line\n"), "http://d.example/one",
         "http://d.example/one", none},
        {"an HTML link alone", Html(R"(<p><A HREF='http://e.example/'>E FM</A></p>)"),
         "http://e.example/", "E FM", none},
        {"two files in order, no address, their names as text beside",
         Urls({f1, f2}, "/music/one.mp3\n/music/two.ogg"),
         "",
         "",
         {"/music/one.mp3", "/music/two.ogg"}},
        {"a shortcut file gives its address and its name", Urls(File(shortcut)),
         "http://jazz.example/live", "Jazz Radio", none},
        {"a shortcut whose section has no address is a file",
         Urls(File(noAddress)),
         "",
         "",
         {noAddress}},
        {"a short shortcut name keeps what is left", Urls(File(shortName)), "http://a/", "a", none},
        {"a shortcut that cannot be read is a file", Urls(File(unreadable)), "", "", {unreadable}},
        {"blank text carries nothing", Text("   \n  "), "", "", none},
        // An address with a line break inside is not whole: it is refused, not cut or kept.
        {"moz-url with a CR inside", Moz("http://a.example/x\rinjected\nTitle"), "", "", none},
        {"text with a CR inside its first line", Text("http://a.example/\rx"), "", "", none},
        {"an HTML link with a line break inside", Html("<a href=\"http://e.example/\nx\">E</a>"),
         "", "", none},
        {"file: addresses without a full path name no file",
         Urls({QUrl("file:one.mp3"), f2}),
         "",
         "",
         {"/music/two.ogg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = MakeMime(c.mime);
        // This must hold for every row, also for blank text that yields nothing: it asks only
        // which formats are offered, while ReadUrlFilesData decides whether there is anything
        // usable in them.
        EXPECT_TRUE(HasUrlFilesFormats(*data));
        const TUrlFilesData d = ReadUrlFilesData(*data);
        // All three results are compared in each row, so a row with an address also proves that no
        // files came with it, and the other way round.
        EXPECT_EQ(d.URL, c.url);
        EXPECT_EQ(d.Title, c.title);
        EXPECT_EQ(d.Files, c.files);
    }
    // A picture alone is in none of the formats read here, so it is turned down before anything is
    // read.
    QMimeData image;
    image.setData("image/png", "x");
    EXPECT_FALSE(HasUrlFilesFormats(image));
}

// ---- effects ----

TEST(DropEffects, EffectTable)
{
    // Short names keep the table readable. S is left out of all, because scrolling is a flag added
    // to the result and not something the source offers.
    constexpr uint32_t C = DROPEFFECT_COPY, M = DROPEFFECT_MOVE, L = DROPEFFECT_LINK,
                       S = DROPEFFECT_SCROLL, all = C | M | L;
    const TDragTypes link = dtLink, copyLink = dtCopy | dtLink, every = dtCopy | dtMove | dtLink;
    // The point (50, 50) in an area of 100 by 100 with an edge zone of 10, and bars in both
    // directions. It is far from every edge, so rows using it never get the scroll flag, although
    // both bars are there. The last pair is the horizontal bar, then the vertical one.
    const TDragPlace middle{50, 50, 100, 100, 10, {true, true}};
    struct Case {
        const char* name;
        TDragTypes allowed;
        bool shift, ctrl;
        uint32_t offered;
        TDragPlace place;
        uint32_t effect;
    };
    // An effect must be both allowed by the target and offered by the source. When the keys do not
    // settle it, copy comes before move and move before link: with M | L offered and everything
    // allowed, the answer is move. The scroll flag is worked out separately from the place, so it
    // can stand alone beside a refusal.
    const Case cases[] = {
        {"link-only target, copy offered: refused", link, false, false, C, middle, 0},
        {"link-only target takes the link", link, false, false, all, middle, L},
        {"no keys: copy first", copyLink, false, false, all, middle, C},
        {"Shift+Ctrl: link", copyLink, true, true, all, middle, L},
        {"Shift alone without move allowed: copy", copyLink, true, false, all, middle, C},
        {"Shift alone with move allowed: move", every, true, false, all, middle, M},
        {"Ctrl alone: first allowed", every, false, true, M | L, middle, M},
        {"nothing offered", every, false, false, 0, middle, 0},
        {"near the bottom of a vertical scroller",
         copyLink,
         false,
         false,
         C,
         {50, 95, 100, 100, 10, {false, true}},
         C | S},
        {"near the top", copyLink, false, false, C, {50, 5, 100, 100, 10, {false, true}}, C | S},
        {"near the left without a horizontal bar",
         copyLink,
         false,
         false,
         C,
         {5, 50, 100, 100, 10, {false, true}},
         C},
        {"near the right with a horizontal bar",
         copyLink,
         false,
         false,
         C,
         {95, 50, 100, 100, 10, {true, false}},
         C | S},
        {"scroll is added even when refused",
         link,
         false,
         false,
         C,
         {50, 99, 100, 100, 10, {false, true}},
         S},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidDropEffect(c.allowed, c.shift, c.ctrl, c.offered, c.place), c.effect)
            << c.name;

    // With an edge zone of 10, y = 3 is near the top and scrolls one line up, while y = 97 is near
    // the bottom and scrolls one line down. In the same way x = 97 moves one column to the right,
    // but only if there is a horizontal bar; without one the step is 0.
    EXPECT_EQ(AutoScrollStep({50, 3, 100, 100, 10, {true, true}}).Lines, -1);
    EXPECT_EQ(AutoScrollStep({50, 97, 100, 100, 10, {true, true}}).Lines, 1);
    EXPECT_EQ(AutoScrollStep({97, 50, 100, 100, 10, {true, true}}).Columns, 1);
    EXPECT_EQ(AutoScrollStep({97, 50, 100, 100, 10, {false, true}}).Columns, 0);
}

// ---- synthetic drags on offscreen windows ----

namespace {

// The starting values describe a drag that was refused on entering, so DragAndDrop can return
// early and leave the rest as it is.
struct TDragResult {
    bool enterAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Plays the events of a drag in the order Qt sends them: enter, move, drop. They are delivered
// directly to the widget, so neither a mouse nor a real drag is needed. Each step happens only if
// the one before was accepted, and a test can see from the result how far the drag came.
TDragResult DragAndDrop(QWidget* w, const QMimeData& data, Qt::DropActions offered,
                        Qt::KeyboardModifiers keys = Qt::NoModifier, QPoint at = {20, 20})
{
    TDragResult r;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(w, &enter);
    r.enterAccepted = enter.isAccepted();
    if (!r.enterAccepted) return r;
    // One pixel further than the enter event, and the drop lands there too. With the default point
    // (20, 20) a handler therefore sees (21, 21).
    QDragMoveEvent move(at + QPoint(1, 1), offered, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(w, &move);
    // A refused move never leads to a drop. The leave event tells the target that the drag is
    // over, as it would be told when the pointer goes away.
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(w, &leave);
        return r;
    }
    QDropEvent drop(at + QPoint(1, 1), offered, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(w, &drop);
    r.dropAccepted = drop.isAccepted();
    r.action = drop.dropAction();
    return r;
}

// A window with a long tree inside and a list of the drops handed over. The window owns the tree
// as its child, and the model owns its rows.
struct DropWindowTest : testing::Test {
    QWidget window;
    QTreeView* tree = nullptr;
    QStandardItemModel model;
    std::vector<TDroppedData> drops;

    DropWindowTest()
    {
        window.resize(300, 200);
        auto* layout = new QVBoxLayout(&window);
        tree = new QTreeView(&window);
        layout->addWidget(tree);
        // Two hundred rows are far more than a window 200 pixels high can show, so the vertical
        // bar is there and has plenty of room to scroll.
        for (int i = 0; i < 200; ++i)
            model.appendRow(new QStandardItem(QString("Station %1").arg(i)));
        tree->setModel(&model);
        // The tree moves its own nodes by dragging.
        tree->setDragDropMode(QAbstractItemView::InternalMove);
        window.show();
    }
    // The handler a test registers. It stores a copy of each drop, so the contents can be checked
    // after the target has cleared its own.
    std::function<void(const TDroppedData&)> Collect()
    {
        return [this](const TDroppedData& d) { drops.push_back(d); };
    }
};

}  // namespace

TEST_F(DropWindowTest, DropsReachTheWindowsHandlerAfterTheDropIsAnswered)
{
    TUrlFilesDropTarget target(&window, TDragTypes(dtCopy | dtLink));
    target.Register(Collect());
    QMimeData link;
    link.setData("text/x-moz-url", "http://radio.example/a.mp3\nRadio A");
    const TDragResult r = DragAndDrop(&window, link, Qt::CopyAction | Qt::LinkAction);
    EXPECT_TRUE(r.dropAccepted);
    // Both copy and link are allowed and offered. With no key pressed copy is taken first.
    EXPECT_EQ(r.action, Qt::CopyAction);
    // The handler runs later from the event loop, so the source of the drag is not kept waiting.
    // Nothing may have arrived yet, because no events have been processed since the drop.
    EXPECT_TRUE(drops.empty()) << "handled inside the drop";
    ASSERT_TRUE(WaitFor([&] { return !drops.empty(); }));
    EXPECT_EQ(drops[0].URL, "http://radio.example/a.mp3");
    EXPECT_EQ(drops[0].Title, "Radio A");
    // The drag began at x = 20 and was dropped one pixel further on.
    EXPECT_EQ(drops[0].X, 21);
    EXPECT_TRUE(target.URL.empty()) << "cleared after the drop";

    // Files, with Shift+Ctrl for a link.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/m/1.mp3"), QUrl::fromLocalFile("/m/2.mp3")});
    // Shift and Ctrl together ask for a link, although copy is offered as well and would otherwise
    // come first.
    const TDragResult f = DragAndDrop(&window, files, Qt::CopyAction | Qt::LinkAction,
                                      Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(f.action, Qt::LinkAction);
    ASSERT_TRUE(WaitFor([&] { return drops.size() == 2; }));
    EXPECT_EQ(drops[1].Files, (std::vector<std::string>{"/m/1.mp3", "/m/2.mp3"}));
    // The address of the first drop must not linger in the second one, which carries only files.
    EXPECT_TRUE(drops[1].URL.empty());
}

TEST_F(DropWindowTest, RefusedDragsDropNothing)
{
    TUrlFilesDropTarget target(&window, dtLink);  // the main window's: links only
    target.Register(Collect());
    QMimeData link;
    link.setText("http://radio.example/");
    // The target takes links only and the source offers only copying, so they have no effect in
    // common, although the address itself is good.
    EXPECT_FALSE(DragAndDrop(&window, link, Qt::CopyAction).dropAccepted) << "copy only offered";
    QMimeData blank;
    blank.setText("   ");
    // The effect would fit here and text is a known format, but blank text holds no address to
    // drop.
    EXPECT_FALSE(DragAndDrop(&window, blank, Qt::LinkAction).dropAccepted) << "no address";
    QMimeData picture;
    picture.setData("image/png", "x");
    EXPECT_FALSE(DragAndDrop(&window, picture, Qt::LinkAction).enterAccepted) << "no format";
    // The same data as in the first refusal, now offered as a link. It is accepted, so it was the
    // effect that stood in the way before.
    EXPECT_TRUE(DragAndDrop(&window, link, Qt::LinkAction).dropAccepted);
    // Exactly one drop arrives. Anything queued by the three refused drags would have come earlier
    // and raised the count.
    ASSERT_TRUE(WaitFor([&] { return drops.size() == 1; }));

    target.Unregister();
    EXPECT_FALSE(DragAndDrop(&window, link, Qt::LinkAction).enterAccepted) << "unregistered";
    // Drops are handed over through the event loop, so it gets a turn before the count is checked.
    // Without that, a late one would go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(drops.size(), 1u);
}

TEST_F(DropWindowTest, TheTreeForwardsOutsideDragsAndScrollsNearItsEdge)
{
    TUrlFilesDropTarget target(&window, TDragTypes(dtCopy | dtLink));
    // The tree covers most of the window and receives the drag events itself, so it has to be made
    // known to the target. Its own drag mode accepts only moves of its own nodes.
    target.AddChildView(tree);
    target.Register(Collect());
    // Scrolling depends on a visible bar, so without one the rest of the test would say nothing.
    ASSERT_TRUE(tree->verticalScrollBar()->isVisible());
    QWidget* viewport = tree->viewport();

    QMimeData link;
    link.setText("http://radio.example/b");
    // Two pixels above the lower edge of the visible part, well inside the zone where scrolling
    // starts.
    const QPoint nearBottom(30, viewport->height() - 2);
    // The events are sent one by one and not through DragAndDrop, because the drag has to rest
    // near the edge for a while before it is dropped.
    QDragEnterEvent enter(nearBottom, Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(nearBottom, Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_TRUE(target.Scrolling());
    // Only the distance from here counts, not the absolute position. Three lines at one every 100
    // ms take about 300 ms, so the limit of two seconds leaves room for a slow machine.
    const int start = tree->verticalScrollBar()->value();
    ASSERT_TRUE(WaitFor([&] { return tree->verticalScrollBar()->value() >= start + 3; }, 2000))
        << "one line every 100 ms";

    // Away from the edge the scrolling stops; the drop lands with its point in the window.
    const QPoint middle(30, viewport->height() / 2);
    // The tree is still under the drag; only the pointer has moved out of the edge zone. Scrolling
    // must stop on that move and not wait for the drop.
    QDragMoveEvent still(middle, Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &still);
    EXPECT_FALSE(target.Scrolling());
    QDropEvent drop(middle, Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(WaitFor([&] { return drops.size() == 1; }));
    EXPECT_EQ(drops[0].URL, "http://radio.example/b");
    // The event's point counts from the tree's viewport, whereas the handler is given a point in
    // the window. The two differ by the place of the viewport within the window.
    EXPECT_EQ(QPoint(drops[0].X, drops[0].Y), viewport->mapTo(&window, middle));

    EXPECT_FALSE(target.InDrag());
}

// ---- a dropped stream address plays ----

TEST(DroppedStream, ALoopbackStreamDroppedOnTheVideoWindowPlays)
{
    test::TempDir dir;
    SetAppPathForTesting(dir.Path());
    CurrentLanguage = "eng";
    std::filesystem::create_directories(GetDataPath());
    test::LoopbackHttpServer server;
    // Each request gets a station of its own, which lives as long as the handler serves that
    // request.
    server.SetHandler("/live.mp3", [](test::HttpExchange& ex) {
        test::LiveStation station;
        test::ServeLiveStation(ex, station);
    });
    // Declared before the window that uses it, so it is destroyed after the window.
    QtDispatcher dispatcher;
    TVideoWindowServices services;
    services.engines = VideoEngineFactoryMaker(test::NullOutputOptions());
    TfrmSorvelVideo window(dispatcher, std::move(services));
    window.show();

    QMimeData link;
    // The address and its title as UTF-16 with a byte order mark, so the drop also passes through
    // the decoding checked in the table above.
    link.setData("text/x-moz-url",
                 Utf16(QString::fromStdString(server.Url("/live.mp3")) + "\nLoopback Live", true));
    const TDragResult r = DragAndDrop(&window, link, Qt::CopyAction | Qt::LinkAction);
    // Says only that the window took the drop. Playing starts later from the event loop, so it is
    // waited for separately.
    EXPECT_TRUE(r.dropAccepted);
    auto& ctrl = window.Controller();
    // There may be no engine yet while the drop is being handled, so the pointer is tested before
    // its state is read. The long limit covers connecting and buffering.
    ASSERT_TRUE(WaitFor([&] { return ctrl.Engine() && ctrl.Engine()->State == psPlaying; }, 20000))
        << "the dropped address never played";
    // The dropped address becomes the whole list, and the station playing is its first and only
    // entry.
    EXPECT_EQ(ctrl.Urls(), std::vector<std::string>{server.Url("/live.mp3")});
    EXPECT_EQ(ctrl.CurrentStation, 0);
    // Stops the stream while the window, the dispatcher and the server it uses all still exist.
    ctrl.StopPlay();
}
