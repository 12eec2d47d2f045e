/*
 * Fetches files and texts over FTP through libcurl and reads the write time of a remote file out
 * of a directory listing. The address is split into its parts first, then one connection carries
 * up to three transfers: a size query, a listing of the one file, and the file itself. The first
 * two run only when the caller passes a file time above zero, and they decide whether the local
 * copy is current. Listings are read in the Unix and DOS styles. The stop token and the busy count
 * work across threads, so that the destructor can end and await a running operation.
 */
#include "network/FtpDownloaderU.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <thread>
#include <vector>

#include "foundation/LogU.h"
#include "network/DownloadFiles.h"
#include "platform/PascalStr.h"

namespace sorvel {

namespace {

constexpr long kReadTimeoutSeconds = 5;
// A LIST time has whole minutes at best, so the current test allows one minute.
constexpr int64_t kCurrentToleranceSeconds = 60;

// Admits plain ASCII digits only, no sign or blank. The callers allow at most four, so the atoi
// that follows cannot overflow.
bool IsDigits(const std::string& s, size_t minLen, size_t maxLen)
{
    if (s.size() < minLen || s.size() > maxLen) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The index is zero-based, as tm_mon expects. The -1 for any other word lets ParseUnixEntry step
// over the columns before the date.
int MonthIndex(const std::string& s)
{
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int i = 0; i < 12; ++i)
        if (SameText(s, months[i])) return i;
    return -1;
}

// Refuses fields out of range, so the parsers can pass on what they read unchecked. The month is
// zero-based, the year is the full one.
std::optional<int64_t> UtcTime(int year, int month0, int day, int hour, int minute)
{
    if (month0 < 0 || month0 > 11 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59)
        return std::nullopt;
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month0;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // timegm reads the fields as UTC, whatever the time zone of this machine, and so matches the
    // Unix seconds of the local file time.
    return static_cast<int64_t>(timegm(&t));
}

// "08:49" into hour and minute.
bool ParseClock(const std::string& s, int& hour, int& minute)
{
    const size_t colon = s.find(':');
    if (colon == std::string::npos) return false;
    // Takes just two characters for the minutes, so "08:49AM" is accepted and its suffix is left
    // to ParseDosEntry. Whether the hour and minute are in range is decided in UtcTime.
    const std::string h = s.substr(0, colon), m = s.substr(colon + 1, 2);
    if (!IsDigits(h, 1, 2) || !IsDigits(m, 2, 2)) return false;
    hour = std::atoi(h.c_str());
    minute = std::atoi(m.c_str());
    return true;
}

// "-rw-r--r-- 1 owner group 1234 Nov  6 08:49 name" (or "Nov  6  1994"); the owner and group
// columns vary between servers, so the date is found by its month name.
std::optional<int64_t> ParseUnixEntry(const std::vector<std::string>& tokens, int64_t nowUnix)
{
    // In the sample line the month is token 5, the day 6 and the clock 7. The bound keeps both
    // tokens after the month within the list. An owner called "may" is passed over, since the
    // group after it is not a day number.
    for (size_t i = 2; i + 2 < tokens.size(); ++i) {
        const int month = MonthIndex(tokens[i]);
        if (month < 0 || !IsDigits(tokens[i + 1], 1, 2)) continue;
        const int day = std::atoi(tokens[i + 1].c_str());
        const std::string& last = tokens[i + 2];
        // Entries with a year carry no clock, so they count as midnight UTC of that day.
        if (IsDigits(last, 4, 4)) return UtcTime(std::atoi(last.c_str()), month, day, 0, 0);
        int hour = 0, minute = 0;
        if (!ParseClock(last, hour, minute)) continue;
        // The current year in UTC completes the entry. On 2 January 2025 "Dec 30 08:49" first
        // becomes 30 December 2025, more than a day ahead, and so ends up in 2024. The day of
        // slack (86400 seconds) leaves room for a server clock that runs ahead of UTC.
        time_t now = static_cast<time_t>(nowUnix);
        tm nowTm{};
        gmtime_r(&now, &nowTm);
        auto t = UtcTime(nowTm.tm_year + 1900, month, day, hour, minute);
        // Without a year the entry is recent: a date ahead of now belongs to last year.
        if (t && *t > nowUnix + 86400) t = UtcTime(nowTm.tm_year + 1899, month, day, hour, minute);
        return t;
    }
    return std::nullopt;
}

// "11-06-94  08:49AM  <DIR>|1234  name"; two-digit years below 70 are 20xx.
std::optional<int64_t> ParseDosEntry(const std::vector<std::string>& tokens)
{
    if (tokens.size() < 2) return std::nullopt;
    const std::vector<std::string> date = SplitString(tokens[0], "-");
    if (date.size() != 3 || !IsDigits(date[0], 1, 2) || !IsDigits(date[1], 1, 2))
        return std::nullopt;
    // The month comes first in this style: "11-06-94" is 6 November 1994, while a year written as
    // 25 becomes 2025.
    int year = 0;
    if (IsDigits(date[2], 4, 4))
        year = std::atoi(date[2].c_str());
    else if (IsDigits(date[2], 2, 2))
        year = std::atoi(date[2].c_str()) + (std::atoi(date[2].c_str()) < 70 ? 2000 : 1900);
    else
        return std::nullopt;
    int hour = 0, minute = 0;
    if (!ParseClock(tokens[1], hour, minute)) return std::nullopt;
    // ParseClock has made sure of two digits after the colon, so this position is at most the end
    // of the string and substr cannot throw. In "08:49AM" the colon is at 2 and the suffix starts
    // at 5.
    const std::string suffix = UpperCase(tokens[1].substr(tokens[1].find(':') + 3));
    // Twelve is the special hour: 12:30AM becomes 0:30 and 12:30PM stays 12:30, while 01:15PM
    // becomes 13:15.
    if (suffix == "PM" && hour < 12) hour += 12;
    if (suffix == "AM" && hour == 12) hour = 0;
    return UtcTime(year, std::atoi(date[0].c_str()) - 1, std::atoi(date[1].c_str()), hour, minute);
}

// Each part of the path escaped for the curl URL, the "/" between them kept.
std::string EscapePath(CURL* curl, const std::string& path)
{
    // Escaping the path as a whole would turn each "/" into %2F and lose the folders. A percent
    // sign is escaped too, so after curl has decoded the URL the server gets the name as it stood
    // in the address.
    std::string out;
    const std::vector<std::string> parts = SplitString(path, "/");
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        char* escaped = curl_easy_escape(curl, parts[i].c_str(), static_cast<int>(parts[i].size()));
        if (!escaped) throw EDownloadError("cannot escape " + path);
        out += escaped;
        // The escaped string belongs to libcurl's allocator and has to go back through curl_free.
        curl_free(escaped);
    }
    return out;
}

}  // namespace

