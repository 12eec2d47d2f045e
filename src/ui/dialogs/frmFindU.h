#pragma once
// The find dialog, shared by the station tree and the local play list.
#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace sorvel {

struct TFindRequest {
    std::string Text;
    int Direction = 1;  // 0 up, 1 down
    bool MatchCase = false;
    int Mode = 0;  // 0 vague, 1 exact
};

class TfrmFind : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFind(QWidget* owner);

    void ShowFind();
    TFindRequest Request() const;
    QLineEdit* edtInput() const { return edtInput_; }

    // Runs a search with highlighting; false when nothing was found.
    std::function<bool(const TFindRequest&)> OnFind;
    // The dialog closed: the found node and the list's search position are forgotten.
    std::function<void()> OnClose;

    void btnFindClick();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QLineEdit* edtInput_;
    QCheckBox* chkMatchCase_;
    QRadioButton* rbUp_;
    QRadioButton* rbDown_;
    QRadioButton* rbVague_;
    QRadioButton* rbExact_;
};

// Cannot Find "text", in the language's words.
std::string NotFoundText(const std::string& text);

}  // namespace sorvel
