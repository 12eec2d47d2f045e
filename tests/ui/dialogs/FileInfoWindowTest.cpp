// The file information window: opened on a file it shows the frame information and both tags;
// an edit enables Modify, which writes the tags our reader then finds, or says it could not;
// its texts in Chinese.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "recording/ID3Tag.h"
#include "ui/dialogs/DialogTesting.h"
#include "ui/dialogs/frmFileInfoU.h"

using namespace sorvel;
using test::ProgramFolder;

namespace {

// 100 frames of MPEG-1 Layer III, 128 kbit/s, 44100 Hz, 417 bytes each.
std::string Frames()
{
    std::string frame(417, '\x11');
    frame.replace(0, 4, "\xFF\xFB\x90\x44", 4);
    std::string audio;
    for (int i = 0; i < 100; ++i) audio += frame;
    return audio;
}

std::string TaggedSong(const ProgramFolder& program)
{
    const std::string file = program.dir.Write("Music/song.mp3", Frames());
    TID3Tag tag;
    tag.SetFileName(file);
    tag.SetV1Title("Old title");
    tag.SetV1Genre("Jazz");
    tag.WriteID3v1();
    tag.SetV2Title("Old title");
    tag.SetV2Artist("Night Desk");
    tag.SetV2Comment("two\nlines");
    tag.WriteID3v2();
    return file;
}

template <typename T>
T* Child(const char* name)
{
    T* child = FileInfoWindow() ? FileInfoWindow()->findChild<T*>(name) : nullptr;
    EXPECT_NE(child, nullptr) << name;
    return child;
}

QString Info()
{
    return Child<QPlainTextEdit>("mmoMPEGInfo")->toPlainText();
}

struct FileInfoWindowTest : ::testing::Test {
    ~FileInfoWindowTest() override { FreeFileInfoWindow(); }
};

}  // namespace

