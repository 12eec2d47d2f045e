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
    explicit TVideoRecorderHost(TfrmSorvelVideo* video) : video_(video) {}

    std::string GetPlayingName() override
    {
        return video_ ? video_->Controller().GetPlayingName() : std::string();
    }
    void PlayUrl(const std::string& fileName) override
    {
        if (video_) video_->Controller().PlayUrl(fileName, {}, '0');
    }
    // The main window draws its recording picture from IsRecording until its painting takes
    // the state from here.
    void ShowRecordState(bool) override {}
    // No timed recording waits on the user's stop yet.
    void NotifyUserRecordStop() override {}

private:
    QPointer<TfrmSorvelVideo> video_;
};

}  // namespace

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

TRecorderService::TRecorderService(QWidget* owner, IAudioDevices& audio, TfrmSorvelVideo* video)
    : owner_(owner), audio_(audio), host_(std::make_unique<TVideoRecorderHost>(video))
{
    RepairInterruptedRecordings(IniFile(GetUserIniFileName()));
}

TRecorderService::~TRecorderService()
{
    delete window_.data();
}

TfrmRecorder& TRecorderService::Window()
{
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
