#pragma once
// "Close Options": whether closing the main panel hides the program in the tray or exits it,
// and whether to ask again next time.
#include <QDialog>

#include <optional>

class QCheckBox;
class QRadioButton;

namespace sorvel {

class TfrmClose : public QDialog {
    Q_OBJECT
public:
    // closeToTray: the main window's CloseToTray, which picks the radio button.
    explicit TfrmClose(bool closeToTray, QWidget* parent = nullptr);

    QRadioButton* rbMinimize = nullptr;
    QRadioButton* rbExit = nullptr;
    QCheckBox* ckbNotShow = nullptr;
};

struct TCloseChoice {
    bool CloseToTray = true;       // rbMinimize
    bool NotShowCloseForm = true;  // ckbNotShow
};

// Shows the dialog modally; the user's choice after OK, nothing when it was closed otherwise.
std::optional<TCloseChoice> AskCloseOptions(bool closeToTray, QWidget* parent = nullptr);

}  // namespace sorvel
