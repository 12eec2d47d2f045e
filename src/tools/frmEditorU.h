/*
 * Puts a Qt window around a TStationEditor. The window owns that logic object and privately
 * implements IEditorView, whose overrides hand the control contents over as one TEditorFields,
 * show such a set again and switch the window's states. Callers open a record by station id
 * through one of three entry points and reach the logic through Logic(). The engine factory and
 * the clock are members too, so they live inside the window.
 */
#pragma once
// The station record editor's window ("Data Editor"): one field control per record field, the
// navigation and edit buttons, the address list as a one-line box or a memo, and Check.
#include <QWidget>

#include <memory>

#include "tools/StationEditor.h"

// Forward declarations are enough for pointer members and accessors. Code that calls into a
// control it got from an accessor has to include that control's Qt header itself.
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace sorvel {

class TfrmEditor : public QWidget, private IEditorView {
    Q_OBJECT
public:
    TfrmEditor(TTreeEditor& tree, const TEngineFactoryMaker& engines, IDispatcher& dispatcher,
               QWidget* owner = nullptr);
    ~TfrmEditor() override;

    // Dereferences logic_ unchecked, and the reference is good no longer than the window.
    TStationEditor& Logic() { return *logic_; }
    void NewStation(int stationId);
    void EditUserStation(int stationId);
    void ShowSystemStation(int stationId);
    // Not checking: the window may close and show another station.
    bool CanClose() const;

    QLineEdit* IdEdit() const { return IdEdit_; }
    QLineEdit* edtStationName() const { return edtStationName_; }
    QComboBox* cbbStreamUrl() const { return cbbStreamUrl_; }
    QPushButton* btnModify() const { return btnModify_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The IEditorView base is private, so code outside the class cannot convert the window to it.
    // This conversion, made inside the class, gives a reference that can be passed on.
    IEditorView& View() { return *this; }
    TEditorFields Fields() const override;
    void ShowFields(const TEditorFields& fields) override;
    void SetRecordNo(const std::string& text) override;
    void SetEditable(bool editable) override;
    void SetChecking(bool checking) override;
    void SetCheckResult(int validity, const std::string& speed) override;
    void SetUrls(const std::vector<std::string>& urls, int selected) override;
    void SetModified(bool enabled) override;

    void LoadLists();
    void cbbCountrySelect();
    void cbbStateSelect();
    void cbbStreamUrlExit();
    void btnMoreUrsClick();
    void Changed();
    std::vector<std::string> UrlItems() const;

    QLineEdit* IdEdit_;
    QLineEdit* edtStationName_;
    QComboBox* cbbGenre_;
    QComboBox* cbbCountry_;
    QComboBox* cbbState_;
    QComboBox* cbbCity_;
    QComboBox* cbbLanguage_;
    QComboBox* cbbFormat_;
    QComboBox* cbbValidity_;
    QComboBox* cbbSpeed_;
    QLineEdit* edtFrequency_;
    QLineEdit* edtProxy_;
    QLineEdit* edtHomepage_;
    QLineEdit* edtSchedule_;
    QComboBox* cbbStreamUrl_;
    QPlainTextEdit* mmoUrls_;
    QLabel* lblRecordNo_;
    QPushButton *btnFirst_, *btnPrev_, *btnNext_, *btnLast_;
    QPushButton *btnAppend_, *btnInsert_, *btnModify_, *btnDelete_, *btnClose_, *btnSend_;
    QPushButton *btnMoreUrs_, *btnFindName_, *btnFindUrl_, *btnVerify_;
    QPushButton *btnGoHomepage_, *btnViewSchedule_;
    QWidget* pnlStretch_;
    QTimer* tmrCheck_;
    TCountryList countries_;
    // Order matters from here to logic_: members are destroyed in reverse, so the logic goes
    // first, then the engine factory, then the clock.
    SteadyClock clock_;
    std::unique_ptr<IEngineFactory> engines_;
    std::unique_ptr<TStationEditor> logic_;
    bool shown_ = false;
    bool filling_ = false;
};

}  // namespace sorvel
