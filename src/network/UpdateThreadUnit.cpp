/*
 * Carries out one update job on its own thread. Execute fetches a manifest from the first site
 * that offers one, then the routine for the job's kind compares versions, fetches an archive,
 * unpacks it into a stage folder and installs it as one set; a data package skips the manifest.
 * The installed version is written to the user's INI file only after success, so a failed update
 * is tried again. Mode, Status and FInfo are the job's working state, and Report sends a copy of
 * them to the main thread. Named locks from the shared context keep jobs from using the same
 * archive or folder at once.
 */
#include "network/UpdateThreadUnit.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "foundation/CommonU.h"
#include "foundation/ConstUnit.h"
#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LogU.h"
#include "foundation/des_my.h"
#include "network/SelfUpdateU.h"
#include "network/StagedInstall.h"
#include "platform/IniFile.h"
#include "platform/PascalStr.h"
#include "platform/PathResolver.h"
#include "platform/SharedFile.h"

namespace sorvel {

namespace fs = std::filesystem;

namespace {

// Section of the user's INI file that holds the installed versions, under keys such as "data_"
// plus the language, "dll" or "res".
constexpr const char* kUpdateSection = "Update";
// A manifest is a few kilobytes of INI text; anything far larger is not one.
constexpr size_t kManifestLimit = 1 << 20;

// Two upper-case digits for each byte, high half first: 0x3F gives "3F". FetchArchive compares
// this text exactly, so the case of the digits matters.
std::string DigestHex(const unsigned char* digest, unsigned length)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    return hex;
}

// Feeds the digest from read; empty when read fails.
std::string Md5Of(const std::function<bool(EVP_MD_CTX*)>& feed)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    // The order of the tests matters: a null context stops the chain before it is used, and the
    // digest is finished only after feed succeeded.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 || !feed(ctx.get()) ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return {};
    return DigestHex(digest, length);
}

bool IsFile(const std::string& name)
{
    // With the error code, a name that cannot be looked up counts as no file instead of throwing.
    std::error_code ec;
    return fs::is_regular_file(name, ec);
}

// At most the first 64 KiB of the file.
std::string ReadSmallFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::string text(64 * 1024, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cuts the buffer to what was read; a missing file gives an empty string.
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

}  // namespace

void FileMD5(const std::string& fileName, std::string& hex)
{
    // Cleared first, so an unreadable file leaves an empty digest and never the caller's old one.
    hex.clear();
    std::ifstream in(fileName, std::ios::binary);
    // The second test is needed because opening a folder as a stream can succeed on POSIX systems.
    if (!in || !IsFile(fileName)) return;
    hex = Md5Of([&](EVP_MD_CTX* ctx) {
        char buffer[64 * 1024];
        while (in) {
            in.read(buffer, sizeof buffer);
            // The last read usually sets the fail flag and still delivers bytes, so the count
            // decides: a file of 100 KiB is fed as 65536 and then 36864 bytes.
            if (in.gcount() > 0 && EVP_DigestUpdate(ctx, buffer, in.gcount()) != 1) return false;
        }
        // Tells the end of the file from a read error; after an error the digest of a partial file
        // must not be returned.
        return in.eof();
    });
}

void StringMD5(std::string_view s, std::string& hex)
{
    hex = Md5Of([&](EVP_MD_CTX* ctx) { return EVP_DigestUpdate(ctx, s.data(), s.size()) == 1; });
}

// --- Locks and the shared context

std::shared_ptr<std::mutex> TArchiveLocks::For(const std::string& key)
{
    // Guards only the map. Entries are never erased, so equal keys get the same mutex for the life
    // of the context.
    std::lock_guard lock(mutex_);
    auto& entry = locks_[key];
    if (!entry) entry = std::make_shared<std::mutex>();
    return entry;
}

TUpdateHooks DefaultUpdateHooks()
{
    TUpdateHooks hooks;
    hooks.Sites.assign(UpdateSites.begin(), UpdateSites.end());
    hooks.ProgramVersion = ProgramVersion();
    return hooks;
}

