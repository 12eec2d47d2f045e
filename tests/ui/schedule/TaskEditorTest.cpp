// The task editor: a plan's row texts and checks as functions, and the window offscreen over a
// plan list in a temporary program folder: rows for daily and weekly plans in English and
// Chinese, what plan.dat holds, and a plan added in the window running in the scheduler.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>
#include <filesystem>

#include <gtest/gtest.h>

#include "SchedulerFakes.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "support/FakeClocks.h"
#include "support/TempDir.h"
#include "ui/dialogs/KeyTyping.h"
#include "ui/schedule/Scheduler.h"
#include "ui/schedule/TaskEditor.h"
#include "ui/schedule/frmTaskU.h"

using namespace sorvel;
namespace fs = std::filesystem;

namespace {

TEST(TaskEditorRules, RowTextsByKindOfTime)
{
    // The items lean on their defaults: a new plan is a one-time play plan at volume 0, which is
    // what the untouched fields show in the rows below.
    TPlanItem once, daily, weekly;
    once.RadioName = "One";
    once.StartTime = EncodeDate(2026, 12, 24) + EncodeTime(20, 0, 0);
    once.EndTime = EncodeDate(2026, 12, 25) + EncodeTime(1, 30, 5);
    daily.TimeType = ttDaily;
    daily.Action = paRecord;
    daily.Volume = 40;
    daily.StartTime = EncodeTime(7, 0, 0);
    daily.EndTime = EncodeTime(8, 30, 0);
    weekly.TimeType = ttWeekly;
    // A weekly time keeps its weekday in the whole days, counted from Monday as 0, and its time of
    // day in the fraction: Saturday 09:00 is 5.375.
    weekly.StartTime = 5 + EncodeTime(9, 0, 0);  // Saturday
    weekly.EndTime = 0 + EncodeTime(12, 0, 0);   // Monday
    const TTaskTexts texts;
    using Row = std::array<std::string, 6>;
    EXPECT_EQ(PlanRowTexts(once, texts),
              (Row{"Play", "One", "Once", "2026-12-24 20:00:00", "2026-12-25 01:30:05", "0"}));
    EXPECT_EQ(PlanRowTexts(daily, texts),
              (Row{"Record", "", "Daily", "07:00:00", "08:30:00", "40"}));
    // The same stored number is shown differently for each kind: a full date for a one-time plan,
    // the time alone for a daily one, and the weekday's name with the time for a weekly one.
    EXPECT_EQ(PlanRowTexts(weekly, texts),
              (Row{"Play", "", "Weekly", "Saturday 09:00:00", "Monday 12:00:00", "0"}));
}

TEST(TaskEditorRules, EditorFieldsToAPlanAndBack)
{
    // A new plan starts at the given moment and ends an hour later: 21:05:07 gives 22:05:07. The
    // 300 milliseconds play no part, as the checks compare whole seconds.
    TTaskFields f = NewTaskFields(EncodeDate(2026, 12, 12) + EncodeTime(21, 5, 7, 300));
    EXPECT_EQ(f.StartDate, EncodeDate(2026, 12, 12));
    EXPECT_EQ(WholeSeconds(f.StartTime), WholeSeconds(EncodeTime(21, 5, 7)));
    EXPECT_EQ(WholeSeconds(f.EndTime), WholeSeconds(EncodeTime(22, 5, 7)));
    // An hour after 23:30 would be 00:30, which as a time of day lies before the start, so the end
    // is cut to the last second of the day.
    EXPECT_EQ(WholeSeconds(NewTaskFields(EncodeDate(2026, 12, 12) + EncodeTime(23, 30, 0)).EndTime),
              WholeSeconds(EncodeTime(23, 59, 59)))
        << "the end stays within the day";
    // The weekdays offered first are Monday to Friday, as 0 and 4.
    EXPECT_EQ(f.StartWeek, 0);
    EXPECT_EQ(f.EndWeek, 4);
    // The editor holds the station number as text, while the plan holds it as a number; ReadEditor
    // converts it.
    f.ID = "100001";
    f.Name = "My Station";
    f.Frequency = ttWeekly;
    f.StartWeek = 5;
    f.EndWeek = 0;
    TPlanItem item;
    ReadEditor(f, item);
    EXPECT_EQ(item.StartDay(), 5);
    EXPECT_EQ(item.EndDay(), 0);
    EXPECT_EQ(item.RadioID, 100001);
    // The second set of fields is made from another time, so a value that LoadEditor left out
    // would keep its default and show up as a difference in the final comparison.
    TTaskFields back = NewTaskFields(0);
    LoadEditor(item, back);
    TPlanItem again;
    ReadEditor(back, again);
    EXPECT_TRUE(again.SameAs(item));
}

TEST(TaskEditorRules, PlansThatWouldNeverRunAreRefused)
{
    const TDateTime day = EncodeDate(2026, 12, 12);
    struct Case {
        uint8_t type;
        TDateTime start, end;
        const char* name;
        TPlanCheck check;
    };
    // The times are in days, so 0.25 is 06:00 and 0.5 is 12:00. A one-time plan is compared with
    // its date: day + 0.9 to day + 1.1 runs from 21:36 to 02:24 the next day and is fine. A weekly
    // plan is compared by time of day: 5.375 to 0.5 is 09:00 to 12:00 and passes, while 0.5 to
    // 4.25 is 12:00 to 06:00 and is refused, although Friday follows Monday.
    const Case cases[] = {
        {ttOnce, day + 0.5, day + 0.25, "A", pcEndNotAfterStart},
        {ttOnce, day + 0.5, day + 0.5, "A", pcEndNotAfterStart},
        {ttOnce, day + 0.9, day + 1.1, "A", pcPlanOk},  // across midnight
        {ttDaily, 0.5, 0.25, "A", pcEndNotAfterStart},
        {ttWeekly, 5.375, 0.5, "A", pcPlanOk},           // Saturday to Monday wraps
        {ttWeekly, 0.5, 4.25, "A", pcEndNotAfterStart},  // each day would end before it starts
        {ttDaily, 0.25, 0.5, "", pcNoStation},
    };
    for (const auto& c : cases) {
        TPlanItem item;
        item.TimeType = c.type;
        item.StartTime = c.start;
        item.EndTime = c.end;
        item.RadioName = c.name;
        // The type is a uint8_t, which a stream would print as a character, so it is turned into
        // an int for the message.
        EXPECT_EQ(CheckPlan(item, true), c.check) << int(c.type) << " " << c.start;
    }
}

// Takes the place of the message windows, which would otherwise wait for a user. The texts go into
// a vector owned by the test, so the vector must outlive this object; questions are answered with
// no.
class Boxes final : public IMessageBoxes {
public:
    explicit Boxes(std::vector<std::string>* shown) : shown_(shown) {}
    bool AskYesNo(const std::string&, QWidget*) override { return false; }
    void ShowInfo(const std::string& text, QWidget*) override { shown_->push_back(text); }

private:
    std::vector<std::string>* shown_;
};

// Gives each test its own program folder, an empty plan list and a record of the messages. The
// window is not made in SetUp but by Open, because its texts depend on the language chosen there.
// The editor works on the fixture's plan list, so it is declared after the list and is destroyed
// before it.
struct TaskWindow : testing::Test {
    test::TempDir dir;
    std::vector<std::string> messages;
    std::unique_ptr<TPlanList> plans;
    std::unique_ptr<TfrmTask> editor;

