#pragma once
// The talking clock's thread: speaks one time from the voice files, one file after another,
// through a voice player, as one announcement: the words follow each other without a pause. The
// time, the sound folder and the language are fixed when it is made, so nothing it reads can change
// under it.
#include <string>
#include <vector>

#include "foundation/BaseThreadUnit.h"
#include "platform/DateTime.h"

namespace sorvel {

// Plays voice files for the talking clock.
class IVoicePlayer {
public:
    virtual ~IVoicePlayer() = default;
    // Plays the files one after another, each to its end and the next at once after it, and
    // returns when the last has been heard to its end (at once after Abort). Called on the
    // clock's thread.
    virtual void PlayInOrder(const std::vector<std::string>& fileNames) = 0;
    // From any thread: what plays goes silent and PlayInOrder returns, now and from then on.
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

    // Each adds its voice files to the announcement, which plays as one when all are added. A
    // file comes from <language>/, else from chs/; one neither has leaves a gap.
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
    std::vector<std::string> announcement_;  // the voice files found so far, in order
};

}  // namespace sorvel