bool TUpdateContext::RunOnMain(const std::function<void()>& fn, BlockingGate& gate)
{
    // Held shared while a worker's call is under way, so Detach cannot return while the dispatcher
    // is still in use here.
    std::shared_lock lock(dispatchMutex_);
    if (detached_ || Closing || Dispatcher.ShuttingDown()) return false;
    // On the main thread the call runs at once and needs no dispatcher: what it does may let go
    // of the owner, which takes the lock to detach.
    const bool onMainThread = Dispatcher.IsMainThread();
    if (onMainThread) lock.unlock();
    return gate.Invoke(fn, onMainThread,
                       [this](std::weak_ptr<const void> keepAlive, std::function<void()> task) {
                           Dispatcher.Post(std::move(keepAlive), std::move(task));
                       });
}

void TUpdateContext::PostToMain(std::function<void()> fn)
{
    std::shared_lock lock(dispatchMutex_);
    // Closing is not tested, unlike in RunOnMain: a job's end can still be posted until the
    // context is detached.
    if (detached_) return;
    Dispatcher.Post(Receiver, std::move(fn));
}

void TUpdateContext::Detach()
{
    // The exclusive lock waits for calls already inside; once this returns, no job reaches the
    // dispatcher through the context.
    std::unique_lock lock(dispatchMutex_);
    detached_ = true;
}

// --- TUpdateThread

TUpdateThread::TUpdateThread(uint8_t mode, std::shared_ptr<TUpdateContext> context)
    : context_(std::move(context)),
      Mode(mode),
      appPath_(GetAppPath()),
      dataPath_(GetDataPath()),
      cachePath_(GetCachePath()),
      userIniFile_(GetUserIniFileName()),
      language_(CurrentLanguage)
{
}

TUpdateThread::~TUpdateThread()
{
    // Stopping first keeps the wait short, and the wait must end before the members go, because
    // Execute uses them.
    Stop();
    WaitFor();
}

void TUpdateThread::Stop()
{
    // The transfer and the main-thread gate are shut down as well as the thread, since a job
    // blocked in either would not get to test Terminated.
    Downloader.Stop();
    mainGate_->BeginShutdown();
    TBaseThread::Stop();
}

bool TUpdateThread::RunOnMain(const std::function<void()>& fn)
{
    return context_->RunOnMain(fn, *mainGate_);
}

void TUpdateThread::Execute()
{
    // A copy, because the update routines change Mode for their reports while the job's kind must
    // stay the same.
    const uint8_t kind = Mode;
    try {
        if (kind == umDataPackage) {
            InstallDataPackage();
            return;
        }
        // Turns away unknown kinds before any site is contacted.
        switch (kind) {
            case umAll:
            case umData:
            case umProgram:
            case umResPack:
            case umSoundPack:
            case umNotices:
            case umFlashPack:
                break;
            default:
                return;
        }
        if (!FetchManifest()) {
            ReportNoSite();
            return;
        }
        switch (kind) {
            case umAll:
                UpdateData();
                if (Terminated()) return;
                UpdateProgram();
                if (Terminated()) return;
                CheckNewVersion();
                UpdateAds();
                break;
            case umData:
                UpdateData();
                break;
            case umProgram:
                UpdateProgram();
                break;
            case umResPack:
                UpdatePack("res");
                break;
            case umSoundPack:
                UpdatePack("sound");
                break;
            case umFlashPack:
                UpdatePack("flash");
                break;
            case umNotices:
                CheckNewVersion();
                UpdateAds();
                break;
        }
    } catch (const std::exception& e) {
        // An exception ends the whole job, so the remaining steps of umAll are skipped.
        LogE("TDownDataThread.Execute", e);
    }
}

// Tries the sites in order and stops at the first usable manifest. BaseUrl then still names that
// site's language folder, which MakeAbsolute relies on.
bool TUpdateThread::FetchManifest()
{
    Status = usFailed;
    std::string text;
    bool found = false;
    for (const std::string& entry : context_->Hooks.Sites) {
        if (Terminated()) return false;
        std::string site = DecryptText(HexToBytes(entry));
        if (!Contains(site, "//")) {
            // A bare host name; getaddrinfo is thread-safe, so no main-thread call is needed.
            std::string ip = site;
            HostToIp(site, ip);
            site = "http://" + ip + "/";
        }
        BaseUrl = site + language_ + "/";
        // An FTP address must name a file, while an HTTP server can answer for the folder itself.
        const std::string url = StartsText("ftp://", BaseUrl) ? BaseUrl + "index.htm" : BaseUrl;
        text.clear();
        Status = Downloader.DownLoadText(url, text, false, kManifestLimit) ? usDone : usFailed;
        // The content decides, not the download status: a page without a "[bin]" section is passed
        // over and the next site is tried.
        if (Contains(text, "[bin]")) {
            found = true;
            break;
        }
    }
    if (!found) return false;
    Manifest = std::make_unique<IniText>(text);
    ApplySiteRoots();
    return true;
}

