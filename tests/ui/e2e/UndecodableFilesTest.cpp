// The program as laid out for the user, under X11, with a local play list of files that no
// decoder makes a sound of, played at start: each is tried once, in turn, and the list gives up
// after that pass. The program then rests (nothing opens the files again) and ends at an end
// request as its Exit command ends it. One of them reports playing for an instant before its
// error; a list that counted it as played went round again at once, for ever.
#include <QProcess>

#include <gtest/gtest.h>

#include <string>

#include "support/FileOpens.h"
#include "support/media/UndecodableMedia.h"
#include "support/qt/QtWait.h"
#include "ui/e2e/LaidOutProgram.h"

using namespace sorvel;
using sorvel::test::LaidOutProgram;

namespace {

TEST(UndecodableFiles, APlayListOfThemIsTriedOnceAndTheProgramEndsAtAnEndRequest)
{
    LaidOutProgram program;
    ASSERT_TRUE(program.LaidOut()) << "scripts/layout-program failed";
    const std::vector<std::string> files = test::WriteUndecodableMp3s(program.Folder() + "media/");
    test::WriteLines(program.Folder() + "Sorvel.m3u", files);
    program.PlayAtStart(-1, {"SelectItemIndex=0"});
    test::FileOpens opens(files);
    ASSERT_TRUE(opens.Watching(files.size()));

    auto p = program.Start();
    const int all = static_cast<int>(files.size());
    EXPECT_TRUE(test::WaitFor([&] { return opens.Total() >= all; }, 60000))
        << "tried " << opens.Total() << " of " << all;
    // Going round again would open the first entry at once.
    EXPECT_FALSE(test::WaitFor([&] { return opens.Total() > all; }, 5000))
        << "opened " << opens.Total() << " times";
    for (const std::string& file : files) EXPECT_EQ(opens.Of(file), 1) << file;

    ASSERT_EQ(p->state(), QProcess::Running);
    const std::string terminal = LaidOutProgram::End(*p);
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << terminal;
    EXPECT_EQ(p->exitCode(), 0) << terminal;
}

}  // namespace
