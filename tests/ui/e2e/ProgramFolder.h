#pragma once
// What the tests of the whole program share: a program folder whose station streams from a
// loopback server, the data files' line format, the wait and finding a row of the station tree.
#include <QAbstractItemModel>
#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/PlayerProgram.h"
#include "engines/PlayerU.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "support/TempDir.h"
#include "support/media/LiveStation.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/main/frmMainU.h"
#include "ui/video/VideoController.h"

namespace sorvel::test {

// Lines as the program's data files hold them, each ended by CR LF.
inline void WriteLines(const std::filesystem::path& file, const std::vector<std::string>& lines)
{
    std::ofstream f(file, std::ios::binary);
    for (const auto& l : lines) f << l << "\r\n";
}

// The whole program starts and plays under the sanitizers: more time than a single unit needs.
inline bool WaitForProgram(const std::function<bool()>& done, int ms = 15000)
{
    return WaitFor(done, ms);
}

// The program as main() makes it, playing through the null outputs (videoOut as
// NullOutputOptions takes it); end requests are the test's own to make.
inline std::unique_ptr<TPlayerProgram> MakeTestProgram(const char* videoOut = "null")
{
    TPlayerOptions options;
    options.engineOptions = NullOutputOptions(videoOut);
    options.exitOnSignals = false;
    return std::make_unique<TPlayerProgram>(std::move(options));
}

// The program as main() makes it, playing a moving test picture drawn into the video control's
// own X11 window; the video window shows it.
inline std::unique_ptr<TPlayerProgram> StartProgramPlayingPicture()
{
    auto program = MakeTestProgram("");
    TVideoController& ctrl = *program->Main().Video();
    ctrl.PlayUrl("av://lavfi:testsrc=size=160x120:rate=10", "Test picture", '2');
    EXPECT_TRUE(WaitForProgram([&] { return ctrl.Engine() && ctrl.Engine()->State == psPlaying; }))
        << "the test picture never played";
    return program;
}

#ifdef SORVEL_SHIPPED_DATA
// Makes tmp the program folder as shipped, in the given language, its tray icon off.
inline void MakeShippedProgram(const TempDir& tmp, const std::string& language)
{
    std::filesystem::copy(SORVEL_SHIPPED_DATA, tmp.Path(),
                          std::filesystem::copy_options::recursive);
    SetAppPathForTesting(tmp.Path());
    WriteLines(tmp.File("User.ini"),
               {"[Language]", "CurLng=" + language, "[Options]", "TrayIconVisible=0"});
}
#endif

// The program's top-level window of the type, while one exists.
template <typename T>
T* TopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(w)) return found;
    return nullptr;
}

inline QModelIndex FindRow(const QAbstractItemModel& model, const QString& caption,
                           const QModelIndex& parent = {})
{
    for (int row = 0; row < model.rowCount(parent); ++row)
        if (model.index(row, 0, parent).data().toString() == caption)
            return model.index(row, 0, parent);
    return {};
}

// Makes tmp the program folder, in English, with the station "Loopback FM" (id station) playing
// server's "/live" as the only station of the tree group "Loopback". groupsBefore are tree lines
// that come before that group in treesys.dat.
inline void MakeLoopbackProgram(const TempDir& tmp, LoopbackHttpServer& server, int station,
                                const std::vector<std::string>& groupsBefore = {})
{
    SetAppPathForTesting(tmp.Path());
    CurrentLanguage = "eng";
    const std::filesystem::path data = GetDataPath();
    std::filesystem::create_directories(data);
    server.SetHandler("/live", [](HttpExchange& ex) { ServeLiveStation(ex, {}); });
    ASSERT_TRUE(AppendTestStation(station, "Loopback FM", server.Url("/live")));
    std::vector<std::string> tree = groupsBefore;
    tree.push_back("5/-1/-20/Loopback=loop.dat");
    WriteLines(data / "treesys.dat", tree);
    WriteLines(data / "loop.dat",
               {"5/-1/-20/Loopback", "\t0/-1/" + std::to_string(station) + "/Loopback FM"});
}

}  // namespace sorvel::test
