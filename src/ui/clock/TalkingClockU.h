#pragma once
// The talking clock's thread: speaks one time from the voice files, one file after another,
// through a voice player. The time, the sound folder and the language are fixed when it is made,
// so nothing it reads can change under it.
#include <string>
#include <vector>

#include "foundation/BaseThreadUnit.h"
#include "platform/DateTime.h"

namespace sorvel {

// Plays voice files for the talking clock.
class IVoicePlayer {
public:
    virtual ~IVoicePlayer() = default;
    // Plays the file and returns when it has been heard to its end (at once after Abort). Called
    // on the clock's thread.
    virtual void PlayToEnd(const std::string& fileName) = 0;
    // From any thread: what plays goes silent and PlayToEnd returns, now and from then on.
    virtual void Abort() = 0;
};

class TTalkingClock : public TBaseThread {
public:
    // soundPath: the program's Sound/ folder; a file missing in <language>/ comes from chs/.
    TTalkingClock(IVoicePlayer& player, TDateTime time, std::string soundPath,
                  std::string language);
    ~TTalkingClock() override;
    void Stop() override;

    // The voice files spoken for an hour and a minute ("00".."23", "00".."59"), in order.
    static std::vector<std::string> HourFiles(const std::string& hh);
    static std::vector<std::string> MinuteFiles(const std::string& mm);
    // Every file of an announcement: "now.wav", the hour, the minute.
    static std::vector<std::string> AnnouncementFiles(TDateTime time);

    void SpeakFile(const std::string& name);
    void SpeakHour(const std::string& hh);
    void SpeakMinute(const std::string& mm);

protected:
    void Execute() override;

private:
    IVoicePlayer& player_;
    TDateTime time_;
    std::string soundPath_;
    std::string language_;
};

}  // namespace sorvel