void TUpdateThread::ReportNoSite()
{
    // A check the user asked for always ends in a message, also when no site answered.
    Status = usFailed;
    FInfo = {};
    // A umAll job sends two reports, data and then program; umData and umProgram send one, and the
    // other kinds send none.
    for (const uint8_t mode : {umData, umProgram}) {
        if (Mode != umAll && Mode != mode) continue;
        const uint8_t kind = Mode;
        Mode = mode;
        Report();
        // Report sends Mode, so it is swapped for the call and put back; otherwise a umAll job
        // would look like umData on the second round and skip umProgram.
        Mode = kind;
    }
}

void TUpdateThread::ApplySiteRoots()
{
    const std::string website = Trim(Manifest->ReadString("set", "Website", ""));
    const std::string webFM = Trim(Manifest->ReadString("set", "WebFM", ""));
    if (website.empty() && webFM.empty()) return;
    // The two addresses are program-wide variables, so they are changed on the main thread; an
    // empty value leaves the old one in place.
    RunOnMain([&] {
        if (!website.empty()) WebSiteUrl = website;
        if (!webFM.empty()) WebSite2Url = webFM;
    });
}

std::string TUpdateThread::MakeAbsolute(const std::string& url) const
{
    return Contains(url, "://") ? url : BaseUrl + url;
}

uint8_t TUpdateThread::FetchArchive(const std::string& url, const std::string& archive,
                                    const std::string& md5, bool md5Required)
{
    std::string have;
    FileMD5(archive, have);
    // The cached archive already matches, so nothing is downloaded. An empty md5 can never match
    // here, because have is not empty.
    if (!have.empty() && have == md5) return usCurrent;
    // A cached copy that does not match is never trusted by its date: fetch it again.
    const uint8_t result = Downloader.DownLoad2(url, archive, true);
    if (result == usFailed) return usFailed;
    // An optional MD5 is checked only when the manifest gives one. With md5Required set, a missing
    // MD5 does not match a readable archive, which is then refused.
    if (md5Required || !md5.empty()) {
        FileMD5(archive, have);
        if (have != md5) {
            WriteLog(
                "Update: " + url + " does not match its MD5 (" + have + ", expected " + md5 + ")",
                true);
            // A cut or wrong archive is of no use to a later check.
            std::error_code ec;
            fs::remove(archive, ec);
            return usFailed;
        }
    }
    return result;
}

bool TUpdateThread::SaveTreeFirst()
{
    if (!context_->Hooks.SaveStationTree) return true;
    // False when the main thread could not run the save; the callers then leave the installed data
    // as it is.
    return RunOnMain(context_->Hooks.SaveStationTree);
}

void TUpdateThread::UpdateData()
{
    Status = usCurrent;
    IniFile userIni(userIniFile_);
    const std::string key = "data_" + language_;
    const std::string installed = userIni.ReadString(kUpdateSection, key, "");
    const std::string ver = Manifest->ReadString("Data", "Ver", "");
    std::string url = Manifest->ReadString("Data", "Url", "");
    if (!url.empty() && (Force || installed < ver)) {
        url = MakeAbsolute(url);
        // The language is part of the name, so the archives of two languages have separate files
        // and locks.
        const std::string archive = appPath_ + "temp/" + key + ".zip";
        const auto lock = context_->Locks.For(archive);
        std::lock_guard guard(*lock);
        Status = FetchArchive(url, archive, Manifest->ReadString("Data", "MD5", ""), false);
        // usCurrent goes on to the install too: it says only that the cached archive matches,
        // which can be so after an install that failed earlier.
        if (Status != usFailed) {
            if (InstallArchive(archive, "Data", appPath_, nullptr,
                               [this] { return SaveTreeFirst(); }))
                userIni.WriteString(kUpdateSection, key, ver);
            else
                Status = usFailed;
        }
    }
    Mode = umData;
    FInfo = {0, ver, url.empty() ? url : MakeAbsolute(url)};
    Report();
}