// After the scheme, "u:p@q@host:2121/pub/a.txt" gives the user u, the password p@q, the host, port
// 2121, the folder "pub/" and the file name a.txt. A "/" after the host is required. An empty file
// name is accepted here and refused by DownLoadFtp. When the result is false, out may be partly
// filled.
bool ParseFtpUrl(const std::string& url, TFtpUrl& out)
{
    out = TFtpUrl{};
    static constexpr std::string_view scheme = "ftp://";
    if (!StartsText(scheme, url)) return false;
    // The parts become command lines: a line break in them would send commands of its own.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < ' ' || c == 0x7f; }))
        return false;
    const std::string rest = url.substr(scheme.size());
    const size_t hostEnd = rest.find('/');
    if (hostEnd == std::string::npos) return false;
    std::string authority = rest.substr(0, hostEnd);
    // The credentials end at the last "@", so a password may itself hold one.
    if (const size_t at = authority.rfind('@'); at != std::string::npos) {
        const std::string userPart = authority.substr(0, at);
        authority.erase(0, at + 1);
        const size_t colon = userPart.find(':');
        out.user = userPart.substr(0, colon);
        if (colon != std::string::npos) out.password = userPart.substr(colon + 1);
    }
    const size_t colon = authority.find(':');
    out.host = authority.substr(0, colon);
    if (colon != std::string::npos) {
        // A port that is not a number or lies outside 1 to 65535 falls back to 21.
        const int port = StrToIntDef(authority.substr(colon + 1), 21);
        out.port = port > 0 && port < 65536 ? port : 21;
    }
    const std::string path = rest.substr(hostEnd + 1);
    const size_t slash = path.rfind('/');
    // The folder keeps its closing "/", so folder + fileName is the full path again and the folder
    // alone makes curl ask for a listing.
    if (slash != std::string::npos) out.folder = path.substr(0, slash + 1);
    out.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    return !out.host.empty();
}

