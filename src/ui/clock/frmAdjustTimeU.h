#pragma once
// The "Adjust Time" dialog: sets the computer's clock from the time server chosen or typed in
// its list, and says what it did.
#include <QDialog>

#include <string>

class QComboBox;
class QPushButton;

namespace sorvel {

class ISystemClockSetter;
class TSntpClient;

// Asks the server, sets the clock, and gives the text to show: the two times on success,
// UIStr[97] when anything failed on the way (logged), nothing when the server did not answer.
struct TAdjustTimeResult {
    bool Success = false;
    std::string Message;
};
TAdjustTimeResult AdjustTime(TSntpClient& client);

class TfrmAdjustTime final : public QDialog {
    Q_OBJECT
public:
    // port: the servers' SNTP port (123; tests use a loopback server's).
    explicit TfrmAdjustTime(ISystemClockSetter& setter, QWidget* parent = nullptr, int port = 123);

    QComboBox* ServerCmb() const { return serverCmb_; }
    void btnAdjustClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ISystemClockSetter& setter_;
    int port_;
    QComboBox* serverCmb_;
    QPushButton* btnAdjust_;
};

}  // namespace sorvel