void TUpdateThread::UpdateProgram()
{
    uint8_t result;
    // Names the program by the versions and MD5s of both sections, so a rebuilt archive under an
    // unchanged version counts as a new offer.
    const std::string offer =
        Manifest->ReadString("dll", "Ver", "") + "|" + Manifest->ReadString("dll", "MD5", "") +
        "|" + Manifest->ReadString("bin", "Ver", "") + "|" + Manifest->ReadString("bin", "MD5", "");
    if (IsFailedProgram(userIniFile_, offer)) {
        // Its hand-over failed: the same program would fail again.
        WriteLog("Update: the program " + Manifest->ReadString("bin", "Ver", "") +
                     " failed to start before and is not installed again",
                 true);
        result = usFailed;
    } else {
        // Both sections unpack into one staging folder.
        const auto lock = context_->Locks.For(appPath_ + "temp/bin/");
        // Held over both sections, so another job cannot change the folder between them.
        std::lock_guard guard(*lock);
        result = UpdateProgramSection("dll");
        if (result != usFailed) result = UpdateProgramSection("bin");
        if (result == usDone) NoteStagedProgram(userIniFile_, offer);
    }
    Mode = umProgram;
    Status = result;
    // The announcement's mode tells the main window how to offer a staged program.
    FInfo = {Manifest->ReadInteger("Info", "Mode", 1), Manifest->ReadString("bin", "Ver", ""),
             Manifest->ReadString("bin", "Url", "")};
    Report();
}

// Puts one program section into temp/bin/ with a list of its entries; the installed program itself
// is not replaced here.
uint8_t TUpdateThread::UpdateProgramSection(const std::string& section)
{
    IniFile userIni(userIniFile_);
    const std::string installed = userIni.ReadString(kUpdateSection, section, "");
    const std::string ver = Manifest->ReadString(section, "Ver", "");
    std::string url = Manifest->ReadString(section, "Url", "");
    if (url.empty() || (!Force && installed >= ver)) return usCurrent;
    url = MakeAbsolute(url);
    const std::string archive = appPath_ + "temp/" + section + ".zip";
    const auto lock = context_->Locks.For(archive);
    std::lock_guard guard(*lock);
    // The MD5 is mandatory for program files, unlike for data and packs.
    if (FetchArchive(url, archive, Manifest->ReadString(section, "MD5", ""), true) == usFailed)
        return usFailed;
    const std::string stage = appPath_ + "temp/bin/";
    const std::string listFile = stage + section + ".txt";
    // A list left from an earlier staging must not be applied to what is staged now.
    std::error_code ec;
    fs::remove(listFile, ec);
    fs::create_directories(stage, ec);
    std::vector<std::string> names;
    if (!InstallArchive(archive, section, stage, &names, {})) return usFailed;
    // Archives written without Unix modes would leave a program that cannot be started.
    if (section == "bin") MakeExecutable(stage + kProgramFileName);
    std::string text;
    for (const auto& name : names) text += name + "\n";
    std::string error;
    // Written only once the files are in place, and atomically, so a list that exists is complete.
    // The version is noted after it, so a failed write leaves the section due for another try.
    if (!WriteFileAtomic(listFile, text, error)) {
        WriteLog("Update: cannot write " + listFile + ": " + error, true);
        return usFailed;
    }
    userIni.WriteString(kUpdateSection, section, ver);
    return usDone;
}

void TUpdateThread::UpdatePack(const std::string& section)
{
    const uint8_t kind = Mode;
    Status = usFailed;
    IniFile userIni(userIniFile_);
    const std::string installed = userIni.ReadString(kUpdateSection, section, "");
    const std::string ver = Manifest->ReadString(section, "Ver", "");
    std::string url = Manifest->ReadString(section, "Url", "");
    if (url.empty() || (!Force && installed >= ver)) return;
    url = MakeAbsolute(url);
    const std::string archive = appPath_ + "temp/" + section + ".zip";
    {
        // The inner block frees the archive lock before Report, so handlers on the main thread do
        // not run while it is held.
        const auto lock = context_->Locks.For(archive);
        std::lock_guard guard(*lock);
        Status = FetchArchive(url, archive, Manifest->ReadString(section, "MD5", ""), false);
        if (Status != usFailed) {
            if (InstallArchive(archive, section, appPath_, nullptr, {}))
                userIni.WriteString(kUpdateSection, section, ver);
            else
                Status = usFailed;
        }
    }
    Mode = kind;
    FInfo = {0, ver, url};
    Report();
}

