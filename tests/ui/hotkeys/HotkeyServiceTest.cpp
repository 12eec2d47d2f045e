// The 22 hotkeys as stored, registered and matched: defaults, cleared rows, partial values, the
// order two rows with one combination are tested in, and Ctrl alone in the windows. The notice of
// held hotkeys breaks its lines between words in every language.
#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <QTextLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/hotkeys/KeyTable.h"
#include "support/FakeGlobalHotkeys.h"
#include "support/TempDir.h"
#include "ui/dialogs/DialogTesting.h"
#include "ui/hotkeys/HeldHotkeysNotice.h"
#include "ui/hotkeys/HotkeyKeyFilter.h"
#include "ui/hotkeys/HotkeyService.h"

using namespace sorvel;

namespace {

// One recorded command. The defaulted comparison covers both members, so comparing two vectors of
// these checks the rows, the window flag, the order and the number of runs at once.
struct Acted {
    int row;
    bool inWindow;
    bool operator==(const Acted&) const = default;
};

// The service owns its command receiver, so the recorder writes through a reference into the
// fixture's vector. A test can then read the runs without a pointer to the recorder, as long as
// the vector outlives the service.
struct RecordedCommands final : IHotkeyCommands {
    std::vector<Acted>& runs;
    explicit RecordedCommands(std::vector<Acted>& r) : runs(r) {}
    void RunHotkey(int row, bool inWindow) override { runs.push_back({row, inWindow}); }
};

// Member order matters: runs and enabled are declared before the service that is built over them,
// so they are still alive while the service is destroyed.
struct HotkeyServiceTest : testing::Test {
    test::TempDir tmp;
    std::vector<Acted> runs;
    bool enabled = true;
    // The service takes ownership of this object through the unique_ptr on the next line. The raw
    // pointer is kept only to steer and inspect the fake, and must not be deleted here.
    test::FakeGlobalHotkeys* keys = new test::FakeGlobalHotkeys;
    THotkeyService service{std::unique_ptr<IGlobalHotkeys>(keys),
                           std::make_unique<RecordedCommands>(runs), enabled};

    IniFile Ini(const std::vector<std::string>& lines)
    {
        const std::string file = tmp.File("User.ini");
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        tmp.Write("User.ini", text);
        return IniFile(file);
    }
};

}  // namespace

