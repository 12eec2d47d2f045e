#pragma once
// The skin description: skin.ini read into plain values, and the geometry the skinned windows
// derive from them (thumb places, docking, the play-list scroll thumb). Nothing here needs a
// display or Qt; the pictures and regions are in SkinLoader.h.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class IniFile;

// Right and bottom are exclusive, as in skin.ini.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    // A reversed or flat rectangle holds no pixels.
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool IsZero() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
    bool operator==(const TRect&) const = default;
};

// red + green * 256 + blue * 65536
using TColor = uint32_t;
constexpr TColor RGBColor(int r, int g, int b)
{
    return TColor(r & 255) | TColor(g & 255) << 8 | TColor(b & 255) << 16;
}
constexpr int RedOf(TColor c)
{
    return c & 255;
}
constexpr int GreenOf(TColor c)
{
    return (c >> 8) & 255;
}
constexpr int BlueOf(TColor c)
{
    return (c >> 16) & 255;
}

// The largest coordinate a skin may give, either way.
inline constexpr int kSkinCoordLimit = 1 << 20;
// "left,top,right,bottom"; missing fields are 0, a field that is not an integer is 0, a field
// beyond kSkinCoordLimit is kSkinCoordLimit.
TRect StrToRect(std::string_view s);
// "red,green,blue"; a lone number is the blue part, each part keeps its low 8 bits.
TColor StrToColor(std::string_view s);
// A channel label without its own place sits on its button, inset at the left and top.
TRect LabelRectFromButton(const TRect& r);

// Indices of MainFormRects.
enum TMainRect : int {
    mrNum1 = 0,  // .. mrNum1 + 9: the ten channel buttons
    mrPageUp = 10,
    mrPageDown,
    mrMainMenu,
    mrHide,
    mrClose,
    mrRecord,
    mrOpenFile,
    mrPlayListFormShow,
    mrMute,
    mrPrevious,
    mrStop,
    mrPause,
    mrPlay,
    mrNext,
    mrAddVolume,
    mrDecVolume,
    mrMP3,
    mrAbout,
    mrWebsite,
    mrVoiceClock,
    mrMulti,  // 30: the last button on the main face
    // faces in add.bmp: second states of toggle buttons and the slider thumbs
    mrRecordOn = 31,
    mrRecordOnDown,
    mrPlayOn,
    mrPlayOnDown,
    mrMuteOn,
    mrMuteOnDown,
    mrMP3On,
    mrMP3OnDown,
    mrPlayListFormHide,
    mrPlayListFormHideDown,
    mrVolumeMove,
    mrVolumeMoveDown,
    mrEquationMove,
    mrEquationMoveDown,
    mrProgressMove,
    mrProgressMoveDown,
    // the slider tracks on the window
    mrVolumeBar = 47,
    mrEquationBar,
    mrProgressBar,
    // where the state pictures go
    mrPlayState = 50,
    mrSoundState,
    mrRecordState,
    // state faces in add.bmp
    mrReady = 53,
    mrPause2,
    mrInfoBar = 55,
};
constexpr int kMainFormRectCount = 56;
constexpr int kMainButtonCount = 31;  // MainFormRects 0 to 30

// Indices of PlayListFormRects.
enum TPlayListRect : int {
    prTopLeft = 0,
    prTopLeftTile,
    prTopMiddleTitle,
    prTopRightTile,
    prTopRight,
    prBottomLeft,
    prBottomMiddleTile,
    prBottomRight,
    prLeftTop,
    prLeftMiddleTile,
    prLeftBottom,
    prRightTop = 14,
    prRightMiddleTile,
    prRightBottom,
    prScrollBarOrbit,
    prScrollMove = 18,
    prScrollMoveDown = 21,
    prRect = 22,
};
constexpr int kPlayListFormRectCount = 23;
constexpr int kPlayListButtonCount = 9;

// Where a key of MainFormRects or PlayListFormRects is read from; a null key is not read.
struct TRectKey {
    const char* Section;
    const char* Key;
    // In which picture a non-empty rectangle must lie: the window's own face, the add face.
    enum { Window, AddFace } Face;
};
extern const std::array<TRectKey, kMainFormRectCount> MainFormRectKeys;
extern const std::array<TRectKey, kPlayListFormRectCount> PlayListFormRectKeys;
// "bAddRadio" .. "bScrollDown"; the pressed faces are the same names with "_Down" in [AddFace].
extern const std::array<const char*, kPlayListButtonCount> PlayListButtonNames;

// The fonts that default to the system's tool-tip font.
struct THintFont {
    std::string Name;
    int Size = 9;
};

enum TLabelAlignment { laLeft = 0, laCenter = 1, laRight = 2 };

// One label section ([NameLabel], [StateLabel], ...), as read.
struct TLabelSkin {
    TRect BoundsRect;
    int Alignment = laLeft;
    std::string FontName;
    int FontSize = 9;
    TColor FontColor = 0;
    bool FontBold = false;
    bool Ellipses = false;
    int DrawType = 0;  // 0 none, 1 lowered, 2 raised, 3 shadow
    int ShadowOffset = 1;
    TColor ShadowColor = RGBColor(255, 255, 255);
    int ScrollDelay = 150;
    int ScrollStep = 3;
    int ScrollRepeatDelay = 0;
    int AutoScroll = 0;  // 1 scroll when the text does not fit, 2 always, other: never
    int ScrollMode = 0;  // 0 left to right, 1 right to left, 2 top to bottom, 3 bottom to top
};

