/*
 * Turns a time into an ordered list of voice files and plays it on a thread of its own. Execute
 * collects the files that exist, hour before minute, and hands them to the player in one call that
 * blocks until the sound ends. Stopping therefore has to reach the player as well as the thread.
 */
#include "ui/clock/TalkingClockU.h"

#include <cstdio>
#include <filesystem>

namespace sorvel {

namespace {

// Pads 7 to "07"; HourFiles and MinuteFiles read two characters by index and rely on it.
std::string TwoDigits(int v)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", v);
    return text;
}

std::string Digit(char c)
{
    return std::string(1, c) + ".wav";
}

}  // namespace

TTalkingClock::TTalkingClock(IVoicePlayer& player, TDateTime time, std::string soundPath,
                             std::string language)
    : player_(player), time_(time), soundPath_(std::move(soundPath)), language_(std::move(language))
{
}

// The thread must have ended before the members go, since Execute reads them. Stop comes first so
// that WaitFor does not last as long as the announcement.
TTalkingClock::~TTalkingClock()
{
    Stop();
    WaitFor();
}

void TTalkingClock::Stop()
{
    TBaseThread::Stop();
    // Releases a thread that is waiting inside PlayInOrder.
    player_.Abort();
}

// Tens are built from a digit and "10.wav": "23" gives 2, 10, 3, hour; "10" gives 10, hour. A
// leading zero is not spoken, so "05" gives 5, hour.
std::vector<std::string> TTalkingClock::HourFiles(const std::string& hh)
{
    std::vector<std::string> files;
    const char t = hh[0], u = hh[1];
    if (hh == "00") {
        files.push_back("0.wav");
    } else {
        if (t == '2') files.push_back("2.wav");
        if (t == '1' || t == '2') files.push_back("10.wav");
        if (u >= '1') files.push_back(Digit(u));
    }
    files.push_back("hour.wav");
    return files;
}

// Unlike hours, a leading zero is spoken: "05" gives 0, 5, minute. "15" gives 10, 5, minute and
// "42" gives 4, 10, 2, minute. The full hour has its own word and no "minute.wav".
std::vector<std::string> TTalkingClock::MinuteFiles(const std::string& mm)
{
    if (mm == "00") return {"just.wav"};
    std::vector<std::string> files;
    const char t = mm[0], u = mm[1];
    if (t == '0' || t >= '2') files.push_back(Digit(t));
    if (t >= '1') files.push_back("10.wav");
    if (u >= '1') files.push_back(Digit(u));
    files.push_back("minute.wav");
    return files;
}

std::vector<std::string> TTalkingClock::AnnouncementFiles(TDateTime time)
{
    const DateTimeParts p = DecodeDateTime(time);
    std::vector<std::string> files{"now.wav"};
    for (auto& f : HourFiles(TwoDigits(p.hour))) files.push_back(f);
    for (auto& f : MinuteFiles(TwoDigits(p.minute))) files.push_back(f);
    return files;
}

void TTalkingClock::SpeakFile(const std::string& name)
{
    namespace fs = std::filesystem;
    // With the error code a failed lookup counts as a missing file instead of throwing on the
    // clock's thread.
    std::error_code ec;
    fs::path path = fs::path(soundPath_) / language_ / name;
    if (!fs::is_regular_file(path, ec)) path = fs::path(soundPath_) / "chs" / name;
    if (fs::is_regular_file(path, ec)) announcement_.push_back(path.string());
}

void TTalkingClock::SpeakHour(const std::string& hh)
{
    for (const auto& f : HourFiles(hh)) SpeakFile(f);
}

void TTalkingClock::SpeakMinute(const std::string& mm)
{
    for (const auto& f : MinuteFiles(mm)) SpeakFile(f);
}

void TTalkingClock::Execute()
{
    // One reading of the clock: an announcement across a full minute still names one time. The
    // words are handed over together, so each follows the one before at once.
    const DateTimeParts p = DecodeDateTime(time_);
    announcement_.clear();
    SpeakFile("now.wav");
    SpeakHour(TwoDigits(p.hour));
    SpeakMinute(TwoDigits(p.minute));
    // A stop that came while files were being collected keeps the player from being called at all.
    if (!Terminated() && !announcement_.empty()) player_.PlayInOrder(announcement_);
}

}  // namespace sorvel