    void SetUp() override
    {
        // Open loads the language strings later, so the program folder and both language files
        // have to be in place before any test calls it.
        SetAppPathForTesting(dir.Path());
        fs::create_directories(dir.File("Language"));
        for (const char* lang : {"eng.ini", "chs.ini"})
            fs::copy_file(std::string(SORVEL_SHIPPED_DATA) + "Language/" + lang,
                          dir.File("Language/") + lang);
        SetMessageBoxes(std::make_unique<Boxes>(&messages));
        plans = std::make_unique<TPlanList>(dir.File("plan.dat"));
    }
    void TearDown() override
    {
        // The window goes first, while the plan list and the message boxes it uses still exist.
        editor.reset();
        SetMessageBoxes(nullptr);
        // The language and its strings are shared by the whole process, so they are put back to
        // English for the tests that run after this one.
        CurrentLanguage = "eng";
        LoadLanguageStrings();
    }
    void Open(const char* language)
    {
        // The order matters: the strings are loaded for the language just named, and the window
        // built after that takes its title and column heads from them.
        CurrentLanguage = language;
        LoadLanguageStrings();
        // The station menu: one group with one station, as the tree gives it.
        editor =
            std::make_unique<TfrmTask>(*plans, [](QMenu* menu, std::function<void(int)> click) {
                // The menu is filled anew at each popup, so without clearing it a second popup
                // would add the group again.
                menu->clear();
                QAction* a = menu->addMenu("Jazz")->addAction("My Station");
                a->setData(100001);
                // The handler holds its own copy of click, since the parameter is gone once this
                // function returns. With the menu as context the connection ends when the menu
                // does.
                QObject::connect(a, &QAction::triggered, menu, [click] { click(100001); });
            });
        editor->show();
    }
    QStringList Row(int i) const
    {
        QStringList texts;
        // Column 0 is the order number; the other six are the texts PlanRowTexts gives.
        for (int c = 0; c < 7; ++c) texts << editor->List()->topLevelItem(i)->text(c);
        return texts;
    }
    // Adds a plan the way a user does, through the fields and the button. It begins with the
    // fields as they stand, so the station chosen before and the volume are kept.
    void Append(int frequency, TDateTime start, TDateTime end, int startWeek = 0, int endWeek = 4)
    {
        TTaskFields f = editor->Fields();
        f.Frequency = frequency;
        // The editor holds the date and the time apart, so the whole days go into one field and
        // the fraction into the other. For a daily plan at 07:00 the date part is simply 0.
        f.StartDate = std::floor(start);
        f.EndDate = std::floor(end);
        f.StartTime = start - std::floor(start);
        f.EndTime = end - std::floor(end);
        f.StartWeek = startWeek;
        f.EndWeek = endWeek;
        editor->ShowFields(f);
        editor->findChild<QPushButton*>("btnAppend")->click();
    }
    void ChooseStation()
    {
        // The popup handler is called directly, which fills the menu without showing it;
        // triggering the action then sets the station as a click would.
        editor->pmMenuPopup();
        auto* menu = editor->findChild<QMenu*>("pmMenu");
        QMenu* group = menu->findChildren<QMenu*>().front();
        group->actions().front()->trigger();
    }
};

TEST_F(TaskWindow, DailyAndWeeklyRowsInBothLanguages)
{
    struct Case {
        const char* language;
        QStringList daily, weekly;
        const char* title;
    } cases[] = {
        {"eng",
         {"1", "Play", "My Station", "Daily", "07:00:00", "08:30:00", "100"},
         {"2", "Play", "My Station", "Weekly", "Saturday 09:00:00", "Monday 12:00:00", "100"},
         "Play & Record Task Scheduler"},
        {"chs",
         {"1", "播放", "My Station", "每天", "07:00:00", "08:30:00", "100"},
         {"2", "播放", "My Station", "每周", "星期六 09:00:00", "星期一 12:00:00", "100"},
         "播放和录音任务计划"},
    };
    for (const auto& c : cases) {
        // Each language starts with an empty list and no file, so the order numbers begin at 1
        // again and the saved text holds this round's plans alone.
        plans->Clear();
        fs::remove(dir.File("plan.dat"));
        Open(c.language);
        EXPECT_EQ(editor->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(editor->List()->headerItem()->text(0),
                  c.language == std::string("eng") ? "Order" : "序号");
        ChooseStation();
        Append(ttDaily, EncodeTime(7, 0, 0), EncodeTime(8, 30, 0));
        Append(ttWeekly, EncodeTime(9, 0, 0), EncodeTime(12, 0, 0), 5, 0);
        ASSERT_EQ(editor->List()->topLevelItemCount(), 2) << c.language;
        EXPECT_EQ(Row(0), c.daily);
        EXPECT_EQ(Row(1), c.weekly);
        // The weekly plan is stored with the weekday as the days after the epoch.
        const std::string saved = test::ReadBytes(dir.File("plan.dat"));
        // Day 0 is 1899-12-30, so Saturday, as 5, is written as 1900-01-04, and Monday, as 0, as
        // 1899-12-30 itself. These dates only carry the weekday; they are not real calendar days.
        EXPECT_NE(saved.find("100001\tMy Station\t2\t1900-01-04 09:00:00\t1899-12-30 12:00:00"),
                  std::string::npos)
            << saved;

        // Selecting the daily row greys the dates out and hides the weekdays.
        editor->List()->setCurrentItem(editor->List()->topLevelItem(0));
        EXPECT_FALSE(editor->findChild<QDateEdit*>("dtpStartDate")->isEnabled());
        EXPECT_FALSE(editor->findChild<QComboBox*>("cbbStartWeek")->isVisible());
        editor->List()->setCurrentItem(editor->List()->topLevelItem(1));
        EXPECT_TRUE(editor->findChild<QComboBox*>("cbbStartWeek")->isVisible());
        // The index in the weekday box is the plan's whole days, so Saturday comes back as 5.
        EXPECT_EQ(editor->findChild<QComboBox*>("cbbStartWeek")->currentIndex(), 5);

        // Lets pending layout and paint events run before the window is grabbed. The picture is
        // saved only when the environment variable names a folder.
        QCoreApplication::processEvents();
        if (const char* keep = getenv("SORVEL_SHOTS"))
            editor->grab().save(QString("%1/frmTask-%2.png").arg(keep, c.language));
        // The window must go before the next round empties the plan list under it and changes the
        // language.
        editor.reset();
    }
}

TEST_F(TaskWindow, RefusesAPlanWithoutStationOrEndingBeforeItStarts)
{
    Open("eng");
    const TDateTime day = EncodeDate(2027, 1, 5);
    // The times are in order and only the station is missing, so the first message can have just
    // one cause. The second attempt turns this round: a station is chosen, but the end is an hour
    // before the start.
    Append(ttOnce, day + EncodeTime(10, 0, 0), day + EncodeTime(11, 0, 0));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], UIStr[113]) << "the English UI's own text";
    ChooseStation();
    Append(ttOnce, day + EncodeTime(10, 0, 0), day + EncodeTime(9, 0, 0));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "The end time must be later than the start time.");
    // A refused plan must leave no trace, neither in the list nor as a file.
    EXPECT_EQ(plans->Count(), 0);
    EXPECT_FALSE(fs::exists(dir.File("plan.dat")));

    // Modify refuses it too, and keeps the stored plan.
    Append(ttOnce, day + EncodeTime(10, 0, 0), day + EncodeTime(11, 0, 0));
    ASSERT_EQ(plans->Count(), 1);
    editor->List()->setCurrentItem(editor->List()->topLevelItem(0));
    TTaskFields f = editor->Fields();
    // The stored plan starts at 10:00, so an end at 09:00 must be refused. The checks below look
    // at the file's bytes and at the plan in memory, since either could have been changed before
    // the refusal.
    f.EndTime = EncodeTime(9, 0, 0);
    editor->ShowFields(f);
    const std::string before = test::ReadBytes(dir.File("plan.dat"));
    editor->findChild<QPushButton*>("btnModify")->click();
    EXPECT_EQ(messages.size(), 3u);
    EXPECT_EQ(test::ReadBytes(dir.File("plan.dat")), before);
    EXPECT_EQ(WholeSeconds(plans->Items(0).EndTime), WholeSeconds(day + EncodeTime(11, 0, 0)));
}

