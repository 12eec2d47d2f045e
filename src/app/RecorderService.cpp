/*
 * Puts one recorder window behind the main window's recording calls. Starting, showing and playing
 * build that window when it is missing, while stopping, asking for the state and closing down
 * leave a missing one missing. A small host object stands between the windows: it hands the
 * recorder the playing name from the video window and carries the record state back through a
 * callback. Recordings that were interrupted are repaired as the service is made, before a
 * recorder window can exist.
 */
#include "app/RecorderService.h"

#include "foundation/GlobalUnit.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "recording/RecorderModel.h"
#include "recording/frmRecorderU.h"
#include "ui/video/frmVideoU.h"

namespace sorvel {
namespace {

class TVideoRecorderHost final : public IRecorderHost {
public:
    TVideoRecorderHost(TfrmSorvelVideo* video, std::function<void(bool)> showState)
        : video_(video), showState_(std::move(showState))
    {
    }

    std::string GetPlayingName() override
    {
        return video_ ? video_->Controller().GetPlayingName() : std::string();
    }
    void PlayUrl(const std::string& fileName) override
    {
        if (video_) video_->Controller().PlayUrl(fileName, {}, '0');
    }
    // Every start and stop, by the window, a hotkey or the scheduler, reaches the main window's
    // record button and state.
    void ShowRecordState(bool recording) override
    {
        if (showState_) showState_(recording);
    }
    // No timed recording waits on the user's stop yet.
    void NotifyUserRecordStop() override {}
    // The main window is going: nothing more is drawn on it.
    void Detach() { showState_ = nullptr; }

private:
    // Turns null by itself when the video window is destroyed; the name is then empty and PlayUrl
    // does nothing.
    QPointer<TfrmSorvelVideo> video_;
    std::function<void(bool)> showState_;
};

}  // namespace

// Reads the record entry and falls back to the playback entry when it is empty. With no registry,
// no key or an exception the answer is an empty name.
std::string PreferredRecordDevice()
{
    if (!GlobalRegistry) return {};
    try {
        Registry& reg = *GlobalRegistry;
        if (!reg.OpenKey("\\Software\\Microsoft\\Multimedia\\Sound Mapper", true)) return {};
        std::string name = reg.ReadString("Record");
        if (name.empty()) name = reg.ReadString("Playback");
        reg.CloseKey();
        return name;
    } catch (const std::exception&) {
        return {};
    }
}

TRecorderService::TRecorderService(QWidget* owner, IAudioDevices& audio, TfrmSorvelVideo* video,
                                   std::function<void(bool)> showRecordState)
    : owner_(owner),
      audio_(audio),
      host_(std::make_unique<TVideoRecorderHost>(video, std::move(showRecordState)))
{
    RepairInterruptedRecordings(IniFile(GetUserIniFileName()));
}

TRecorderService::~TRecorderService()
{
    // Detaching comes first, so a state reported while the recorder window is being destroyed no
    // longer reaches the main window. If the owner has already deleted that window, the pointer is
    // null and the delete does nothing.
    static_cast<TVideoRecorderHost&>(*host_).Detach();
    delete window_.data();
}

TfrmRecorder& TRecorderService::Window()
{
    // Also true after the window was destroyed elsewhere, so a later call builds a new one.
    if (!window_) {
        TRecorderServices services{audio_, *host_};
        services.preferredDevice = PreferredRecordDevice;
        window_ = new TfrmRecorder(std::move(services), owner_.data());
    }
    return *window_;
}

void TRecorderService::ShowRecorder()
{
    Window().ShowRecorder();
}

void TRecorderService::StartRecording(const std::string& title)
{
    Window().StartRecording(title);
}

void TRecorderService::StartTimedRecording()
{
    Window().StartTimedRecording();
}

void TRecorderService::StopRecording()
{
    if (window_) window_->StopRecording();
}

bool TRecorderService::IsRecording() const
{
    return window_ && window_->Recording();
}

void TRecorderService::PlayLastRecording()
{
    Window().btnPlayClick();
}

void TRecorderService::CloseDown()
{
    if (window_) window_->CloseDown();
}

}  // namespace sorvel
