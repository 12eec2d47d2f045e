#pragma once
// The group dialog: a name for a new group ("A") or a new name for the selected one ("M").
#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace sorvel {

class TfrmGroup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGroup(QWidget* owner);

    // Shows the dialog: "A" keeps the field's text, "M" shows the group's caption; either way
    // the text is selected.
    void ShowFor(char mode, const std::string& caption = {});
    // The selection moved to an editable group while the dialog shows.
    void SetInput(const std::string& caption);
    char Mode() const { return mode_; }
    QLineEdit* edtInput() const { return edtInput_; }

    // btnOk with a non-empty name: add ('A') or rename ('M').
    std::function<void(char mode, const std::string& caption)> OnOk;

private:
    void btnOkClick();

    char mode_ = 'A';
    QLabel* lblInput_;
    QLineEdit* edtInput_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
};

}  // namespace sorvel