void TUpdateThread::CheckNewVersion()
{
    try {
        const std::string url = Manifest->ReadString("Info", "Url", "");
        const std::string ver = Manifest->ReadString("Info", "Ver", "");
        if (url.empty()) return;
        // Only a version newer than the running program is announced; an entry without a version
        // is always announced.
        if (!ver.empty() && CompareVersionStr(context_->Hooks.ProgramVersion, ver) >= 0) return;
        Mode = umInfo;
        FInfo.Info = Manifest->ReadInteger("Info", "Mode", 1);
        // The report has no field for the size, so it travels in Ver.
        FInfo.Ver = Manifest->ReadString("Info", "Size", "");
        FInfo.Url = MakeAbsolute(url);
        Report();
    } catch (const std::exception& e) {
        // Caught here so that UpdateAds still runs after a failed announcement.
        LogE("CheckNewVersion", e);
    }
}

// Builds a tab-ended list of notices: "U" with the item itself for a plain one, "F" with the link
// for one that has a picture.
void TUpdateThread::UpdateAds()
{
    try {
        const int count = Manifest->ReadInteger("ad", "count", 0);
        if (count <= 0) return;
        // The count is the site's word; only numbered items that are really there are read.
        std::vector<int> numbers;
        // Keys that are not numbers, "count" among them, become 0 and drop out. With count 3, the
        // keys 3, 1 and 7 leave 3 and 1.
        for (const auto& key : Manifest->ReadSection("ad"))
            if (const int n = StrToIntDef(key, 0); n >= 1 && n <= count) numbers.push_back(n);
        std::sort(numbers.begin(), numbers.end());
        // Removes only neighbours, so it needs the sort; keys such as "1" and "01" give the same
        // number.
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        // Two jobs never write the same cache file at once.
        const auto lock = context_->Locks.For(cachePath_);
        std::lock_guard guard(*lock);
        std::string list;
        int listed = 0;
        for (const int i : numbers) {
            if (Terminated()) break;
            const std::string item = Manifest->ReadString("ad", IntToStr(i), "");
            if (item.empty()) continue;
            if (!Contains(item, "|")) {
                list += "U" + item + "\t";
                ++listed;
                continue;
            }
            const std::string address = GetField(item, 1, '|');
            const std::string date = GetField(item, 2, '|');
            const std::string link = GetField(item, 3, '|');
            // The picture of the k-th notice in the list is cache file k.
            const std::string cacheFile = cachePath_ + IntToStr(listed + 1);
            const TDateTime t = StrToDateTimeOS(date, 0);
            // Dates count in days, so 1/1440 is one minute, a margin for rounded file times. A
            // date that cannot be read gives 0, and then nothing is downloaded.
            if (t > 0 && std::abs(GetFileModifiedDate(cacheFile) - t) >= 1.0 / 1440) {
                // A picture that cannot be fetched drops its notice before listed grows, so the
                // next picture takes the same file number.
                if (Downloader.DownLoadM(MakeAbsolute(address), cacheFile, false) == usFailed)
                    continue;
                // Stamps the file with the notice's date; without it the next check would see a
                // difference and download the picture again.
                SetFileDates(cacheFile, t, t, t);
            }
            list += "F" + link + "\t";
            ++listed;
        }
        Mode = umNotices;
        FInfo.Info = listed;
        FInfo.Url = list;
        Report();
    } catch (const std::exception& e) {
        LogE("UpdateAds", e);
    }
}