TEST_F(TaskWindow, DeletingKeepsOrderNumbersAndRunningPlans)
{
    Open("eng");
    ChooseStation();
    // Five daily plans of half an hour each, starting at 01:00, 02:00 and so on to 05:00.
    for (int h = 1; h <= 5; ++h) Append(ttDaily, EncodeTime(h, 0, 0), EncodeTime(h, 30, 0));
    // The flag is set by hand here; no scheduler runs in this test.
    plans->Items(4).Running = true;
    QTreeWidget* list = editor->List();
    list->clearSelection();
    // Rows 1, 3 and 4 are the second, fourth and fifth plans. The second and fourth go, and the
    // rows left keep their numbers 1, 3 and 5 instead of being counted anew.
    for (int i : {1, 3, 4}) list->topLevelItem(i)->setSelected(true);
    editor->findChild<QPushButton*>("btnDelete")->click();
    QStringList orders;
    for (int i = 0; i < list->topLevelItemCount(); ++i) orders << list->topLevelItem(i)->text(0);
    EXPECT_EQ(orders, (QStringList{"1", "3", "5"})) << "the running fifth plan stays";
    // A second list reads the file back, which shows that the deletion was saved and not only
    // taken out of the window.
    TPlanList stored(dir.File("plan.dat"));
    stored.Load();
    EXPECT_EQ(stored.Count(), 3);

    // Modify without a change writes nothing.
    list->clearSelection();
    list->setCurrentItem(list->topLevelItem(0));
    const auto stamp = fs::last_write_time(dir.File("plan.dat"));
    // With the file gone, any write at all would bring it back, so its absence after the click
    // proves that nothing was saved.
    fs::remove(dir.File("plan.dat"));
    editor->findChild<QPushButton*>("btnModify")->click();
    EXPECT_FALSE(fs::exists(dir.File("plan.dat")));
    (void)stamp;
}

