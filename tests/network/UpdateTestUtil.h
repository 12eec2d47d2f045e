#pragma once
// The update tests' fixture: a program folder in a temporary folder, a loopback site, a threads
// manager whose jobs unpack with the program's own routines (counted), and the reports collected
// as they come.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/GlobalUnit.h"
#include "network/ThreadsManagerU.h"
#include "network/UpdateThreadUnit.h"
#include "platform/Dispatch.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/stationdb/Encipher.h"
#include "support/update/ArchiveTools.h"

namespace sorvel::test {

struct TReport {
    uint8_t mode;
    uint8_t status;
    TUpdateFileRec info;
};

inline std::string Md5Hex(const std::string& bytes)
{
    std::string hex;
    StringMD5(bytes, hex);
    return hex;
}

// The number of requests for the path with the method.
inline size_t CountRequests(const LoopbackHttpServer& server, const std::string& method,
                            const std::string& target)
{
    size_t n = 0;
    for (const auto& r : server.Requests())
        if (r.method == method && r.target == target) ++n;
    return n;
}

class UpdateFixture : public testing::Test {
protected:
    void SetUp() override
    {
        savedAppPath_ = AppPath;
        savedLanguage_ = CurrentLanguage;
        SetAppPathForTesting(app.Path());
        CurrentLanguage = "eng";
        app.Write("User.ini", "[Update]\n");
        app.Write("Data/eng/data.dat", "old table");
    }
    void TearDown() override
    {
        manager_.reset();
        SetAppPathForTesting(savedAppPath_);
        CurrentLanguage = savedLanguage_;
    }

    // The plain site addresses, enciphered as the program keeps them.
    TUpdateHooks Hooks(const std::vector<std::string>& sites)
    {
        TUpdateHooks hooks;
        const TUnzipRoutines unzip = DefaultUnzipRoutines();
        hooks.Unzip.UnzipFile = [this, unzip](const std::string& zip, const std::string& dest) {
            ++unzipRuns;
            return unzip.UnzipFile(zip, dest);
        };
        hooks.Unzip.UnzipFileList = [this, unzip](const std::string& zip, const std::string& dest,
                                                  std::vector<std::string>& list) {
            ++unzipRuns;
            return unzip.UnzipFileList(zip, dest, list);
        };
        for (const auto& s : sites) hooks.Sites.push_back(EncryptTextHex(s));
        hooks.ProgramVersion = ProgramVersion();
        hooks.SaveStationTree = [this] {
            ++treeSaves;
            tableAtTreeSave = ReadBytes(app.File("Data/eng/data.dat"));
        };
        return hooks;
    }

    // A manager closes its dispatcher as it goes, so each one gets a fresh dispatcher.
    TThreadsManager& Manager(const std::vector<std::string>& sites)
    {
        manager_.reset();
        dispatcher_ = std::make_unique<ManualDispatcher>();
        manager_ = std::make_unique<TThreadsManager>(*dispatcher_, Hooks(sites));
        manager_->OnUpdate = [this](TUpdateThread*, uint8_t m, uint8_t s, const TUpdateFileRec& i) {
            reports.push_back({m, s, i});
        };
        return *manager_;
    }
    TThreadsManager& Manager() { return *manager_; }
    ManualDispatcher& Dispatcher() { return *dispatcher_; }
    void DropManager() { manager_.reset(); }

    // Runs the main thread's queue until done() holds.
    bool WaitUntilPumped(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            dispatcher_->RunPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        dispatcher_->RunPending();
        return true;
    }

    // Runs the main thread's queue until every job of the manager has ended.
    bool RunUntilIdle()
    {
        return WaitUntilPumped([this] { return manager_->Threads().empty(); });
    }

    bool RunJob(uint8_t mode, bool force)
    {
        manager_->StartJob(mode, force);
        return RunUntilIdle();
    }

    std::string Installed(const std::string& key)
    {
        return IniFile(app.File("User.ini")).ReadString("Update", key, "");
    }

    TempDir app;
    std::vector<TReport> reports;
    int treeSaves = 0;
    std::atomic<int> unzipRuns{0};
    std::string tableAtTreeSave;

private:
    std::string savedAppPath_;
    std::string savedLanguage_;
    std::unique_ptr<ManualDispatcher> dispatcher_;
    std::unique_ptr<TThreadsManager> manager_;
};

}  // namespace sorvel::test
