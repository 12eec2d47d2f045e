#pragma once
// The main window's read-outs that the playback display writes: the state text and picture, the
// station's title, the elapsed time, the bit rate, the position slider and the volume. The main
// window implements it; the display's tests use a fake.
#include <string>

namespace sorvel {

class IMainReadouts {
public:
    virtual ~IMainReadouts() = default;
    // The state text by its number in the language's texts, with a suffix (a percentage).
    virtual void ShowState(int textIndex, const std::string& suffix = {}) = 0;
    // 0 connecting, 1 playing, 2 paused, 3 stopped.
    virtual void DrawStateIcon(int index) = 0;
    virtual void ShowStationTitle(const std::string& title, const std::string& hint) = 0;
    virtual void ShowElapsed(const std::string& text) = 0;
    virtual void ShowSpeed(const std::string& text) = 0;
    virtual void SetProgressPosition(double fraction) = 0;
    // The volume or mute changed (any window may change them).
    virtual void ShowPlayerVolume(int volume, bool mute) = 0;
    virtual bool IsMainShown() const = 0;
};

// The scheduler's countdowns that the playback moves: a pending notice waits while a station
// connects, and the working set is trimmed after a start or stop.
class IDisplayCountdowns {
public:
    virtual ~IDisplayCountdowns() = default;
    virtual int NoticeCountdown() const = 0;
    virtual void SetNoticeCountdown(int seconds) = 0;
    virtual void SetWorkingSetCountdown(int seconds) = 0;
};

class NullDisplayCountdowns : public IDisplayCountdowns {
public:
    int NoticeCountdown() const override { return 0; }
    void SetNoticeCountdown(int) override {}
    void SetWorkingSetCountdown(int) override {}
};

}  // namespace sorvel
