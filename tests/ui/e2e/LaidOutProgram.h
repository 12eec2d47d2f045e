#pragma once
// The program folder as `make build` lays it out (the shipped data, the executable and its page
// module beside it), made from this build by the project's own layout script, and the program
// started from it as a user starts it: its own runtime folder, its terminal output kept.
#include <signal.h>
#include <sys/types.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "support/TempDir.h"
#include "support/audio/SinkInputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "ui/e2e/ProgramFolder.h"

namespace sorvel::test {

// Two pages, each holding one media object that starts by itself and plays stream: a Windows
// Media object at "/wm.html", a RealPlayer object at "/real.html".
inline void ServeObjectPages(LoopbackHttpServer& server, const std::string& stream)
{
    const auto page = [&stream](const char* classId, const char* param) {
        HttpRoute r;
        r.body = std::string("<html><body><object classid=\"clsid:") + classId +
                 "\"><param name=\"" + param + "\" value=\"" + stream +
                 "\"><param name=\"autoStart\" value=\"true\"></object></body></html>";
        r.contentType = "text/html";
        return r;
    };
    server.SetRoute("/wm.html", page("6BF52A52-394A-11d3-B153-00C04F79FAA6", "URL"));
    server.SetRoute("/real.html", page("CFCDAA03-8BE4-11cf-B84B-0020AFBBCCFA", "SRC"));
}

class LaidOutProgram {
public:
    // Lays the folder out and makes it the AppPath of this process, so the test's station tables
    // go where the program reads them.
    LaidOutProgram()
    {
        const std::string command = std::string("bash '") + SORVEL_LAYOUT_SCRIPT + "' '" +
                                    SORVEL_EXE + "' '" + Folder() + "'";
        laidOut_ = std::system(command.c_str()) == 0;
        std::filesystem::create_directories(runtime_);
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        SetAppPathForTesting(dir_.Path());
        CurrentLanguage = "eng";
    }
    bool LaidOut() const { return laidOut_; }
    std::string Folder() const { return dir_.Path(); }

    // User.ini of a first start in English that plays station at once, with sounds off; player:
    // further lines of its [Player] section.
    void PlayAtStart(int station, const std::vector<std::string>& player = {}) const
    {
        std::vector<std::string> lines = {"[Language]", "CurLng=eng", "[Player]",
                                          "CurPlayID=" + std::to_string(station)};
        lines.insert(lines.end(), player.begin(), player.end());
        lines.insert(lines.end(), {"[Options]", "AutoPlay=1", "EnableSound=0"});
        WriteLines(dir_.File("User.ini"), lines);
    }

    // Started with the variables of extra besides the test's own.
    std::unique_ptr<QProcess> Start(const QProcessEnvironment& extra = {}) const
    {
        auto p = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : extra.keys()) env.insert(name, extra.value(name));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.string()));
        env.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QString::fromStdString(dir_.File("Sorvel")), {});
        EXPECT_TRUE(p->waitForStarted(5000));
        return p;
    }

    // Milliseconds from the start to the program's first sound at the sound server (server: one
    // other than the environment's); -1 when none came within ms.
    static double FirstSound(QProcess& program, int ms, const QString& server = {})
    {
        QElapsedTimer clock;
        clock.start();
        const qint64 pid = program.processId();
        if (!WaitFor(
                [&] {
                    return SinkInputsOf(pid, server) > 0 || program.state() != QProcess::Running;
                },
                ms) ||
            program.state() != QProcess::Running)
            return -1;
        return static_cast<double>(clock.elapsed());
    }

    // Waits until the program has written text to the terminal (with SORVEL_START_MARKS set, a
    // start mark such as "engine plays"); what it wrote so far is added to terminal.
    static bool WaitForOutput(QProcess& program, std::string& terminal, const std::string& text,
                              int ms)
    {
        return WaitFor(
                   [&] {
                       terminal += program.readAll().toStdString();
                       return terminal.find(text) != std::string::npos ||
                              program.state() != QProcess::Running;
                   },
                   ms) &&
               terminal.find(text) != std::string::npos;
    }

    // Ends the program as the end of a session does; what it wrote to the terminal.
    static std::string End(QProcess& program)
    {
        // A program that has ended already has no id: 0 would signal this whole process group.
        if (const auto pid = static_cast<pid_t>(program.processId()); pid > 0) ::kill(pid, SIGTERM);
        EXPECT_TRUE(program.state() == QProcess::NotRunning || program.waitForFinished(15000));
        return program.readAll().toStdString();
    }

private:
    TempDir dir_;
    std::filesystem::path runtime_{dir_.Path() + "runtime"};
    bool laidOut_ = false;
};

}  // namespace sorvel::test
