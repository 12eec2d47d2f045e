#pragma once
// The manual data update dialog ("Manually update data"): the address of a station-data package
// or a local .zip, typed, taken from the history, browsed for or dropped. The dialog installs
// nothing; its owner starts the job with the text chosen.
#include <QDialog>

#include <memory>

#include "tools/UpdateSources.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace sorvel {

class TUrlFilesDropTarget;

class TfrmUpdateData : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUpdateData(QWidget* owner = nullptr);
    ~TfrmUpdateData() override;

    QComboBox* cbbUrl() const { return cbbUrl_; }
    QPushButton* btnOk() const { return btnOk_; }
    QLabel* lblDataPath() const { return lblDataPath_; }
    std::string Source() const;
    void btnOkClick();
    void dropUrlFilesDrop(const TDroppedData& data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnLocateClick();
    void btnSearchClick();

    QLabel* lblInput_;
    QLabel* lblInput2_;
    QLabel* lblInput3_;
    QComboBox* cbbUrl_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
    QPushButton* btnLocate_;
    QPushButton* btnSearch_;
    QLabel* lblDataPath_;
    TUpdateSources history_;
    std::unique_ptr<TUrlFilesDropTarget> dropUrlFiles_;
};

}  // namespace sorvel