// [Tree] and [List]: the station tree and the local play list.
struct TTreeSkin {
    std::string FontName;
    int FontSize = 9;
    TColor FontColor = 0;
    TColor Color = RGBColor(255, 255, 255);
    TColor PlayingItemFontColor = RGBColor(0, 174, 239);
    TColor SelectedItemFontColor = RGBColor(255, 255, 255);
    TColor SelectedItemBackColor = RGBColor(8, 36, 107);
};

// The tree icons named in [Skin]: index, key and the standard file name.
struct TTreeIconKey {
    const char* Key;
    const char* DefaultFile;
};
extern const std::array<TTreeIconKey, 10> TreeIconKeys;
constexpr int kStateIconCount = 8;  // 1.ico .. 8.ico

// The values of a skin: what skin.ini says, and the state the windows keep from it. Names are
// those the painting and mouse code of the two skinned windows read.
struct TSkinValues {
    // [Skin] face files, relative to the skin folder
    std::string FaceMainForm = "main.bmp";
    std::string FacePlayListForm = "playlist.bmp";
    std::string FaceMainFormDown = "main_down.bmp";
    std::string FaceAdd = "add.bmp";
    std::string FaceNums = "nums.bmp";
    std::string FaceClockNums = "nums_clock.bmp";

    // pieces of add.bmp are drawn transparent in this colour when it is given
    bool HasColorMaskAdd = false;
    TColor ColorMaskAdd = RGBColor(255, 255, 255);

    // the main window's region: cut from main.bmp when a mask colour is given
    bool MainCropRegion = false;
    TColor MainMaskColor = RGBColor(255, 255, 255);
    int MainCropType = 1;
    TRect MainNotCropRect;

    std::array<TRect, kMainFormRectCount> MainFormRects{};
    int MainButtonIndex = -1;
    int VolumeBarOrientation = 0;  // 0 left to right, 1 right to left, 2 top to bottom, 3 up
    int EquationBarOrientation = 0;
    int ProgressBarOrientation = 0;
    int SkinStepNum = 40;

    // channel labels 1 to 10: their own place, or their button's
    std::array<TRect, 10> NumLabelRects{};
    std::string NumsFontName;
    int NumsFontSize = 9;
    TColor NumsFontColor = 0;
    bool NumsFontBold = true;

    // [NameLabel] (radio name and volume text share it), [StateLabel], [SpeedLabel],
    // [ElapsedLabel], [ClockLabel]
    TLabelSkin NameLabel, StateLabel, SpeedLabel, ElapsedLabel, ClockLabel;
    // the digit read-outs are shown only where the skin places them
    std::optional<TRect> ElapsedTimeRect, ClockRect;

    std::array<TRect, kPlayListFormRectCount> PlayListFormRects{};
    std::array<TRect, kPlayListButtonCount> PlayListButtonFaces{};
    std::array<TRect, kPlayListButtonCount> PlayListButtonRects{};
    std::array<TRect, kPlayListButtonCount> PlayListButtonDownFaces{};
    int PlayListButtonIndex = -1;
    bool PlayListFormCanZoom = true;
    bool PlayListCropRegion = false;
    TColor PlayListMaskColor = RGBColor(255, 0, 255);
    TRect PlayListNotCropRect;
    int PlayListCropType = 1;
    int PlayListRegionWidth = 0, PlayListRegionHeight = 0;
    // as read; the loader raises them to the play-list face's size
    int SkinFormMinWidth = 0, SkinFormMinHeight = 0;
    TRect ZoomMove;  // width and height of the resize grip in its first two numbers
    int SkinMoveResizeStyle = 0;
    bool SkinLockPlayListForm = false;
    int SkinPlayListFormAlign = 0;  // 1 left, 2 right, 3 above, 4 below the main window

    // the item colours of the station tree (Tree.PlayingItemFontColor, ...) and of the local
    // play list
    TTreeSkin Tree, List;
};

// Reads every key of skin.ini. Keys that keep an earlier skin's value when absent
// ("MoveResizeStyle", "LockPlayListForm") take it from previous.
TSkinValues ReadSkinValues(const IniFile& ini, const TSkinValues& previous, const THintFont& hint);

// Where a slider thumb sits across its track: horizontal tracks (orientation 0, 1) centre the
// thumb vertically, vertical ones horizontally. The progress thumb with an unknown orientation
// stays at thumb; the volume and equalizer thumbs take every other orientation as vertical.
TRect CenterThumb(int orientation, const TRect& track, const TRect& thumb, bool isProgress);
// The play-list window's place when it docks to the main window (align 1 left, 2 right, 3 above,
// 4 below); any other align leaves it as it is.
TRect DockPlayList(int align, const TRect& mainWindow, const TRect& playList, int minWidth,
                   int minHeight);
// Left of the play-list window's scroll thumb: centred on the track, which moves with the
// window's right edge.
int ScrollThumbLeft(int windowWidth, int faceWidth, const TRect& track, int thumbWidth);

// The subfolders of folder (not "." or ".."), sorted case-insensitively.
std::vector<std::string> ListSubfolders(const std::string& folder);

}  // namespace sorvel
