#pragma once
// "About": the program's title, version and installed station-data version, the web site (a
// link that opens it) and the contact address.
#include <QDialog>

class QLabel;

namespace sorvel {

// The contact address shown in the about box.
extern const char* const kContactAddress;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetLinkColor(const char* color);

    QLabel* lblWebsit_ = nullptr;
};

// The installed station-data version of the current language: User.ini [Update]
// "Data_<language>", "2011-08-31" when the key is missing.
std::string InstalledDataVersion();

}  // namespace sorvel