TEST_F(HotkeyServiceTest, LoadsEachRowFromItsValueOrItsDefault)
{
    // The braces fill Id, Modifiers and Key in that order. 5,5 is not the default pair, so finding
    // it after the load shows that the row was neither reset nor given its default.
    service.Hotkeys[hkStop] = {0, 5, 5};  // a cleared row keeps what it had
    service.LoadHotkeys(Ini({"[Hotkeys]", "Play=", "Stop=", "Preview=3", "Next=2,39", "Mute=x,y",
                             "IncVol=4,", "Clock=0,0"}));
    struct Case {
        int row, modifiers, key;
        const char* why;
    };
    // Play and Stop are both stored empty, and they end differently because only Stop held
    // something before: Play stays 0,0 and Stop stays 5,5. The other rows show that each half of a
    // value falls back on its own, so "4," gives 4 with the default key 38.
    const Case cases[] = {
        {hkPlay, 0, 0, "present but empty: unset"},
        {hkStop, 5, 5, "present but empty: left as it was"},
        {hkPreview, 3, 37, "modifiers alone: the default key"},
        {hkNext, 2, 39, "both given"},
        {hkMute, 3, 77, "not numbers: the defaults"},
        {hkIncVol, 4, 38, "no key after the comma: the default key"},
        {hkClock, 0, 0, "0,0: unset"},
        {hkRecord, 3, 82, "missing: the default"},
        {hkNum0, 3, 96, "missing: the default (keypad 0)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(service.Hotkeys[c.row].Modifiers, c.modifiers) << c.why;
        EXPECT_EQ(service.Hotkeys[c.row].Key, c.key) << c.why;
        // Loading hands out no ids; they first appear when the rows are registered.
        EXPECT_EQ(service.Hotkeys[c.row].Id, 0);
    }
}

TEST_F(HotkeyServiceTest, WithoutTheSectionEveryRowTakesItsDefaultAndSavedRowsReadBack)
{
    // The file has another section but no [Hotkeys], which must act like a section with no values
    // in it.
    service.LoadHotkeys(Ini({"[Options]", "EnabledHotkeys=1"}));
    for (int i = 0; i < kHotkeyCount; ++i) {
        EXPECT_EQ(service.Hotkeys[i].Modifiers, 3) << DefaultHotkeys[i].Name;
        EXPECT_EQ(service.Hotkeys[i].Key, DefaultHotkeys[i].Key) << DefaultHotkeys[i].Name;
    }
    // One row is unset and one gets a pair that is not its default. The unset row has to be
    // written as "0,0": an empty value would leave the row as it was when read back, and a missing
    // one would bring the default.
    service.Hotkeys[hkPlay] = {0, 0, 0};
    service.Hotkeys[hkClock] = {0, 6, 123};
    IniFile ini(tmp.File("User.ini"));
    service.SaveHotkeys(ini);
    EXPECT_EQ(ini.ReadString("Hotkeys", "Play", "?"), "0,0");
    EXPECT_EQ(ini.ReadString("Hotkeys", "Play", "?"), "0,0");
    EXPECT_EQ(ini.ReadString("Hotkeys", "Clock", "?"), "6,123");
    EXPECT_EQ(ini.ReadString("Hotkeys", "Num0", "?"), "3,96");
    // The count shows that unset rows and rows at their defaults are written too.
    EXPECT_EQ(ini.ReadSection("Hotkeys").size(), size_t(kHotkeyCount));

    // A second service starts with no rows loaded, so what it holds afterwards can only come from
    // the file.
    THotkeyService again{std::make_unique<test::FakeGlobalHotkeys>(),
                         std::make_unique<RecordedCommands>(runs), enabled};
    again.LoadHotkeys(IniFile(tmp.File("User.ini")));
    for (int i = 0; i < kHotkeyCount; ++i) {
        EXPECT_EQ(again.Hotkeys[i].Modifiers, service.Hotkeys[i].Modifiers);
        EXPECT_EQ(again.Hotkeys[i].Key, service.Hotkeys[i].Key);
    }
}

TEST_F(HotkeyServiceTest, WithoutAnXServerNoRowIsSaidToBeHeld)
{
    service.LoadHotkeys(Ini({"[Hotkeys]"}));
    // The fake loses its server after the load and before the registration. Without this
    // distinction, every row with a key would be reported to the user as held by another program.
    keys->NoServer = true;
    bool told = false;
    service.OnRegistered = [&](const std::vector<int>&) { told = true; };
    service.RegisterHotkeys();
    EXPECT_FALSE(told);
    EXPECT_TRUE(keys->Registered.empty());
}

TEST_F(HotkeyServiceTest, RegistersRowsWithAKeyAndKeepsTheIdsOfRefusedOnes)
{
    // Three rows drop out for different reasons: Play is unset, Stop has modifiers but no key, and
    // HideAll keeps its default 3,72, which the fake reports as taken.
    service.LoadHotkeys(Ini({"[Hotkeys]", "Play=", "Stop=3,0", "Mute=0,77"}));
    keys->Taken.insert({3, 'H'});  // another program holds Ctrl+Alt+H
    std::vector<int> refused;
    service.OnRegistered = [&](const std::vector<int>& rows) { refused = rows; };
    service.RegisterHotkeys();
    EXPECT_EQ(refused, std::vector<int>{hkHideAll}) << "the user hears of the refused row";
    EXPECT_EQ(service.Hotkeys[hkPlay].Id, 0) << "unset";
    EXPECT_EQ(service.Hotkeys[hkStop].Id, 0) << "modifiers without a key would take every key";
    EXPECT_NE(service.Hotkeys[hkMute].Id, 0) << "a key without modifiers is a hotkey";
    EXPECT_NE(service.Hotkeys[hkHideAll].Id, 0) << "a refused row keeps its id";
    EXPECT_EQ(keys->Registered.count(service.Hotkeys[hkHideAll].Id), 0u);
    // Of the 22 rows, Play and Stop are never tried and HideAll is refused, which leaves 19
    // registered.
    EXPECT_EQ(keys->Registered.size(), size_t(kHotkeyCount - 3));
    // A set drops duplicates, so its size of 20 (the 19 registered rows and the refused HideAll)
    // proves that no two rows share an id.
    std::set<int> ids;
    for (const auto& h : service.Hotkeys)
        if (h.Id) ids.insert(h.Id);
    EXPECT_EQ(ids.size(), size_t(kHotkeyCount - 2)) << "one id a row";

    // The switch writes through to the fixture's flag and releases the keys. Switching on again
    // repeats the registration, and HideAll is still taken, so the count returns to 19.
    service.SetEnabledHotkeys(false);
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(keys->Registered.empty());
    service.SetEnabledHotkeys(true);
    EXPECT_EQ(keys->Registered.size(), size_t(kHotkeyCount - 3));
}

TEST_F(HotkeyServiceTest, APressActsOnTheFirstMatchingRowInTheMatchOrder)
{
    // Pairs of rows share one combination here, which the stored file allows. Presses go straight
    // to WMHotKey, so nothing needs to be registered.
    service.LoadHotkeys(Ini({"[Hotkeys]", "Play=2,80", "Stop=2,80", "IncVol=3,82", "Record=3,82",
                             "DecVol=3,72", "Num0=1,48", "PageUp=1,48"}));
    struct Case {
        int modifiers, key;
        std::vector<Acted> runs;
    };
    // An exact list of runs also shows that the second row of a pair stays silent. 3,80 is Play's
    // default, but Play was loaded as 2,80, so that press finds no row.
    const Case cases[] = {
        {2, 80, {{hkPlay, false}}},     // Play before Stop
        {3, 82, {{hkRecord, false}}},   // Record before IncVol
        {3, 72, {{hkHideAll, false}}},  // HideAll before DecVol
        {1, 48, {{hkNum0, false}}},     // Num0 before PageUp
        {3, 84, {{hkClock, false}}},   {3, 97, {{hkNum1, false}}}, {3, 80, {}},  // no row has it
    };
    for (const auto& c : cases) {
        runs.clear();
        service.WMHotKey(c.modifiers, c.key);
        EXPECT_EQ(runs, c.runs) << c.modifiers << "," << c.key;
    }
    // The match order is a table of its own and differs from the row order, where row 5 is
    // Increase Volume.
    EXPECT_EQ(HotkeyMatchOrder[5], hkRecord);

    runs.clear();
    // The flag is changed behind the service's back, without releasing keys, so the press itself
    // has to look at it.
    enabled = false;
    service.WMHotKey(2, 80);
    EXPECT_TRUE(runs.empty()) << "hotkeys off";
}

TEST_F(HotkeyServiceTest, RegisteredKeysReachTheCommandsThroughTheDesktop)
{
    service.LoadHotkeys(Ini({}));
    service.RegisterHotkeys();
    keys->Press(3, 'P');
    // Keypad keys count up from 96 for keypad 0, so 105 is keypad 9.
    keys->Press(3, 105);
    EXPECT_EQ(runs, (std::vector<Acted>{{hkPlay, false}, {hkNum9, false}}));
    service.UnregisterHotkeys();
    // The same press as before, now with nothing registered; the count staying at 2 shows it got
    // no further than the fake.
    keys->Press(3, 'P');
    EXPECT_EQ(runs.size(), 2u);
}

TEST_F(HotkeyServiceTest, CtrlAloneInAWindowMatchesTheKeyWhateverTheRowsModifiers)
{
    // Play keeps its default 3,80 and Stop becomes 6,80. With the modifiers ignored both rows
    // match Ctrl+P, so the match order has to decide.
    service.LoadHotkeys(Ini({"[Hotkeys]", "Stop=6,80"}));
    QWidget window, other;
    // The keys are sent to this child, so the filter has to work out which window a receiver
    // belongs to and cannot just compare the receiver with its list.
    auto* tree = new QWidget(&window);  // the focused child of the window
    // Declared after the widgets, so it is destroyed before them; Qt then removes it from the
    // application's event filters.
    THotkeyKeyFilter filter(service, {&window});
    qApp->installEventFilter(&filter);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<Acted> runs;
    };
    // Ctrl must be the one real modifier. The keypad flag is not counted as another; it tells
    // keypad 3 from the 3 of the digit row.
    const Case cases[] = {
        {Qt::Key_P, Qt::ControlModifier, {{hkPlay, true}}},  // Play is tested before Stop
        {Qt::Key_H, Qt::ControlModifier, {{hkHideAll, true}}},
        {Qt::Key_3, Qt::ControlModifier | Qt::KeypadModifier, {{hkNum3, true}}},
        {Qt::Key_3, Qt::ControlModifier, {}},  // the digit row is not the keypad
        {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, {}},
        {Qt::Key_P, Qt::ControlModifier | Qt::AltModifier, {}},
        {Qt::Key_P, Qt::NoModifier, {}},
    };
    for (const auto& c : cases) {
        runs.clear();
        QTest::keyClick(tree, c.key, c.modifiers);
        EXPECT_EQ(runs, c.runs) << c.key << " " << c.modifiers.toInt();
    }
    runs.clear();
    QTest::keyClick(&other, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(runs.empty()) << "another window's key";
}

// However narrow the notice's box, a line never breaks inside a word of a hotkey's name: not at
// the slash of "Play/Pause", not between two characters of "减小音量". Laid out as a label lays
// out text, in the application's font, at every width from the narrowest name's up.
TEST(HeldHotkeysNotice, LinesBreakBetweenWordsOnly)
{
    const std::vector<int> rows{0, 5, 6};  // Play/Pause, Increase Volume, Decrease Volume
    for (const char* language : {"eng", "chs", "cht"}) {
        SCOPED_TRACE(language);
        test::ProgramFolder program(language);
        const auto told = THeldHotkeysNotice(program.UserIni()).Check(rows);
        ASSERT_TRUE(told);
        const QString text = QString::fromStdString(*told);
        // The text as read (no joiners), where each name lies in it, and where a break at each
        // place of the text falls in it.
        QString read;
        // Maps an index in the laid out text to one in the text without joiners. For "a", joiner,
        // "/", "b" it holds 0, 1, 1, 2, so a line starting at the slash is found at 1 whether or
        // not the joiner comes with it.
        std::vector<int> readAt;
        for (QChar c : text) {
            readAt.push_back(int(read.size()));
            if (c != QChar(0x2060)) read += c;
        }
        std::vector<std::pair<int, int>> names;
        for (int row : rows) {
            const QString name = QString::fromStdString(WindowText(
                "frmOptions", "lvHotkeys.Item" + std::to_string(row), DefaultHotkeys[row].Caption));
            // Names are searched in the text without joiners, since a joiner inside a name would
            // hide it from indexOf. The pair stored is the name's start and the position just past
            // its end.
            const int at = int(read.indexOf(name));
            ASSERT_GE(at, 0) << name.toStdString() << " not in " << read.toStdString();
            names.emplace_back(at, at + int(name.size()));
        }
        const QFont font = QApplication::font();
        const int widest = QFontMetrics(font).horizontalAdvance(text);
        // Wrapping depends on the exact width, so many are tried. The loop ends where the whole
        // text would fit on one line and there would be no break left to check.
        for (int width = 40; width < widest; width += 3) {
            QTextLayout layout(text, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(width);
            layout.endLayout();
            for (int i = 1; i < layout.lineCount(); ++i) {
                const int at = readAt[size_t(layout.lineAt(i).textStart())];
                // A break at either end of a name is fine, and so is one after a space within it.
                // With "Increase Volume" starting at 10, a line may start at 19, the V, but not at
                // 14.
                for (const auto& [from, to] : names)
                    EXPECT_FALSE(at > from && at < to && !read[at - 1].isSpace())
                        << "at " << width << " px: \"" << read.left(at).toStdString() << "\" / \""
                        << read.mid(at).toStdString() << "\"";
            }
        }
    }
}
