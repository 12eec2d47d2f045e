#pragma once
// "Open location": an address (with the history of the last ten in User.ini [UserUrl]) and the
// stream kind to open it with. The history is saved when the dialog goes, whichever way it ended.
#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "ui/video/VideoInterfaces.h"

class QComboBox;
class QRadioButton;

namespace sorvel {

class TfrmOpenUrl : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOpenUrl(QWidget* parent = nullptr);
    ~TfrmOpenUrl() override;

    void LoadHistory();
    void SaveHistory();

    // cbbUrl.Text and rgFormat.ItemIndex (0 automatic, 1 RealPlayer, 2 Windows Media, 3 Flash).
    std::string Url() const;
    void SetUrl(const std::string& address);
    int FormatIndex() const;
    void SetFormatIndex(int index);

    void btnOkClick();

protected:
    // The history is saved as the dialog ends, where the user can be told it could not be.
    void done(int result) override;

private:
    QComboBox* cbbUrl_ = nullptr;
    bool saved_ = false;
    std::vector<QRadioButton*> rgFormat_;
    std::vector<std::string> history_;
};

// The video window's open-location question: the dialog made, shown modally over parent with
// the address filled in (the first history entry when it is empty), and freed.
class TOpenUrlDialog final : public IOpenUrlDialog {
public:
    explicit TOpenUrlDialog(QWidget* parent = nullptr) : parent_(parent) {}
    std::optional<Choice> Ask(const std::string& address) override;

private:
    QWidget* parent_;
};

}  // namespace sorvel