TEST_F(FileInfoWindowTest, ShowsTheFileAndWritesEditedTags)
{
    ProgramFolder program;
    const std::string file = TaggedSong(program);
    ShowFileInfo(file);
    ASSERT_TRUE(FileInfoWindow() && FileInfoWindow()->isVisible());
    EXPECT_EQ(Child<QLineEdit>("edtTitle2")->text(), "Old title");
    EXPECT_EQ(Child<QPlainTextEdit>("mmoComment")->toPlainText(), "two\nlines");
    EXPECT_EQ(Child<QComboBox>("cbbGenre")->currentText(), "Jazz");
    EXPECT_TRUE(Child<QCheckBox>("chkID3v1")->isChecked());
    const auto size = std::filesystem::file_size(file);
    EXPECT_TRUE(Info().startsWith(QString("Size: %1 bytes\n").arg(size))) << Info().toStdString();
    EXPECT_TRUE(Info().contains("MPEG 1.0 layer 3\n128 kbit, 100 frames\n44100 Hz Joint-Stereo"));
    auto* modify = Child<QPushButton>("btnModify");
    EXPECT_FALSE(modify->isEnabled());
    test::Screenshot(*FileInfoWindow(), "file-info-eng");

    Child<QLineEdit>("edtTitle2")->setText("新的标题");
    Child<QLineEdit>("edtTrack2")->setText("3");
    EXPECT_TRUE(modify->isEnabled());
    // Switching ID3v1 off makes its fields read-only and Modify removes it.
    Child<QCheckBox>("chkID3v1")->click();
    EXPECT_TRUE(Child<QLineEdit>("edtTitle1")->isReadOnly());
    EXPECT_FALSE(Child<QComboBox>("cbbGenre")->isEnabled());
    test::Screenshot(*FileInfoWindow(), "file-info-eng-v1-off");
    modify->click();
    EXPECT_FALSE(modify->isEnabled());

    TID3Tag reader;
    reader.SetFileName(file);
    EXPECT_FALSE(reader.ReadID3v1());
    ASSERT_TRUE(reader.ReadID3v2());
    EXPECT_EQ(reader.V2Title(), "新的标题");
    EXPECT_EQ(reader.V2Track(), "3");
    EXPECT_EQ(reader.V2Artist(), "Night Desk");

    // Copy to ID3v1 switches it on with the ID3v2 texts; Undo brings back what the file holds.
    Child<QPushButton>("btnCopyTo")->click();
    EXPECT_TRUE(Child<QCheckBox>("chkID3v1")->isChecked());
    EXPECT_EQ(Child<QLineEdit>("edtTitle1")->text(), "新的标题");
    Child<QPushButton>("btnUpdo")->click();
    EXPECT_FALSE(Child<QCheckBox>("chkID3v1")->isChecked());
    EXPECT_FALSE(modify->isEnabled());

    // A name that no longer exists refreshes the information and leaves the tags shown.
    ShowFileInfo(program.dir.File("Music/gone.mp3"));
    EXPECT_EQ(Child<QLineEdit>("edtTitle2")->text(), "新的标题");
    EXPECT_TRUE(Info().startsWith("Size: 0 bytes\n"));

    // Cancel hides the one window, which the next file reuses.
    TfrmFileInfo* window = FileInfoWindow();
    Child<QPushButton>("btnCancel")->click();
    EXPECT_FALSE(window->isVisible());
    ShowFileInfo(file);
    EXPECT_EQ(FileInfoWindow(), window);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(FileInfoWindowTest, ShowsItsTextsInChinese)
{
    ProgramFolder program("chs");
    const std::string file = TaggedSong(program);
    ShowFileInfo(file);
    ASSERT_NE(FileInfoWindow(), nullptr);
    EXPECT_EQ(FileInfoWindow()->windowTitle(), "MPEG 信息 + ID3 标签编辑");
    EXPECT_EQ(Child<QCheckBox>("chkID3v2")->text(), "ID3v2 标签");
    EXPECT_EQ(Child<QPushButton>("btnModify")->text(), "修改(&M)");
    EXPECT_EQ(Child<QGroupBox>("grpMPEGInfo")->title(), "MPEG 信息");
    const auto size = std::filesystem::file_size(file);
    EXPECT_TRUE(Info().startsWith(QString("大小: %1 字节\n").arg(size))) << Info().toStdString();
    test::Screenshot(*FileInfoWindow(), "file-info-chs");
}

// Text of a tag kept one byte a character shows as the tag's encoding says, in both title boxes:
// Latin-1 in English even where the bytes would pass for UTF-8, the language's code page in
// Chinese.
TEST_F(FileInfoWindowTest, SingleByteTitlesShowInTheTagsEncoding)
{
    const std::string bytes = " \xC3\xA9";
    std::string v1 = "TAG" + std::string(125, '\0');
    v1.replace(3, bytes.size(), bytes);
    const std::string frame = "TIT2" + std::string("\0\0\0\4\0\0\0", 7) + bytes;
    const std::string v2 = std::string("ID3\3\0\0\0\0\0", 9) + char(frame.size()) + frame;
    struct Case {
        const char* language;
        QString v2, v1;
    };
    const Case cases[] = {{"eng", " Ã©", "Ã©"}, {"chs", " 茅", "茅"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ProgramFolder program(c.language);
        ShowFileInfo(program.dir.Write("Music/titles.mp3", v2 + Frames() + v1));
        EXPECT_EQ(Child<QLineEdit>("edtTitle2")->text(), c.v2);
        EXPECT_EQ(Child<QLineEdit>("edtTitle1")->text(), c.v1);
        FreeFileInfoWindow();
    }
}

// The comment box shows two lines, and only whole lines: at every scroll position each line is
// wholly in view or not at all, for Latin lines and for taller Chinese ones.
TEST_F(FileInfoWindowTest, TheCommentShowsWholeLinesOnly)
{
    for (const char* language : {"eng", "chs"}) {
        SCOPED_TRACE(language);
        ProgramFolder program(language);
        const std::string file = program.dir.Write("Music/song.mp3", Frames());
        TID3Tag tag;
        tag.SetFileName(file);
        tag.SetV2Comment(language == std::string("eng") ? "one\ntwo\nthree\nfour\nfive"
                                                        : "第一行\n第二行 two\n第三行\n四\nfive");
        ASSERT_TRUE(tag.WriteID3v2());
        ShowFileInfo(file);
        auto* memo = Child<QPlainTextEdit>("mmoComment");
        ASSERT_TRUE(memo && memo->isVisible());
        QScrollBar* bar = memo->verticalScrollBar();
        for (int at = bar->minimum(); at <= bar->maximum(); ++at) {
            bar->setValue(at);
            QCoreApplication::processEvents();
            const QRect view = memo->viewport()->rect();
            int shown = 0;
            for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
                const QRect line = memo->cursorRect(QTextCursor(b)).adjusted(0, 0, 0, -1);
                if (!line.intersects(view)) continue;
                EXPECT_TRUE(view.contains(line))
                    << "scrolled to " << at << ": line " << b.blockNumber() << " cut by the view";
                ++shown;
            }
            EXPECT_EQ(shown, at == 0 ? 2 : shown) << "scrolled to " << at;
            EXPECT_GE(shown, 1) << "scrolled to " << at;
        }
        FreeFileInfoWindow();
    }
}

// On a small screen (1024x600 less a panel: a work area of 1024x568) the window opens whole,
// with room for a window manager's title bar and borders, in every language.
TEST_F(FileInfoWindowTest, FitsASmallScreenInEveryLanguage)
{
    const QSize workArea(1024, 568), frame(8, 40);
    for (const char* language : {"eng", "chs", "cht"}) {
        SCOPED_TRACE(language);
        ProgramFolder program(language);
        ShowFileInfo(TaggedSong(program));
        TfrmFileInfo* window = FileInfoWindow();
        ASSERT_TRUE(window && window->isVisible());
        const QSize size = window->size();
        std::printf("%s: %dx%d, least %dx%d\n", language, size.width(), size.height(),
                    window->minimumSizeHint().width(), window->minimumSizeHint().height());
        EXPECT_LE(size.width() + frame.width(), workArea.width());
        EXPECT_LE(size.height() + frame.height(), workArea.height());
        // Nothing in it is squeezed below what it needs.
        EXPECT_GE(size.height(), window->minimumSizeHint().height());
        test::Screenshot(*window, std::string("file-info-fit-") + language);
        FreeFileInfoWindow();
    }
}

// Modify on a file whose tag cannot be written tells the user, keeps the edits to try again and
// leaves every byte of the file.
TEST_F(FileInfoWindowTest, ATagThatCannotBeWrittenIsReported)
{
    struct Boxes final : IMessageBoxes {
        std::vector<std::string>* shown;
        bool AskYesNo(const std::string&, QWidget*) override { return false; }
        void ShowInfo(const std::string& text, QWidget*) override { shown->push_back(text); }
    };
    std::vector<std::string> shown;
    auto boxes = std::make_unique<Boxes>();
    boxes->shown = &shown;
    auto previous = SetMessageBoxes(std::move(boxes));

    ProgramFolder program;
    // An ID3v2 header that claims more bytes than the file holds, in front of real frames.
    const std::string bytes = std::string("ID3\3\0\0\x7F\x7F\x7F\x7F", 10) + Frames();
    const std::string file = program.dir.Write("Music/damaged.mp3", bytes);
    ShowFileInfo(file);
    Child<QCheckBox>("chkID3v2")->setChecked(true);
    Child<QLineEdit>("edtTitle2")->setText("New");
    auto* modify = Child<QPushButton>("btnModify");
    modify->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("damaged.mp3"), std::string::npos) << shown[0];
    EXPECT_TRUE(modify->isEnabled());
    EXPECT_EQ(test::ReadBytes(file), bytes);
    SetMessageBoxes(std::move(previous));
}
