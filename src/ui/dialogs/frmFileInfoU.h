#pragma once
// "MPEG Information and ID3 Tag Editor": an MP3 file's frame information and its two tags, edited
// in place. One window for the program, made on first use and hidden when closed; the play list and
// the recorder open it with ShowFileInfo.
#include <QWidget>

#include <string>

#include "recording/FileInfo.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace sorvel {

class TWholeLinesMemo;

class TfrmFileInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFileInfo(QWidget* parent = nullptr);

    void SetFileName(const std::string& fileName);
    std::string FileName() const;

    // Tags and information of the file named, anew; the tag controls stay as they were when it
    // does not exist.
    void btnUpdoClick();
    void ShowMPEGInfo();
    void btnModifyClick();
    void btnCopyToClick();
    void btnCopyFromClick();

    // What the tag controls show, and showing it.
    TFileTags Tags() const;
    void SetTags(const TFileTags& tags);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FitLinesToLanguage();
    void chkID3v1Click();
    void chkID3v2Click();
    void TagEdited();

    TFileInfo info_;
    bool loading_ = false;
    QLineEdit* edtFileName_ = nullptr;
    QPlainTextEdit* mmoMPEGInfo_ = nullptr;
    QCheckBox* chkID3v1_ = nullptr;
    QLineEdit *edtTitle1_, *edtArtist1_, *edtAlbum1_, *edtYear1_, *edtComment_;
    QComboBox* cbbGenre_ = nullptr;
    QCheckBox* chkID3v2_ = nullptr;
    QLineEdit *edtTitle2_, *edtArtist2_, *AlbumEdit2_, *edtYear2_, *edtComposer_, *edtOrigArtist_,
        *edtCopyright_, *edtURL_, *edtEncodedby_, *edtTrack2_;
    QComboBox* cbbGenre2_ = nullptr;
    TWholeLinesMemo* mmoComment_ = nullptr;
    QPushButton *btnCopyTo_, *btnCopyFrom_, *btnModify_;
};

// Opens the file information window on fileName: made when first needed, shown and raised, or
// reloaded when it is already showing.
void ShowFileInfo(const std::string& fileName);
// The window while it exists (tests and the program's end).
TfrmFileInfo* FileInfoWindow();
void FreeFileInfoWindow();

}  // namespace sorvel
