#include "ui/clock/TalkingClockU.h"

#include <cstdio>
#include <filesystem>

namespace sorvel {

namespace {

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

TTalkingClock::~TTalkingClock()
{
    Stop();
    WaitFor();
}

void TTalkingClock::Stop()
{
    TBaseThread::Stop();
    player_.Abort();
}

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

std::string TTalkingClock::VoiceFile(const std::string& name) const
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path = fs::path(soundPath_) / language_ / name;
    if (!fs::is_regular_file(path, ec)) path = fs::path(soundPath_) / "chs" / name;
    return fs::is_regular_file(path, ec) ? path.string() : std::string();
}

void TTalkingClock::Execute()
{
    // One reading of the clock: an announcement across a full minute still names one time. A
    // missing voice file leaves a gap in it.
    std::vector<std::string> files;
    for (const std::string& name : AnnouncementFiles(time_))
        if (std::string file = VoiceFile(name); !file.empty()) files.push_back(std::move(file));
    if (!Terminated() && !files.empty()) player_.PlayInOrder(files);
}

}  // namespace sorvel
