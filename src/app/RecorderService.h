#pragma once
// The recorder service of the main window: the recorder window, made on first use as a window
// owned by the main window, recording what the video window plays.
#include <QPointer>

#include <functional>
#include <memory>

#include "platform/audio/AudioDevices.h"
#include "recording/RecorderModel.h"
#include "ui/seams/RecorderSeam.h"

class QWidget;

namespace sorvel {

class TfrmRecorder;
class TfrmSorvelVideo;

class TRecorderService final : public IRecorderService {
public:
    // owner: the main window; video: where recordings are named from and played;
    // showRecordState: the main window's recording faces, on or off.
    TRecorderService(QWidget* owner, IAudioDevices& audio, TfrmSorvelVideo* video,
                     std::function<void(bool)> showRecordState = {});
    ~TRecorderService() override;

    void ShowRecorder() override;
    void StartRecording(const std::string& title) override;
    void StartTimedRecording() override;
    void StopRecording() override;
    bool IsRecording() const override;
    void PlayLastRecording() override;
    void CloseDown() override;

    // The window, made now when it does not exist yet.
    TfrmRecorder& Window();

private:
    QPointer<QWidget> owner_;
    IAudioDevices& audio_;
    std::unique_ptr<IRecorderHost> host_;
    QPointer<TfrmRecorder> window_;
};

// The preferred recording device the user chose for the program (registry, sound mapper).
std::string PreferredRecordDevice();

}  // namespace sorvel