// A new user's first weekly plan with the editor's own times is taken; Modify and Delete wait for
// a selected row; a plan.dat that cannot be written is said, and the plan stays in the list.
TEST_F(TaskWindow, FirstWeeklyPlanWithTheDefaultTimesAndAFailedSave)
{
    Open("eng");
    auto* modify = editor->findChild<QPushButton*>("btnModify");
    auto* remove = editor->findChild<QPushButton*>("btnDelete");
    EXPECT_FALSE(modify->isEnabled());
    EXPECT_FALSE(remove->isEnabled());

    ChooseStation();
    TTaskFields f = editor->Fields();
    f.Frequency = ttWeekly;
    editor->ShowFields(f);
    // A folder with the file's name makes opening it for writing fail, without depending on access
    // rights.
    fs::create_directories(dir.File("plan.dat"));  // a program folder where it cannot be written
    editor->findChild<QPushButton*>("btnAppend")->click();
    ASSERT_EQ(plans->Count(), 1) << (messages.empty() ? "" : messages[0]);
    ASSERT_EQ(messages.size(), 1u);
    // The message has to name the full path, so the user can tell which file could not be written.
    EXPECT_NE(messages[0].find(dir.File("plan.dat")), std::string::npos) << messages[0];
    EXPECT_EQ(editor->List()->topLevelItemCount(), 1);

    editor->List()->setCurrentItem(editor->List()->topLevelItem(0));
    EXPECT_TRUE(modify->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    // The buttons follow the selection both ways: they come on with a selected row and must go off
    // again without one.
    editor->List()->clearSelection();
    EXPECT_FALSE(modify->isEnabled());
}

TEST_F(TaskWindow, AnAddedPlanRunsInTheScheduler)
{
    Open("eng");
    ChooseStation();
    const TDateTime day = EncodeDate(2027, 3, 1);
    TTaskFields f = editor->Fields();
    f.Volume = 35;
    // The volume has to be shown in the editor first, because Append reads the fields back from
    // there and would otherwise keep the default.
    editor->ShowFields(f);
    Append(ttDaily, EncodeTime(6, 0, 0), EncodeTime(6, 10, 0));

    // A fresh list reads what the editor saved; the scheduler runs it.
    TPlanList stored(dir.File("plan.dat"));
    stored.Load();
    ASSERT_EQ(stored.Count(), 1);
    // The clock starts two seconds before the plan. The loop ticks before it moves the clock, so
    // its five ticks cover 05:59:58 to 06:00:02.
    test::FakeWallClock clock{day + EncodeTime(5, 59, 58)};
    test::RecordingActions actions;
    TMainOptions options;
    options.AutoUpdate = false;
    TScheduler scheduler{clock, actions, options, [&]() -> TPlanList& { return stored; }};
    for (int s = 0; s < 5; ++s) {
        scheduler.Tick();
        clock.AdvanceSeconds(1);
    }
    // Several of the ticks fall inside the plan's window, yet the station and the volume must be
    // asked for once only.
    EXPECT_EQ(actions.Count("PlayStation 100001"), 1);
    EXPECT_EQ(actions.Count("SetVolume 35"), 1);
    // The plan ends at 06:10, so it must still be running after the last tick.
    EXPECT_TRUE(stored.Items(0).Running);
}

}  // namespace