// Installs station data from a local archive or an address held in BaseUrl. The stage lock is
// taken first because every data package uses the same stage folder.
void TUpdateThread::InstallDataPackage()
{
    const std::string dataStage = appPath_ + "temp/data/";
    const auto stageLock = context_->Locks.For(dataStage);
    std::lock_guard stageGuard(*stageLock);
    std::string archive;
    uint8_t status;
    // Only a full local name counts as a file: nothing here is relative to the current folder.
    if (!BaseUrl.empty() && BaseUrl[0] == '/' && IsFile(BaseUrl)) {
        archive = BaseUrl;
        status = usDone;
    } else {
        std::string hash;
        // The hash turns an address of any length or characters into a valid file name, and jobs
        // for the same address share one archive lock.
        StringMD5(BaseUrl, hash);
        archive = appPath_ + "temp/" + hash + ".zip";
        const auto lock = context_->Locks.For(archive);
        std::lock_guard guard(*lock);
        status = Downloader.DownLoad2(BaseUrl, archive, false);
    }
    if (status != usFailed && !Terminated()) {
        status = usFailed;
        // Each step runs only if the one before succeeded: the package must unpack and contain
        // "treesys.dat" before the station tree is saved and the data folder is changed.
        if (StageArchive(context_->Hooks.Unzip, archive, dataStage) &&
            FindExisting(dataStage, "treesys.dat") && SaveTreeFirst() &&
            InstallStaged(dataStage, dataPath_))
            status = usDone;
        RemoveStage(dataStage);
    } else {
        status = usFailed;
    }
    // A package fetched from an address is of no use once tried; the user's own file stays.
    if (archive != BaseUrl) {
        std::error_code ec;
        fs::remove(archive, ec);
    }
    Mode = umDataPackage;
    Status = status;
    FInfo = {};
    Report();
}

// Stages an archive and moves it into destDir, remembering archives that cannot be unpacked. The
// callers hold the archive's lock, which also covers its stage folder and its mark.
bool TUpdateThread::InstallArchive(const std::string& archive, const std::string& section,
                                   const std::string& destDir, std::vector<std::string>* names,
                                   const std::function<bool()>& beforeInstall)
{
    if (Terminated()) return false;
    std::string archiveMD5;
    FileMD5(archive, archiveMD5);
    // The digest of the file on disk is part of the offer, so a different download under the same
    // manifest entry is tried again.
    const std::string offer = Manifest->ReadString(section, "Ver", "") + "|" +
                              Manifest->ReadString(section, "Url", "") + "|" +
                              Manifest->ReadString(section, "MD5", "") + "|" + archiveMD5;
    const std::string badMark = archive + ".bad";
    if (IsFile(badMark) && ReadSmallFile(badMark) == offer) {
        WriteLog("Update: " + archive + " failed before and is not unpacked again", true);
        return false;
    }
    const std::string stage = ChangeFileExt(archive, ".stage/");
    if (!StageArchive(context_->Hooks.Unzip, archive, stage, names)) {
        std::string error;
        // A failed write is ignored: without the mark, the archive is merely unpacked again next
        // time.
        WriteFileAtomic(badMark, offer, error);
        return false;
    }
    std::error_code ec;
    fs::remove(badMark, ec);
    // The save runs last before the move, and a stop or failure here leaves no bad mark, since the
    // archive itself unpacked well.
    const bool installed =
        !Terminated() && (!beforeInstall || beforeInstall()) && InstallStaged(stage, destDir);
    RemoveStage(stage);
    return installed;
}

bool TUpdateThread::InstallStaged(const std::string& stage, const std::string& destDir)
{
    // Sets installed at the same time could interleave their generations in one folder.
    const auto lock = context_->Locks.For("install");
    // Taken last, while the callers already hold stage or archive locks, and no other lock is
    // taken under it; keep that order, or two jobs could block each other.
    std::lock_guard guard(*lock);
    return InstallStagedSet(stage, destDir, JournalOfStage(stage));
}

void TUpdateThread::Report()
{
    if (!OnUpdate) return;
    // Copies the values, because the call may run later from the queue, when the job has already
    // changed Mode, Status and FInfo for its next step.
    auto call = [event = OnUpdate, sender = this, mode = Mode, status = Status, info = FInfo] {
        event(sender, mode, status, info);
    };
    // Waits for the main thread if it can; when the direct call is refused, the report is queued
    // instead, and dropped once the context is detached.
    if (!RunOnMain(call)) context_->PostToMain(call);
}

}  // namespace sorvel
