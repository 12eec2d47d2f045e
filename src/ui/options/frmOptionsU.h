#pragma once
// The options dialog: six pages over the values of TOptionsValues. Shown non-modally and kept
// while the main window lives; every showing reads the values afresh, OK and Apply write what
// the user changed (ApplyOptions) and then let the running program take them up (OnApplied).
#include <QDialog>
#include <functional>

#include "ui/options/OptionsModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;

namespace sorvel {

class TfrmMain;

class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptions(TOptionsPlaces places, QWidget* parent = nullptr);

    // After the values are written: the program re-applies what it runs by.
    std::function<void()> OnApplied;
    // The talking clock was switched on: its voice files are checked (and fetched when missing).
    std::function<void()> CheckSoundFiles;

    // Reads the values and shows the dialog on the given page (TOptionsPage).
    void ShowPage(int page);
    void btnOkClick();
    void btnApplyClick();
    void btnCancelClick() { close(); }

    // The values as the controls now hold them.
    TOptionsValues Values() const;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TProxyPage {
        QComboBox* Protocol = nullptr;
        QRadioButton *Auto = nullptr, *Browser = nullptr, *Use = nullptr, *No = nullptr;
        QLabel *HostLabel = nullptr, *PortLabel = nullptr;
        QLineEdit *Host = nullptr, *Port = nullptr;
    };

    void BuildGeneralPage();
    void BuildTasksPage();
    void BuildPlayerPage();
    QWidget* BuildProxyPage(TProxyPage& page, const char* suffix, const char* title,
                            const QStringList& protocols);
    void BuildHotkeysPage();
    void ConnectChanges();
    void ShowValues(const TOptionsValues& v);
    void UpdateEnabled();
    void Changed();

    void ShowRealProtocol();
    void ShowWmpProtocol();
    void ProxyChoiceClicked(bool real, TProxyChoice choice);
    void ProxyEdited(bool real);
    void SetProxyPagesVisible(bool visible);
    // The texts the program fills in: the title in the start-up options, More's caption.
    void ShowProgramTexts();
    void btnHotkeyClick();
    void HotkeyKeyPress(QKeyEvent* event);

    TOptionsPlaces places_;
    TOptionsValues shown_;
    // The proxy pages' working copies and the rows the user set, while the dialog is open.
    TRealProxy real_;
    TWmpProxy wmp_;
    std::array<bool, kHotkeyCount> hotkeyEdited_{};
    bool loading_ = false;
    bool proxyPagesVisible_ = false;

    QTabWidget* pgcOptions_ = nullptr;
    QPushButton *btnOk_ = nullptr, *btnCancel_ = nullptr, *btnApply_ = nullptr;
    // General
    QCheckBox *chkAutoRun_ = nullptr, *chkAutoPlay_ = nullptr, *chkAutoHide_ = nullptr,
              *chkAutoUpdate_ = nullptr, *chkTrayClickTree_ = nullptr, *chkShowHint_ = nullptr,
              *chkShowVideoForm_ = nullptr, *chkEnableSound_ = nullptr,
              *chkEnabledAnimate_ = nullptr, *chkTrayIconVisible_ = nullptr;
    QRadioButton *rbMinimize_ = nullptr, *rbExit_ = nullptr;
    // Tasks
    QCheckBox *chkTimingShutDown_ = nullptr, *chkTimingPlay_ = nullptr, *chkTimingRecord_ = nullptr,
              *chkTalkClock_ = nullptr, *chkMuteTalkClock_ = nullptr;
    QTimeEdit *dtpShutDown_ = nullptr, *dtpTimingPlay_ = nullptr, *dtpTimingRecordStart_ = nullptr,
              *dtpTimingRecordEnd_ = nullptr;
    QComboBox* cbbTalkClock_ = nullptr;
    // Player
    QCheckBox *chkReconnect_ = nullptr, *chkBuffer_ = nullptr, *chkProxy_ = nullptr;
    QSpinBox *seRetryNum_ = nullptr, *seRetrydelay_ = nullptr, *seBuffer_ = nullptr;
    QLabel *lblRetryDelay_ = nullptr, *lblHost_ = nullptr, *lblPort_ = nullptr;
    QLineEdit *edtHost_ = nullptr, *edtPort_ = nullptr;
    QPushButton* btnMore_ = nullptr;
    TProxyPage rp_, wmpPage_;
    // Hotkeys
    QTreeWidget* lvHotkeys_ = nullptr;
    QLineEdit* edtHotkey_ = nullptr;
    QPushButton* btnHotkey_ = nullptr;
    QCheckBox* chkEnabledHotkeys_ = nullptr;
};

// The main window's entry: the dialog (made on first use, kept as the main window's child) on
// the given page. The "Use proxy" command opens it on opPlayer.
void ShowOptionsDialog(TfrmMain& main, int page = opGeneral);
// The places of the running program's values.
TOptionsPlaces OptionsPlacesOf(TfrmMain& main);

}  // namespace sorvel
