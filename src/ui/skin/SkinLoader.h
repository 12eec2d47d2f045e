#pragma once
// Loading a skin folder: its faces (BMP), icons (ICO), the main window's region cut from its face
// by the mask colour, and the helpers the skinned windows paint and shape themselves with.
// A load either succeeds whole or changes nothing, so a broken skin never leaves the windows half
// dressed; the default skin, and behind it a copy compiled into the program, is the fall-back.
#include <QImage>
#include <QRegion>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/skin/Skin.h"

class QPainter;
class QTemporaryDir;
class QWidget;

namespace sorvel {

class TDigitsPanel;
class TScrollLabel;

// The loaded skin: its values and its five bitmaps. The main window owns one for its whole life;
// the skinned windows read it and keep MainButtonIndex and PlayListButtonIndex up to date.
struct TSkinState : TSkinValues {
    QImage bmpSkinMain;      // the main window's face, size and region
    QImage bmpSkinMainDown;  // main window buttons held down (a copy of the face without a file)
    QImage bmpSkinPlayList;  // pieces of the play-list window
    QImage bmpSkinAdd;       // state faces, thumbs, pressed play-list buttons; kept when absent
    QImage bmpSkinPiece;     // work picture: one piece of bmpSkinAdd at a time (AddPiece)

    // The digit strips of the elapsed time and the clock; a skin without them keeps the earlier.
    QImage NumsStrip, ClockNumsStrip;
    // The station tree's 16 x 16 icons, in image-index order.
    std::vector<QImage> TreeIcons;
    // The notification-area state icons 1 to 8 (connecting, playing, paused, stopped, sound on,
    // muted, recording, not recording), as many as were found.
    std::vector<QImage> TrayIcons;
    // The main window's shape in window coordinates (its whole rectangle without a mask colour).
    QRegion MainRegion;
    std::string Folder;  // the loaded skin folder, with a trailing "/"

    // Keeps the extracted compiled-in skin alive while it is the loaded one.
    std::shared_ptr<QTemporaryDir> ExtractedFolder;
};

// The tool-tip font, which several font keys default to. Needs the application object.
THintFont SystemHintFont();

// Applies the skin in folder (with a trailing "/") to state; false (state unchanged) when the
// folder or skin.ini is missing, a needed face is missing or damaged, or a rectangle lies
// outside its face.
bool LoadSkin(const std::string& folder, TSkinState& state, const THintFont& hint);

// Loads Skins/<name> (found case-insensitively), else the default skin, else the copy compiled
// into the program. Returns the name loaded ("Default" for a fall-back); "" only when even the
// compiled-in copy failed.
std::string LoadSkinByName(const std::string& name, TSkinState& state, const THintFont& hint);
// The names of the skins to offer: the subfolders of Skins/.
std::vector<std::string> ListSkins();
// How the skins menu names a skin folder: the current language's [Skins] text for it, else the
// folder's name in words ("night_blue" as "Night Blue").
std::string SkinDisplayName(const std::string& folder);

// The region of a window of the given size cut from face: every pixel of the scanned part that
// has exactly maskColor is left out. cropType 0 scans the whole window, 1 everything outside r,
// 2 the four corner blocks outside r's rows and columns, any other nothing.
QRegion RegionFromBitmap(const QImage& face, QSize window, TColor maskColor, int cropType,
                         const TRect& r);
// The play-list window's region for its current size from what is painted on it (canvas);
// nullopt when the skin gives it no mask colour.
std::optional<QRegion> PlayListFormRegion(const TSkinState& state, const QImage& canvas,
                                          QSize window);
void SetRectRegion(QWidget& window, int width, int height);

// Fills dest with copies of the piece src of source; the last column and row may reach past
// dest's right and bottom by less than one piece.
void TileDraw(QPainter& dest, const TRect& destRect, const QImage& source, const TRect& src);

// Copies the piece r of bmpSkinAdd into bmpSkinPiece, transparent in "ColorMask_Add" when the
// skin gives it, and returns it.
const QImage& AddPiece(TSkinState& state, const TRect& r);
// The same piece for a window that only reads the skin.
QImage AddFacePiece(const TSkinState& state, const TRect& r);

// A label section onto one of the main window's labels, over the main face. The labels show data
// (station names, states), so "&" is shown as it stands.
void LoadLabelSkin(TScrollLabel& label, const TLabelSkin& skin, const QImage* mainFace);
// A digit read-out: shown at place over the main face with the given strip, hidden without place.
void LoadDigitsSkin(TDigitsPanel& panel, const std::optional<TRect>& place, const QImage& strip,
                    const QImage* mainFace);

inline QRect ToQRect(const TRect& r)
{
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}
inline QColor ToQColor(TColor c)
{
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

}  // namespace sorvel