// A time typed over the whole field on a keyboard (Shift down before each colon), with or without
// separators, is the time typed, in both time fields; Enter then takes it and opens no menu.
TEST_F(TaskWindow, ATimeTypedOverTheWholeFieldIsTaken)
{
    Open("eng");
    auto* date = editor->findChild<QDateEdit*>("dtpStartDate");
    auto* menu = editor->findChild<QMenu*>("pmMenu");
    ASSERT_TRUE(date && menu);
    struct Case {
        const char* typed;
        const char* time;
    };
    // Six digits without separators are taken in pairs, while a colon after a single digit closes
    // that part early: 7:4:5 becomes 07:04:05.
    const Case cases[] = {
        {"09:08:07", "09:08:07"},  // the hour filled its part: the colon is not a skip
        {"23:59:58", "23:59:58"}, {"090807", "09:08:07"},
        {"7:4:5", "07:04:05"},    {"1:2:3", "01:02:03"},
    };
    for (const char* name : {"dtpStartTime", "dtpEndTime"}) {
        auto* field = editor->findChild<QTimeEdit*>(name);
        ASSERT_TRUE(field) << name;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.typed);
            // The field is set back for each case, to a time that shares no part with any expected
            // one, so a part the typing failed to change would show.
            field->setTime(QTime(14, 36, 25));
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            test::TypeOnKeyboard(field, c.typed);
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_EQ(field->time().toString("HH:mm:ss").toStdString(), c.time);
            EXPECT_FALSE(menu->isVisible()) << "Enter opened the station menu";
        }
    }
    // Return was pressed once per case in both fields; none of those may have reached the Append
    // button.
    EXPECT_EQ(editor->List()->topLevelItemCount(), 0) << "Enter added a plan";
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    test::TypeOnKeyboard(date, "2027-3-4");
    // This is the Enter of the number pad, a different key code from the Return used above, and it
    // has to take the typed date as well.
    QTest::keyClick(date, Qt::Key_Enter);
    EXPECT_EQ(date->date(), QDate(2027, 3, 4));
}

