#pragma once
// The recorder window: draws the recorder's state and forwards the user's actions to it. The
// window is hidden, not closed, by its close button; a recording goes on meanwhile.
#include <QWidget>

#include <memory>

#include "recording/RecorderModel.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedLayout;
class QToolButton;

namespace sorvel {

class TfrmRecorder : public QWidget {
    Q_OBJECT
public:
    // services.processMessages is set by the window (its conversions keep it responsive).
    TfrmRecorder(TRecorderServices services, QWidget* owner = nullptr);
    ~TfrmRecorder() override;

    TRecorderModel& Model() { return *model_; }

    // From the main window: records what plays, or shows the window when there is no recording
    // folder yet.
    void StartRecording(const std::string& title);
    void StartTimedRecording() { model_->StartTimedRecording(); }
    void StopRecording() { model_->StopRecording(); }
    bool Recording() const { return model_->Recording(); }
    void btnPlayClick() { model_->PlayClick(); }
    void ShowRecorder();
    void CloseDown() { model_->CloseDown(); }

    void btnClearClick();
    void btnSaveAsClick();
    void btnLocateClick();
    void btnBrowseClick();
    void btnReportClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildWindow();
    void Refresh();

    std::unique_ptr<TRecorderModel> model_;
    bool refreshing_ = false;

    QComboBox* cbbDevice_ = nullptr;
    QComboBox* cbbDestination_ = nullptr;
    QComboBox* cbbConnection_ = nullptr;
    QSlider* trckbrVolume_ = nullptr;
    QCheckBox* chkSelectMute_ = nullptr;
    QPushButton* btnDefault_ = nullptr;
    QToolButton* btnReport_ = nullptr;
    QGroupBox* rgFormat_ = nullptr;
    QRadioButton* rbWave_ = nullptr;
    QRadioButton* rbMP3_ = nullptr;
    QComboBox* cbbAttributes_ = nullptr;
    QLineEdit* edtPath_ = nullptr;
    QPushButton* btnLocate_ = nullptr;
    QPushButton* btnBrowse_ = nullptr;
    QComboBox* cbbRecFiles_ = nullptr;
    QProgressBar* pbTransform_ = nullptr;
    QPushButton* btnStart_ = nullptr;
    QPushButton* btnStop_ = nullptr;
    QPushButton* btnPlay_ = nullptr;
    QPushButton* btnClear_ = nullptr;
    QPushButton* btnSaveAs_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QLabel* lblSizeCounter_ = nullptr;
    QLabel* lblTimeCounter_ = nullptr;
    QLabel* lblTempPath_ = nullptr;
    QStackedLayout* fileStack_ = nullptr;
    QStackedLayout* saveStack_ = nullptr;
};

}  // namespace sorvel