// The first line with an entry decides the result, even if its date cannot be read. Blank lines
// and a "total" line are skipped. Splitting on white space also drops the carriage return that
// getline leaves at the end of a line.
std::optional<int64_t> ParseFtpListTime(const std::string& listing, int64_t nowUnix)
{
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string w; words >> w;) tokens.push_back(w);
        if (tokens.empty() || (tokens.size() == 2 && SameText(tokens[0], "total"))) continue;
        // A DOS entry begins with its date, a Unix entry with the letters of its mode, so the
        // first character tells the two apart.
        if (!tokens[0].empty() && tokens[0][0] >= '0' && tokens[0][0] <= '9')
            return ParseDosEntry(tokens);
        return ParseUnixEntry(tokens, nowUnix);
    }
    return std::nullopt;
}

// stop_ has to stay declared before session_, which is built from it.
TFtpDownloader::TFtpDownloader(std::shared_ptr<TStopToken> stop)
    : stop_(std::move(stop)), session_(stop_)
{
}

TFtpDownloader::~TFtpDownloader()
{
    // Ends a running transfer first, so that the wait below is short; session_ must not go away
    // while an operation still uses it.
    Stop();
    while (busyCount_.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Prepares a transfer but does not run it; the caller may add options before Perform. curl copies
// string options, so the local address may go when this returns.
CURL* TFtpDownloader::NewTransfer(const TFtpUrl& url, const std::string& path)
{
    CURL* c = session_.NewTransfer();
    const std::string address =
        "ftp://" + url.host + ":" + std::to_string(url.port) + "/" + EscapePath(c, path);
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_USERNAME, url.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, url.password.c_str());
    // One CWD into the whole folder path, then the file by its name.
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_);
    // Limits the wait for the reply to a command; the low-speed pair below does the same for
    // stalled data.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, kReadTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kReadTimeoutSeconds);
    return c;
}

// fileTime works in both directions: above zero on entry it asks for the test against the local
// copy, and after a download it holds the server's time, or 0 when none was read.
uint8_t TFtpDownloader::DownLoadFtp(const std::string& url, const TDownloadSink& sink,
                                    int64_t& fileTime, int64_t localSize)
{
    TFtpUrl u;
    if (!ParseFtpUrl(url, u) || u.fileName.empty()) return drFailed;
    const bool test = fileTime > 0;
    uint8_t result = drFailed;
    try {
        // Every operation has a connection of its own, closed when it ends.
        session_.Disconnect();
        std::optional<int64_t> remoteTime;
        if (test) {
            CURL* c = NewTransfer(u, u.folder + u.fileName);
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
            const CURLcode sizeRc = session_.Perform();
            // NewTransfer reads this field, so the 20 seconds apply from the next transfer on.
            connectTimeoutMs_ = 20000;
            // Only a refused SIZE lets the operation go on. Any other failure means there is no
            // session (no connection, log-in, folder or answer): trying again would only wait
            // again.
            if (sizeRc != CURLE_OK && sizeRc != CURLE_REMOTE_FILE_NOT_FOUND) {
                session_.Disconnect();
                return drFailed;
            }
            // The size is read before NewTransfer prepares the listing. A refused size query
            // leaves it at -1, which cannot equal a local size.
            curl_off_t remoteSize = -1;
            if (sizeRc != CURLE_OK ||
                curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &remoteSize) != CURLE_OK)
                remoteSize = -1;

            std::string listing;
            c = NewTransfer(u, u.folder);
            // Replaces curl's own listing command, so the server is asked about this one file and
            // not the whole folder.
            const std::string list = "LIST " + u.fileName;
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, list.c_str());
            const CURLcode listRc = session_.Perform([&listing](std::string_view bytes) {
                listing.append(bytes);
                return true;
            });
            // A failed listing is no failure of the operation: remoteTime stays empty, the copy
            // does not count as current, and the file is fetched.
            if (listRc == CURLE_OK) remoteTime = ParseFtpListTime(listing, std::time(nullptr));

            // An unknown size or time, or no local copy, is never current.
            if (localSize >= 0 && remoteSize == localSize && remoteTime &&
                std::llabs(*remoteTime - fileTime) <= kCurrentToleranceSeconds)
                result = drCurrent;
        }
        // With equal sizes, times 45 seconds apart make the copy current and end the work here; 61
        // seconds apart lead to a download.
        if (result != drCurrent) {
            NewTransfer(u, u.folder + u.fileName);
            const CURLcode rc = session_.Perform(sink);
            connectTimeoutMs_ = 20000;
            if (rc == CURLE_OK) {
                fileTime = remoteTime.value_or(0);
                result = drDownloaded;
            }
        }
        session_.Disconnect();
    } catch (const std::exception&) {
        ResetHttpClient();
    }
    return result;
}

