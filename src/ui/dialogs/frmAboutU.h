#pragma once
// "About": the program's title, version and installed station-data version, and the maker's web
// site (a link that opens it) when the program was built with one.
#include <QDialog>

class QLabel;

namespace sorvel {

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
