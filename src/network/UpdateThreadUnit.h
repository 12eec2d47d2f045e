#pragma once
// TUpdateThread: one update job on a thread of its own. It finds a site that serves the update
// manifest, then brings the station data, the program files (staged for the self-update), a
// resource pack or the notices up to date, announces a newer program, or installs a station-data
// package. Every step reports to the main thread through OnUpdate; the job shows nothing itself.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/BaseThreadUnit.h"
#include "network/DownloaderUnit.h"
#include "network/UnzipRoutines.h"
#include "platform/Dispatch.h"
#include "platform/IniFile.h"

namespace sorvel {

// Job kinds, and the modes the reports carry.
enum TUpdateMode : uint8_t {
    umAll = 1,
    umData = 2,
    umProgram = 4,
    umResPack = 5,
    umSoundPack = 6,
    umInfo = 7,
    umNotices = 9,
    umDataPackage = 10,
    umFlashPack = 11,
};

enum TUpdateStatus : uint8_t { usFailed = 0, usDone = 1, usCurrent = 2 };

struct TUpdateFileRec {
    int Info = 0;
    std::string Ver;
    std::string Url;
};

class TUpdateThread;
// Runs on the main thread.
using TUpdateEvent = std::function<void(TUpdateThread* sender, uint8_t mode, uint8_t status,
                                        const TUpdateFileRec& info)>;

// 32 upper-case hexadecimal digits of the MD5 of the file's content; empty when it cannot be read.
void FileMD5(const std::string& fileName, std::string& hex);
void StringMD5(std::string_view s, std::string& hex);

// One lock per archive or staging folder, so two jobs never download or unpack the same file at
// the same time.
class TArchiveLocks {
public:
    std::shared_ptr<std::mutex> For(const std::string& key);

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<std::mutex>> locks_;
};

// What the jobs are given instead of reaching into the rest of the program.
struct TUpdateHooks {
    TUnzipRoutines Unzip = DefaultUnzipRoutines();
    // Runs on the main thread right before new station tree files are installed, so that tree
    // edits made meanwhile are saved first and never written over the new files afterwards.
    std::function<void()> SaveStationTree;
    // The update sites, each enciphered as upper-case hexadecimal text.
    std::vector<std::string> Sites;
    // The version that runs, which the new-version notice compares.
    std::string ProgramVersion;
};
// The hooks of the program itself: the built-in sites, the version that runs, the ZIP reader, no
// tree to save.
TUpdateHooks DefaultUpdateHooks();

// Shared by the threads manager and its jobs; outlives either.
struct TUpdateContext {
    TUpdateContext(IDispatcher& dispatcher, TUpdateHooks hooks)
        : Dispatcher(dispatcher), Hooks(std::move(hooks))
    {
    }
    IDispatcher& Dispatcher;
    const TUpdateHooks Hooks;
    TArchiveLocks Locks;
    // Posted calls run only while this receiver lives.
    std::weak_ptr<const void> Receiver;
    // Once closing has begun, jobs only post to the main thread and never wait for it.
    std::atomic<bool> Closing{false};

    // A blocking call to the main thread, waited for at gate; false when it did not run (the
    // program closes, or the gate was shut because the job was stopped).
    bool RunOnMain(const std::function<void()>& fn, BlockingGate& gate);
    // A queued call to the main thread, dropped once the owner has let the dispatcher go.
    void PostToMain(std::function<void()> fn);
    // The owner is gone: from here on no job touches the dispatcher.
    void Detach();

private:
    std::shared_mutex dispatchMutex_;
    bool detached_ = false;
};

class TUpdateThread : public TBaseThread {
public:
    TUpdateThread(uint8_t mode, std::shared_ptr<TUpdateContext> context);
    ~TUpdateThread() override;

    // Stops the downloader (a transfer in progress fails at once), then the thread.
    void Stop() override;

    TUpdateEvent OnUpdate;
    std::string BaseUrl;
    bool Force = false;

    // Set by the owner before Resume: the job keeps itself alive until it has ended.
    void KeepAliveUntilDone(std::shared_ptr<TUpdateThread> self) { self_ = std::move(self); }
    std::shared_ptr<TUpdateThread> TakeKeepAlive() { return std::move(self_); }

protected:
    void Execute() override;

private:
    bool FetchManifest();
    // No site served a manifest: the data and program reports say so.
    void ReportNoSite();
    void ApplySiteRoots();
    void UpdateData();
    void UpdateProgram();
    uint8_t UpdateProgramSection(const std::string& section);
    void UpdatePack(const std::string& section);
    void CheckNewVersion();
    void UpdateAds();
    void InstallDataPackage();
    void Report();

    // BaseUrl in front of a relative address.
    std::string MakeAbsolute(const std::string& url) const;
    // The archive for the manifest's MD5: a cached copy that matches is used as it is (usCurrent);
    // any other is downloaded afresh and, when md5 is given or required, must match it.
    uint8_t FetchArchive(const std::string& url, const std::string& archive, const std::string& md5,
                         bool md5Required);
    // Stages the archive of the manifest's section whole and, when every entry came out good and
    // beforeInstall agrees, installs the set below destDir. An archive that failed is not
    // unpacked again while the manifest offers the same one.
    bool InstallArchive(const std::string& archive, const std::string& section,
                        const std::string& destDir, std::vector<std::string>* names,
                        const std::function<bool()>& beforeInstall);
    // Installs a staged set; one set at a time.
    bool InstallStaged(const std::string& stage, const std::string& destDir);
    // Saves the station tree on the main thread; false when that could not happen.
    bool SaveTreeFirst();
    // A blocking call to the main thread, given up once the job is stopped: the main thread may
    // be the one that stops it and waits for it to end.
    bool RunOnMain(const std::function<void()>& fn);

    std::shared_ptr<TUpdateContext> context_;
    TDownloader Downloader;
    TUpdateFileRec FInfo;
    uint8_t Mode;
    uint8_t Status = usFailed;
    std::unique_ptr<IniText> Manifest;
    const std::string appPath_;
    const std::string dataPath_;
    const std::string cachePath_;
    const std::string userIniFile_;
    const std::string language_;
    std::shared_ptr<TUpdateThread> self_;
    const std::shared_ptr<BlockingGate> mainGate_ = std::make_shared<BlockingGate>();
};

}  // namespace sorvel