uint8_t TFtpDownloader::DownLoadToFile(const std::string& url, const std::string& fileName,
                                       bool force, bool viaMemory, const char* operation)
{
    if (Stopped()) return drFailed;
    TBusyScope busy(busyCount_);
    try {
        // When forced, both stay 0, so DownLoadFtp skips the test and goes straight to the file.
        int64_t localSize = 0, fileTime = 0;
        if (!force) {
            const TLocalFileInfo local = GetLocalFileInfo(fileName);
            localSize = local.size;
            // A missing copy still asks for the listing: its time dates the new file.
            fileTime = local.modified > 0 ? local.modified : std::time(nullptr);
        }
        return ReceiveFile(fileName, ".tmp", viaMemory,
                           [&](const TDownloadSink& sink, std::optional<int64_t>& modified) {
                               const uint8_t r = DownLoadFtp(url, sink, fileTime, localSize);
                               // After a download without a readable listing time fileTime is 0,
                               // and modified stays empty.
                               if (fileTime > 0) modified = fileTime;
                               return r;
                           });
    } catch (const std::exception& e) {
        LogE(std::string(operation) + "(" + url + "), Reset!!!", e);
        ResetHttpClient();
        return drFailed;
    }
}

uint8_t TFtpDownloader::DownLoad2(const std::string& url, const std::string& fileName, bool force)
{
    return DownLoadToFile(url, fileName, force, false, "TFtpDownloader.DownLoad2");
}

uint8_t TFtpDownloader::DownLoadM(const std::string& url, const std::string& fileName, bool force)
{
    return DownLoadToFile(url, fileName, force, true, "TFtpDownloader.DownLoadM");
}

bool TFtpDownloader::DownLoadText(const std::string& url, std::string& text, size_t maxBytes)
{
    text.clear();
    if (Stopped()) return false;
    TBusyScope busy(busyCount_);
    try {
        std::string data;
        // Zero means no test: a text is fetched without the size query and the listing.
        int64_t fileTime = 0;
        bool tooLarge = false;
        const uint8_t r = DownLoadFtp(
            url,
            [&](std::string_view bytes) {
                // data never exceeds maxBytes, so the subtraction cannot wrap, even with a limit
                // of SIZE_MAX.
                tooLarge = bytes.size() > maxBytes - data.size();
                if (!tooLarge) data.append(bytes);
                return !tooLarge;
            },
            fileTime, 0);
        if (tooLarge) LogTextTooLarge(url, maxBytes);
        if (r != drDownloaded) return false;
        // The text is handed over only after a complete transfer; until then the caller's string
        // stays empty.
        text = std::move(data);
        return true;
    } catch (const std::exception& e) {
        LogE("TFtpDownloader.DownLoad(" + url + ", TextList), Reset!!!", e);
        ResetHttpClient();
        return false;
    }
}

void TFtpDownloader::Stop()
{
    // Keeps the destructor waiting until Wake has returned. The token is set before Wake, so that
    // a woken transfer sees the stop.
    TBusyScope busy(busyCount_);
    stop_->Stop();
    session_.Wake();
}

void TFtpDownloader::ResetHttpClient()
{
    // The handlers above rely on this not throwing a standard exception, as they still have a
    // result to return.
    try {
        session_.Disconnect();
    } catch (const std::exception& e) {
        LogE("TFtpDownloader.ResetHttpClient", e);
    }
}

}  // namespace sorvel
