// A private control file for the Flash engine's tests, loaded with dlopen and never linked: it
// makes the Flash control (one that plays nothing), and its start-up code and its factory change
// the floating-point rounding, as a careless control file may.
#include <QWidget>

#include <cfenv>
#include <cstring>

#include "engines/FlvPlayerU.h"

namespace {

struct FileFlash final : sorvel::IShockwaveFlash {
    explicit FileFlash(QWidget* parent) : window(new QWidget(parent)) {}
    ~FileFlash() override { delete window; }
    QWidget* Window() override { return window; }
    int FlashVersion() override { return 0x000C0000; }
    std::string Movie() override { return movie; }
    void SetMovie(const std::string& m) override { movie = m; }
    void SetBackgroundColor(int) override {}
    void SetAllowFullScreen(const std::string&) override {}
    std::string CallFunction(const std::string&) override { return {}; }
    void SetOnFlashCall(std::function<void(const std::string&)>) override {}

    QWidget* window;
    std::string movie;
};

struct RoundsUpWhenLoaded {
    RoundsUpWhenLoaded() { std::fesetround(FE_UPWARD); }
} roundsUpWhenLoaded;

}  // namespace

extern "C" __attribute__((visibility("default"))) sorvel::IOleObject* SorvelCreateControl(
    const char* classId, const sorvel::TControlSite* site)
{
    std::fesetround(FE_DOWNWARD);
    if (std::strcmp(classId, sorvel::kShockwaveFlashClass) != 0) return nullptr;
    return new FileFlash(site->Parent);
}