// A click into the hour, the minute or the second, then a whole time typed (with or without
// separators), is the time typed; digits alone after a click change the part clicked.
TEST_F(TaskWindow, ATimeTypedAfterAClickIntoAnyPartIsTaken)
{
    Open("eng");
    auto* field = editor->findChild<QTimeEdit*>("dtpStartTime");
    ASSERT_TRUE(field);
    auto* line = field->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    // The middle of the part's first digit, where the cursor goes from before it to after it.
    const auto inPart = [&](int part) {
        const int y = line->height() / 2;
        for (int x = 0; x < line->width(); ++x)
            if (line->cursorPositionAt(QPoint(x, y)) > 3 * part) return QPoint(x, y);
        return QPoint(-1, y);
    };
    struct Case {
        int part;  // 0 hour, 1 minute, 2 second
        const char* typed;
        const char* time;
    };
    // All cases start from 21:36:15. A whole time replaces everything whichever part was clicked.
    // Fewer digits begin at the clicked part and leave the ones before it: 15 in the minute gives
    // 21:15:15, and 1530 runs on into the second and gives 21:15:30.
    const Case cases[] = {
        {0, "09:08:07", "09:08:07"}, {1, "09:08:07", "09:08:07"}, {2, "01:02:03", "01:02:03"},
        {1, "090807", "09:08:07"},   {2, "090807", "09:08:07"},   {2, "7:4:5", "07:04:05"},
        {0, "8", "08:36:15"},        {1, "15", "21:15:15"},       {1, "1530", "21:15:30"},
        {2, "4", "21:36:04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.part) + " " + c.typed);
        // Set again for each case, because the short entries keep the parts they do not touch and
        // would otherwise build on the time typed before.
        field->setTime(QTime(21, 36, 15));
        QTest::mouseClick(line, Qt::LeftButton, {}, inPart(c.part));
        test::TypeOnKeyboard(field, c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(field->time().toString("HH:mm:ss").toStdString(), c.time);
    }
}
