#pragma once
// The set-channel dialog: binds the selected station to a channel number; consecutive Sets
// fill consecutive channels.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "ui/channels/Channels.h"

class QComboBox;
class QLineEdit;

namespace sorvel {

class TfrmSetChannel : public QDialog {
    Q_OBJECT
public:
    TfrmSetChannel(QWidget* owner, std::function<std::string()> userIni,
                   std::function<void()> refreshLabels,
                   std::function<std::vector<std::string>()> groupChannels = {});
    ~TfrmSetChannel() override;

    void ShowFor(const std::string& newEdit);
    // The selection moved to another station while the dialog shows.
    void SetNewEdit(const std::string& text);
    TSetChannel& Logic() { return *logic_; }
    QComboBox* NumCmb() const { return numCmb_; }
    QLineEdit* OldEdit() const { return oldEdit_; }
    QLineEdit* NewEdit() const { return newEdit_; }

    void btnSetClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowChosen();

    std::unique_ptr<TSetChannel> logic_;
    QComboBox* numCmb_;
    QLineEdit* oldEdit_;
    QLineEdit* newEdit_;
};

}  // namespace sorvel
