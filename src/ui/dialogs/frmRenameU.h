#pragma once
// The rename dialog of the local play list: the focused entry's file gets a new name on disk.
#include <QDialog>
#include <functional>
#include <string>

class QLineEdit;

namespace sorvel {

class TfrmRename : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRename(QWidget* owner);

    void ShowFor(const std::string& path);
    QLineEdit* NewEdit() const { return newEdit_; }

    // OK: rename from the old to the new path.
    std::function<void(const std::string& from, const std::string& to)> OnRename;

private:
    void btnOkClick();

    QLineEdit* oldEdit_;
    QLineEdit* newEdit_;
};

}  // namespace sorvel
