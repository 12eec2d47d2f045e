/*
 * Turns a skin folder into a TSkinState the windows can paint from, and supplies the painting and
 * set-up helpers that use it. LoadSkin reads skin.ini first, because it names the face files, then
 * the faces, checks the rectangles against them, and goes on to icons and the window region. It
 * builds in a copy and replaces the caller's state at the end, so a refused skin leaves the
 * current one in place. LoadSkinByName falls back from the wanted skin to the default folder and
 * then to the skin in the program's resources. The later functions cut shapes and pieces from the
 * loaded pictures and pass skin values to labels and digit panels.
 */
#include "ui/skin/SkinLoader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWidget>

#include <exception>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LogU.h"
#include "platform/IniFile.h"
#include "platform/PascalStr.h"
#include "platform/PathResolver.h"
#include "ui/controls/MyDigitsPanel.h"
#include "ui/controls/MyScrollLabel.h"

namespace sorvel {

namespace {

constexpr int kTreeIconSize = 16;

// An unreadable file gives a null image, which LoadFaces turns into a refused skin.
QImage ReadFace(const std::string& fileName)
{
    QImageReader reader(QString::fromStdString(fileName));
    QImage image = reader.read();
    // One pixel format for every face: mask colours compare exactly.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

// The image of an icon file closest in size to want (the first of equal ones).
QImage ReadIcon(const std::string& fileName, int want)
{
    QImageReader reader(QString::fromStdString(fileName));
    QImage best;
    // imageCount() can be 0 when the format does not report a count, so at least one read is
    // tried.
    for (int i = 0, n = std::max(1, reader.imageCount()); i < n; ++i) {
        // The reader already stands on the first image; jumping before the first read would skip
        // it.
        if (i > 0 && !reader.jumpToNextImage()) break;
        QImage image = reader.read();
        if (image.isNull()) continue;
        if (best.isNull() || std::abs(image.width() - want) < std::abs(best.width() - want))
            best = image;
    }
    // Sizes are compared by width alone. The aspect ratio is kept, so a 48x24 icon wanted at 16
    // becomes 16x8.
    if (!best.isNull() && best.width() != want && want > 0)
        best = best.scaled(want, want, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Unlike the faces, icons keep their alpha channel.
    return best.isNull() ? best : best.convertToFormat(QImage::Format_ARGB32);
}

// An empty name counts as a missing file, so callers take their fallback or refuse the skin
// without a lookup.
std::optional<std::string> FileIn(const std::string& folder, const std::string& name)
{
    if (name.empty()) return std::nullopt;
    return FindExisting(folder, name);
}

bool Inside(const TRect& r, const QImage& face)
{
    if (r.IsEmpty()) return true;  // holds no pixels: nothing is read
    // Right and Bottom are exclusive and may equal the face size: on a face 100 wide, Right = 100
    // fits and 101 does not. A null face is 0 by 0, so a non-empty rectangle on it is refused.
    return r.Left >= 0 && r.Top >= 0 && r.Right <= face.width() && r.Bottom <= face.height();
}

// Where a skin reads a picture outside its face, it is refused: painting would copy pixels that
// are not there.
bool RectanglesFitFaces(const TSkinState& s)
{
    // The key table decides which picture a rectangle is measured against, so a new entry there
    // needs the right Face value.
    for (int i = 0; i < kMainFormRectCount; ++i) {
        const QImage& face =
            MainFormRectKeys[i].Face == TRectKey::AddFace ? s.bmpSkinAdd : s.bmpSkinMain;
        if (!Inside(s.MainFormRects[i], face)) return false;
    }
    for (int i = 0; i < kPlayListFormRectCount; ++i) {
        const QImage& face =
            PlayListFormRectKeys[i].Face == TRectKey::AddFace ? s.bmpSkinAdd : s.bmpSkinPlayList;
        if (!Inside(s.PlayListFormRects[i], face)) return false;
    }
    for (int i = 0; i < kPlayListButtonCount; ++i)
        if (!Inside(s.PlayListButtonFaces[i], s.bmpSkinPlayList) ||
            !Inside(s.PlayListButtonDownFaces[i], s.bmpSkinAdd))
            return false;
    // Label places are window positions, but LoadLabelSkin also hands them over as the background
    // rectangle on the main face, so they must lie on it.
    for (const TLabelSkin* l :
         {&s.NameLabel, &s.StateLabel, &s.SpeedLabel, &s.ElapsedLabel, &s.ClockLabel})
        if (!Inside(l->BoundsRect, s.bmpSkinMain)) return false;
    for (const TRect& r : s.NumLabelRects)
        if (!Inside(r, s.bmpSkinMain)) return false;
    // An absent read-out has nothing to check; LoadDigitsSkin hides its panel.
    for (const auto& r : {s.ElapsedTimeRect, s.ClockRect})
        if (r && !Inside(*r, s.bmpSkinMain)) return false;
    return true;
}

// Holds references only, so the folder, the ini and the previous icon list must outlive it and
// stay unchanged while icons are being loaded.
struct TIconSources {
    const std::string& Folder;
    const IniFile& Ini;
    const std::vector<QImage>& Previous;  // the tree icons of the skin loaded before
};

// One tree icon: the skin's file, else the default skin's file of the standard name, else the
// icon the previous skin had at this place. An icon found nowhere appends nothing, so the icons
// after it move up one place.
bool LoadTreeIcon(int index, const std::string& key, const std::string& defaultFile,
                  const TIconSources& from, std::vector<QImage>& list)
{
    QImage icon;
    // The choice goes by whether a file exists, not whether it decodes: a damaged file in the skin
    // folder yields no icon and does not fall through to the default skin.
    if (const auto own = FileIn(from.Folder, from.Ini.ReadString("Skin", key, defaultFile)))
        icon = ReadIcon(*own, kTreeIconSize);
    else if (const auto standard = FileIn(GetDefaultSkinPath(), defaultFile))
        icon = ReadIcon(*standard, kTreeIconSize);
    else if (index < static_cast<int>(from.Previous.size()))
        icon = from.Previous[index];
    if (icon.isNull()) return false;
    list.push_back(icon);
    return true;
}

void LoadIcons(const std::string& folder, const IniFile& ini, TSkinState& s)
{
    // Built apart from s.TreeIcons, which is still being read as the fallback through
    // from.Previous.
    std::vector<QImage> tree;
    const TIconSources from{folder, ini, s.TreeIcons};
    for (int i = 0; i < static_cast<int>(TreeIconKeys.size()); ++i)
        LoadTreeIcon(i, TreeIconKeys[i].Key, TreeIconKeys[i].DefaultFile, from, tree);
    // Extra icons are numbered from 10, and the first number without an icon ends the search: with
    // 10, 11 and 13 on disk, 13 is not reached unless the previous list can supply 12. A previous
    // list of 12 icons can still fill places 10 and 11.
    for (int n = 10;; ++n) {
        const std::string num = std::to_string(n);
        if (!LoadTreeIcon(n, "Icon" + num, num + ".ico", from, tree)) break;
    }
    s.TreeIcons = std::move(tree);

    // A new skin's state icons replace the earlier skin's: appending would leave the tray
    // animating through the old skin's pictures.
    s.TrayIcons.clear();
    // A number found in neither folder is skipped, so the list may be shorter than kStateIconCount
    // and a place in it need not match the file number.
    for (int n = 1; n <= kStateIconCount; ++n) {
        const std::string file = std::to_string(n) + ".ico";
        auto found = FileIn(folder, file);
        if (!found) found = FileIn(GetDefaultSkinPath(), file);
        if (!found) continue;
        const QImage icon = ReadIcon(*found, 32);
        if (!icon.isNull()) s.TrayIcons.push_back(icon);
    }
}

// Needs the Face... names already read into s. The main and play-list faces are required; the
// other four may be absent.
bool LoadFaces(const std::string& folder, TSkinState& s)
{
    const auto main = FileIn(folder, s.FaceMainForm);
    if (!main) return false;
    s.bmpSkinMain = ReadFace(*main);
    const auto playList = FileIn(folder, s.FacePlayListForm);
    if (s.bmpSkinMain.isNull() || !playList) return false;
    s.bmpSkinPlayList = ReadFace(*playList);
    if (s.bmpSkinPlayList.isNull()) return false;

    // The optional faces: a file that is there but damaged fails the skin like a needed one.
    auto optional = [&folder](const std::string& name, QImage& into) {
        // An absent file leaves the target as it was, which is why the pressed face is preset
        // below; the other pictures keep what the copied state held.
        const auto file = FileIn(folder, name);
        if (!file) return true;
        into = ReadFace(*file);
        return !into.isNull();
    };
    // Must follow the reading of the main face: without a pressed face of its own, the skin shows
    // the normal one.
    s.bmpSkinMainDown = s.bmpSkinMain;
    return optional(s.FaceMainFormDown, s.bmpSkinMainDown) && optional(s.FaceAdd, s.bmpSkinAdd) &&
           optional(s.FaceNums, s.NumsStrip) && optional(s.FaceClockNums, s.ClockNumsStrip);
}

// Copies the built-in skin to a real folder, so LoadSkin can treat it like any other.
// QTemporaryDir deletes that folder with its last owner, so the pointer must be kept as long as
// the files are needed. A single failed copy gives null rather than half a skin.
std::shared_ptr<QTemporaryDir> ExtractCompiledInSkin()
{
    auto dir = std::make_shared<QTemporaryDir>();
    if (!dir->isValid()) return nullptr;
    QDirIterator it(":/skins/default", QDir::Files);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = dir->filePath(QFileInfo(from).fileName());
        if (!QFile::copy(from, to)) return nullptr;
    }
    return dir;
}

}  // namespace

THintFont SystemHintFont()
{
    const QFont font = QToolTip::font();
    THintFont hint;
    hint.Name = font.family().toStdString();
    // pointSize() is -1 for a font sized in pixels; 9 is used then.
    hint.Size = font.pointSize() > 0 ? font.pointSize() : 9;
    return hint;
}

bool LoadSkin(const std::string& folder, TSkinState& state, const THintFont& hint)
{
    const auto iniName = FileIn(folder, "skin.ini");
    if (!iniName) return false;
    // Exceptions thrown while reading or building are logged and reported as a plain failure;
    // state has not been touched by then.
    try {
        const IniFile ini(*iniName);
        // A full copy, not a fresh object: the assignment below replaces just the TSkinValues
        // part, so the earlier tree icons are still there for LoadIcons to fall back on.
        TSkinState s = state;
        static_cast<TSkinValues&>(s) = ReadSkinValues(ini, state, hint);
        // The windows keep these up to date; a new skin does not reset them.
        s.MainButtonIndex = state.MainButtonIndex;
        s.PlayListButtonIndex = state.PlayListButtonIndex;
        // The rectangles can be checked only after the faces are read, since the limits are the
        // picture sizes.
        if (!LoadFaces(folder, s) || !RectanglesFitFaces(s)) return false;
        LoadIcons(folder, ini, s);

        // The window may not get smaller than its face: a minimum of 200 in the ini with a face
        // 275 wide becomes 275.
        s.SkinFormMinWidth = std::max(s.SkinFormMinWidth, s.bmpSkinPlayList.width());
        s.SkinFormMinHeight = std::max(s.SkinFormMinHeight, s.bmpSkinPlayList.height());
        const QSize mainSize = s.bmpSkinMain.size();
        s.MainRegion = s.MainCropRegion ? RegionFromBitmap(s.bmpSkinMain, mainSize, s.MainMaskColor,
                                                           s.MainCropType, s.MainNotCropRect)
                                        : QRegion(0, 0, mainSize.width(), mainSize.height());
        // A resizable play-list window builds its region when it next paints.
        s.PlayListRegionWidth = 0;
        s.PlayListRegionHeight = 0;
        s.Folder = IncludeTrailingPathDelimiter(folder);
        state = std::move(s);
        return true;
    } catch (const std::exception& e) {
        LogE("LoadSkin " + folder, e);
        return false;
    }
}

// Returns the name of the skin really loaded, which may be "Default" instead of the one asked for.
// An empty string means that nothing loaded and state is as before.
std::string LoadSkinByName(const std::string& name, TSkinState& state, const THintFont& hint)
{
    if (const auto folder = FindExisting(GetSkinsPath(), name))
        if (LoadSkin(IncludeTrailingPathDelimiter(*folder), state, hint)) {
            // Released only after the new skin has loaded, because until then state may still
            // describe the skin in the temporary folder.
            state.ExtractedFolder.reset();
            return name;
        }
    if (const auto folder = FindExisting(GetSkinsPath(), "default"))
        if (LoadSkin(IncludeTrailingPathDelimiter(*folder), state, hint)) {
            state.ExtractedFolder.reset();
            return "Default";
        }
    // The program folder has no usable skin at all: the copy built into the program keeps the
    // windows visible.
    if (auto extracted = ExtractCompiledInSkin()) {
        const std::string folder = IncludeTrailingPathDelimiter(extracted->path().toStdString());
        if (LoadSkin(folder, state, hint)) {
            state.ExtractedFolder = std::move(extracted);
            return "Default";
        }
    }
    return {};
}

std::vector<std::string> ListSkins()
{
    return ListSubfolders(GetSkinsPath());
}

// Makes a readable name from the folder name: "dark_blue-two" becomes "Dark Blue Two". Letters
// inside a word keep their case. The result goes to WindowText together with the unchanged folder
// name.
std::string SkinDisplayName(const std::string& folder)
{
    QString words = QString::fromStdString(folder);
    words.replace('_', ' ').replace('-', ' ');
    bool wordStart = true;
    for (QChar& c : words) {
        if (wordStart) c = c.toUpper();
        wordStart = c.isSpace();
    }
    const std::string english = words.toStdString();
    return WindowText("Skins", folder, english.c_str());
}

// Builds the window shape by marking mask-coloured pixels as cut and collecting the rest. cropType
// limits where the mask colour counts: 0 the whole window, 1 the frame around r, 2 the four
// corners outside r. With another value nothing is scanned and the full rectangle is kept.
QRegion RegionFromBitmap(const QImage& face, QSize window, TColor maskColor, int cropType,
                         const TRect& r)
{
    const int w = window.width(), h = window.height();
    if (w <= 0 || h <= 0) return {};
    std::vector<TRect> areas;
    switch (cropType) {
        case 0:
            areas = {{0, 0, w, h}};
            break;
        case 1:
            // Four strips around r. In a 100x80 window with r = 10,20,90,70 they are rows 0-19,
            // rows 70-79, and columns 0-9 and 90-99 between them. With an all-zero r the second
            // strip covers the whole window.
            areas = {{0, 0, w, r.Top},
                     {0, r.Bottom, w, h},
                     {0, r.Top, r.Left, r.Bottom},
                     {r.Right, r.Top, w, r.Bottom}};
            break;
        case 2:
            areas = {{0, 0, r.Left, r.Top},
                     {0, r.Bottom, r.Left, h},
                     {r.Right, 0, w, r.Top},
                     {r.Right, r.Bottom, w, h}};
            break;
        default:
            break;
    }
    // Which pixels are cut: masked pixels of the scanned areas that lie on the face.
    std::vector<uint8_t> cut(size_t(w) * h, 0);
    // RGB32 guarantees four bytes a pixel, which the QRgb cast of the scan line below relies on.
    const QImage img = face.convertToFormat(QImage::Format_RGB32);
    const QRgb mask = qRgb(RedOf(maskColor), GreenOf(maskColor), BlueOf(maskColor));
    for (const TRect& a : areas) {
        // Clamping keeps odd rectangles from reading or writing out of bounds. Where the window is
        // larger than the face, the pixels beyond the face stay uncut and so belong to the region.
        const int left = std::max({a.Left, 0}), top = std::max(a.Top, 0);
        const int right = std::min({a.Right, w, img.width()});
        const int bottom = std::min({a.Bottom, h, img.height()});
        for (int y = top; y < bottom; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            // qRgb sets the top byte to 255, while that byte of an RGB32 pixel carries no meaning,
            // so it is forced on before comparing.
            for (int x = left; x < right; ++x)
                if ((line[x] | 0xFF000000u) == mask) cut[size_t(y) * w + x] = 1;
        }
    }
    // The kept pixels as runs, row by row; a row like the one above extends its band, which is
    // the banded form a region is made of (and compares equal to the same region built otherwise).
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> band, row;  // runs as (start, end)
    size_t bandStart = 0;
    for (int y = 0; y < h; ++y) {
        row.clear();
        // Skips cut pixels, then takes kept ones up to the next cut: for cut, keep, keep, cut,
        // keep the runs are (1,3) and (4,5). Cut pixels at the end of a row leave start equal to x
        // and add no run.
        for (int x = 0; x < w;) {
            while (x < w && cut[size_t(y) * w + x]) ++x;
            const int start = x;
            while (x < w && !cut[size_t(y) * w + x]) ++x;
            if (x > start) row.emplace_back(start, x);
        }
        if (y > 0 && row == band) {
            // QRect's bottom is inclusive, so y becomes the last row. Three equal rows from 0 with
            // the run (1,3) end as one rectangle at 1,0, 2 wide and 3 high.
            for (size_t i = bandStart; i < rects.size(); ++i) rects[i].setBottom(y);
            continue;
        }
        band = row;
        // Moved on even for a row without runs; otherwise further empty rows would stretch the
        // rectangles of the band above.
        bandStart = rects.size();
        for (const auto& [start, end] : row) rects.emplace_back(start, y, end - start, 1);
    }
    QRegion region;
    // setRects expects rectangles that do not overlap, sorted by top and then left, with equal top
    // and height within a band. The loop above delivers them that way; keep that order when
    // changing it.
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

// No value means that the skin does not crop this window, which differs from an empty region. The
// canvas is the picture scanned for the mask colour.
std::optional<QRegion> PlayListFormRegion(const TSkinState& s, const QImage& canvas, QSize window)
{
    if (!s.PlayListCropRegion) return std::nullopt;
    TRect r = s.PlayListNotCropRect;
    if (r.IsZero())  // crop type 1 around an empty rectangle: the whole window is scanned
        return RegionFromBitmap(canvas, window, s.PlayListMaskColor, 1, r);
    // The solid middle grows with a resized window.
    r.Right += window.width() - s.bmpSkinPlayList.width();
    // Shifts the edge by the growth over the face, so the border keeps its depth: with a face 116
    // high and a window of 216, a Bottom of 100 becomes 200, and 16 rows remain below it both
    // times.
    r.Bottom += window.height() - s.bmpSkinPlayList.height();
    return RegionFromBitmap(canvas, window, s.PlayListMaskColor, s.PlayListCropType, r);
}

void SetRectRegion(QWidget& window, int width, int height)
{
    window.setMask(QRegion(0, 0, width, height));
}

void TileDraw(QPainter& dest, const TRect& destRect, const QImage& source, const TRect& src)
{
    const int w = src.Width(), h = src.Height();
    // Also keeps the loops below finite, since they advance by w and h.
    if (w <= 0 || h <= 0) return;
    const QRect piece = ToQRect(src);
    // Tiles are drawn whole, so the last ones can pass the right and bottom edges: a piece 16 wide
    // over 0 to 40 is drawn at 0, 16 and 32 and reaches 48. A caller must clip or paint over the
    // excess.
    for (int y = destRect.Top; y < destRect.Bottom; y += h)
        for (int x = destRect.Left; x < destRect.Right; x += w)
            dest.drawImage(QPoint(x, y), source, piece);
}

QImage AddFacePiece(const TSkinState& s, const TRect& r)
{
    // The copy leaves the face itself unchanged, and ARGB32 provides the alpha channel that the
    // colour key clears.
    QImage piece = s.bmpSkinAdd.copy(ToQRect(r)).convertToFormat(QImage::Format_ARGB32);
    if (s.HasColorMaskAdd) {
        const QRgb key =
            qRgb(RedOf(s.ColorMaskAdd), GreenOf(s.ColorMaskAdd), BlueOf(s.ColorMaskAdd));
        for (int y = 0; y < piece.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(piece.scanLine(y));
            for (int x = 0; x < piece.width(); ++x)
                if (line[x] == key) line[x] = 0;
        }
    }
    return piece;
}

// The reference is to the one bmpSkinPiece in s, so the next call overwrites it. Draw a piece
// before asking for another, or use AddFacePiece for an independent image.
const QImage& AddPiece(TSkinState& s, const TRect& r)
{
    s.bmpSkinPiece = AddFacePiece(s, r);
    return s.bmpSkinPiece;
}

void LoadLabelSkin(TScrollLabel& label, const TLabelSkin& skin, const QImage* mainFace)
{
    label.setGeometry(ToQRect(skin.BoundsRect));
    // An alignment number other than centre or right falls back to left.
    label.SetAlignment(skin.Alignment == laCenter  ? Qt::AlignHCenter
                       : skin.Alignment == laRight ? Qt::AlignRight
                                                   : Qt::AlignLeft);
    QFont font = label.font();
    font.setFamily(QString::fromStdString(skin.FontName));
    // A size of 0 or less is not valid for setPointSize; the label keeps the size it has.
    if (skin.FontSize > 0) font.setPointSize(skin.FontSize);
    font.setBold(skin.FontBold);
    label.setFont(font);
    QPalette pal = label.palette();
    pal.setColor(QPalette::WindowText, ToQColor(skin.FontColor));
    label.setPalette(pal);
    label.SetEllipses(skin.Ellipses);
    // The number from the ini is cast directly, so TDrawType must keep the numbering given at
    // TLabelSkin::DrawType; the same holds for TScrollMode and ScrollMode below.
    label.SetDrawType(static_cast<TDrawType>(skin.DrawType));
    label.SetShadowOffset(skin.ShadowOffset);
    label.SetShadowColor(ToQColor(skin.ShadowColor));
    // Delay and step before the repeat delay: its distance is computed from them.
    label.SetScrollDelay(skin.ScrollDelay);
    label.SetScrollStep(skin.ScrollStep);
    label.SetRepeatDelay(skin.ScrollRepeatDelay);
    // AutoScroll sets two switches: 1 turns on just the first, 2 just the second, and another
    // value turns both off, which also clears what an earlier skin set.
    label.SetScrollAuto(skin.AutoScroll == 1);
    label.SetScroll(skin.AutoScroll == 2);
    label.SetScrollMode(static_cast<TScrollMode>(skin.ScrollMode));
    label.SetShowAccelChar(false);
    label.SetBackBmp(mainFace);
    // The same rectangle as the geometry: the background comes from the part of the main face that
    // the label covers.
    label.SetBackRect(ToQRect(skin.BoundsRect));
}

void LoadDigitsSkin(TDigitsPanel& panel, const std::optional<TRect>& place, const QImage& strip,
                    const QImage* mainFace)
{
    // A null strip keeps the panel's current digits. The address test allows a caller to pass the
    // panel's own strip without setting it onto itself.
    if (!strip.isNull() && &strip != &panel.Digits()) panel.SetDigits(strip);
    if (!place) {
        panel.hide();
        return;
    }
    panel.SetBounds(place->Left, place->Top, place->Width(), place->Height());
    panel.SetBackBitmap(mainFace);
    panel.SetBackRect(ToQRect(*place));
    panel.show();
}

}  // namespace sorvel
