#include "ui/skin/Skin.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/IniFile.h"
#include "platform/PascalStr.h"

namespace sorvel {

const std::array<TRectKey, kMainFormRectCount> MainFormRectKeys = {{
    {"MainForm", "bNum1", TRectKey::Window},
    {"MainForm", "bNum2", TRectKey::Window},
    {"MainForm", "bNum3", TRectKey::Window},
    {"MainForm", "bNum4", TRectKey::Window},
    {"MainForm", "bNum5", TRectKey::Window},
    {"MainForm", "bNum6", TRectKey::Window},
    {"MainForm", "bNum7", TRectKey::Window},
    {"MainForm", "bNum8", TRectKey::Window},
    {"MainForm", "bNum9", TRectKey::Window},
    {"MainForm", "bNum10", TRectKey::Window},
    {"MainForm", "bPageUp", TRectKey::Window},
    {"MainForm", "bPageDown", TRectKey::Window},
    {"MainForm", "bMainMenu", TRectKey::Window},
    {"MainForm", "bHide", TRectKey::Window},
    {"MainForm", "bClose", TRectKey::Window},
    {"MainForm", "bRecord", TRectKey::Window},
    {"MainForm", "bOpenFile", TRectKey::Window},
    {"MainForm", "bPlayListFormShow", TRectKey::Window},
    {"MainForm", "bMute", TRectKey::Window},
    {"MainForm", "bPrevious", TRectKey::Window},
    {"MainForm", "bStop", TRectKey::Window},
    {"MainForm", "bPause", TRectKey::Window},
    {"MainForm", "bPlay", TRectKey::Window},
    {"MainForm", "bNext", TRectKey::Window},
    {"MainForm", "bAddVolume", TRectKey::Window},
    {"MainForm", "bDecVolume", TRectKey::Window},
    {"MainForm", "bMP3", TRectKey::Window},
    {"MainForm", "bAbout", TRectKey::Window},
    {"MainForm", "bWebsite", TRectKey::Window},
    {"MainForm", "bVoiceClock", TRectKey::Window},
    {"MainForm", "bMulti", TRectKey::Window},
    {"AddFace", "bRecord", TRectKey::AddFace},
    {"AddFace", "bRecord_Down", TRectKey::AddFace},
    {"AddFace", "bPlay", TRectKey::AddFace},
    {"AddFace", "bPlay_Down", TRectKey::AddFace},
    {"AddFace", "bMute", TRectKey::AddFace},
    {"AddFace", "bMute_Down", TRectKey::AddFace},
    {"AddFace", "bMP3", TRectKey::AddFace},
    {"AddFace", "bMP3_Down", TRectKey::AddFace},
    {"AddFace", "bPlayListFormHide", TRectKey::AddFace},
    {"AddFace", "bPlayListFormHide_Down", TRectKey::AddFace},
    {"AddFace", "bVolumeMove", TRectKey::AddFace},
    {"AddFace", "bVolumeMove_Down", TRectKey::AddFace},
    {"AddFace", "bEquationMove", TRectKey::AddFace},
    {"AddFace", "bEquationMove_Down", TRectKey::AddFace},
    {"AddFace", "bProgressMove", TRectKey::AddFace},
    {"AddFace", "bProgressMove_Down", TRectKey::AddFace},
    {"VolumeBar", "BoundsRect", TRectKey::Window},
    {"EquationBar", "BoundsRect", TRectKey::Window},
    {"ProgressBar", "BoundsRect", TRectKey::Window},
    {"MainForm", "sPlayState", TRectKey::Window},
    {"MainForm", "sSoundState", TRectKey::Window},
    {"MainForm", "sRecordState", TRectKey::Window},
    {"AddFace", "sReady", TRectKey::AddFace},
    {"AddFace", "sPause", TRectKey::AddFace},
    {"MainForm", "InfoBar", TRectKey::Window},
}};

const std::array<TRectKey, kPlayListFormRectCount> PlayListFormRectKeys = {{
    {"PlayListForm", "top_left", TRectKey::Window},
    {"PlayListForm", "top_left_tile", TRectKey::Window},
    {"PlayListForm", "top_middle_title", TRectKey::Window},
    {"PlayListForm", "top_right_tile", TRectKey::Window},
    {"PlayListForm", "top_right", TRectKey::Window},
    {"PlayListForm", "bottom_left", TRectKey::Window},
    {"PlayListForm", "bottom_middle_tile", TRectKey::Window},
    {"PlayListForm", "bottom_right", TRectKey::Window},
    {"PlayListForm", "left_top", TRectKey::Window},
    {"PlayListForm", "left_middle_tile", TRectKey::Window},
    {"PlayListForm", "left_bottom", TRectKey::Window},
    {nullptr, nullptr, TRectKey::Window},
    {nullptr, nullptr, TRectKey::Window},
    {nullptr, nullptr, TRectKey::Window},
    {"PlayListForm", "right_top", TRectKey::Window},
    {"PlayListForm", "right_middle_tile", TRectKey::Window},
    {"PlayListForm", "right_bottom", TRectKey::Window},
    {"PlayListForm", "ScrollBarOrbit", TRectKey::Window},
    {"AddFace", "bScrollMove", TRectKey::AddFace},
    {nullptr, nullptr, TRectKey::Window},
    {nullptr, nullptr, TRectKey::Window},
    {"AddFace", "bScrollMove_Down", TRectKey::AddFace},
    {"PlayListForm", "Rect", TRectKey::Window},
}};

const std::array<const char*, kPlayListButtonCount> PlayListButtonNames = {
    "bAddRadio",   "bAddGroup",          "bModify",   "bDel",        "bFind",
    "bSetChannel", "bPlayListFormClose", "bScrollUp", "bScrollDown",
};

const std::array<TTreeIconKey, 10> TreeIconKeys = {{
    {"Radio_Icon", "radio.ico"},
    {"SubGroup_Icon", "group.ico"},
    {"Pick_Icon", "pick.ico"},
    {"Recently_Icon", "recently.ico"},
    {"TV_Icon", "tv.ico"},
    {"MyLibrary_Icon", "mylibrary.ico"},
    {"Genre_Icon", "genre.ico"},
    {"Country_Icon", "country.ico"},
    {"Composite_Icon", "composite.ico"},
    {"NetRadio_Icon", "netradio.ico"},
}};

TRect StrToRect(std::string_view s)
{
    int fields[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const size_t comma = s.find(',');
        // No picture or window is this large; a number near the integer limit would overflow
        // the sums that place pieces, labels and regions.
        fields[i] =
            std::clamp(StrToIntDef(Trim(s.substr(0, comma)), 0), -kSkinCoordLimit, kSkinCoordLimit);
        if (comma == std::string_view::npos) break;  // the later fields stay 0
        s.remove_prefix(comma + 1);
    }
    return {fields[0], fields[1], fields[2], fields[3]};
}

TColor StrToColor(std::string_view s)
{
    // Red and green are taken only before a comma; what is left is blue.
    auto part = [&s]() {
        const size_t comma = s.find(',');
        if (comma == std::string_view::npos) return 0;
        const int v = StrToIntDef(Trim(s.substr(0, comma)), 0);
        s.remove_prefix(comma + 1);
        return v;
    };
    const int red = part();
    const int green = part();
    const int blue = StrToIntDef(Trim(s), 0);
    return RGBColor(red, green, blue);
}

TRect LabelRectFromButton(const TRect& r)
{
    return {r.Left + 1, r.Top + 1, r.Right, r.Bottom};
}

namespace {

TRect ReadRect(const IniFile& ini, std::string_view section, std::string_view key)
{
    return StrToRect(ini.ReadString(section, key, "0,0,0,0"));
}

std::optional<TRect> ReadOptionalRect(const IniFile& ini, std::string_view section,
                                      std::string_view key)
{
    if (!ini.ValueExists(section, key)) return std::nullopt;
    return ReadRect(ini, section, key);
}

TColor ReadColor(const IniFile& ini, std::string_view section, std::string_view key, TColor def)
{
    if (!ini.ValueExists(section, key)) return def;
    return StrToColor(ini.ReadString(section, key, ""));
}

TLabelSkin ReadLabel(const IniFile& ini, std::string_view section, const THintFont& hint)
{
    TLabelSkin l;
    l.BoundsRect = ReadRect(ini, section, "BoundsRect");
    l.Alignment = ini.ReadInteger(section, "Alignment", 0);
    if (l.Alignment != laCenter && l.Alignment != laRight) l.Alignment = laLeft;
    l.FontName = ini.ReadString(section, "FontName", hint.Name);
    l.FontSize = ini.ReadInteger(section, "FontSize", hint.Size);
    l.FontColor = ReadColor(ini, section, "FontColor", 0);
    l.FontBold = ini.ReadInteger(section, "FontBold", 0) == 1;
    l.Ellipses = ini.ReadBool(section, "Elipses", false);
    l.DrawType = ini.ReadInteger(section, "DrawType", 0);
    if (l.DrawType < 1 || l.DrawType > 3) l.DrawType = 0;
    l.ShadowOffset = ini.ReadInteger(section, "ShadowOffset", 1);
    l.ShadowColor = ReadColor(ini, section, "ShadowColor", RGBColor(255, 255, 255));
    l.ScrollDelay = ini.ReadInteger(section, "ScrollDelay", 150);
    l.ScrollStep = ini.ReadInteger(section, "ScrollStep", 3);
    l.ScrollRepeatDelay = ini.ReadInteger(section, "ScrollRepeatDelay", 0);
    l.AutoScroll = ini.ReadInteger(section, "AutoScroll", 0);
    // 1 right to left, 2 top to bottom, 3 bottom to top, anything else left to right
    l.ScrollMode = ini.ReadInteger(section, "ScrollMode", 1);
    if (l.ScrollMode < 1 || l.ScrollMode > 3) l.ScrollMode = 0;
    return l;
}

TTreeSkin ReadTree(const IniFile& ini, std::string_view section, const TTreeSkin& def)
{
    TTreeSkin t;
    t.FontName = ini.ReadString(section, "FontName", def.FontName);
    t.FontSize = ini.ReadInteger(section, "FontSize", def.FontSize);
    t.FontColor = ReadColor(ini, section, "FontColor", def.FontColor);
    t.Color = ReadColor(ini, section, "Color", def.Color);
    t.PlayingItemFontColor =
        ReadColor(ini, section, "PlayingItemFontColor", def.PlayingItemFontColor);
    t.SelectedItemFontColor =
        ReadColor(ini, section, "SelectedItemFontColor", def.SelectedItemFontColor);
    t.SelectedItemBackColor =
        ReadColor(ini, section, "SelectedItemBackColor", def.SelectedItemBackColor);
    return t;
}

}  // namespace

TSkinValues ReadSkinValues(const IniFile& ini, const TSkinValues& previous, const THintFont& hint)
{
    TSkinValues v;
    constexpr std::string_view skin = "Skin", mainForm = "MainForm", addFace = "AddFace",
                               playList = "PlayListForm";

    v.FaceMainForm = ini.ReadString(skin, "Face_MainForm", "main.bmp");
    v.FacePlayListForm = ini.ReadString(skin, "Face_PlayListForm", "playlist.bmp");
    v.FaceMainFormDown = ini.ReadString(skin, "Face_MainForm_Down", "main_down.bmp");
    v.FaceAdd = ini.ReadString(skin, "Face_Add", "add.bmp");
    v.FaceNums = ini.ReadString(skin, "Face_Nums", "nums.bmp");
    v.FaceClockNums = ini.ReadString(skin, "Face_ClockNums", "nums_clock.bmp");

    v.HasColorMaskAdd = ini.ValueExists(skin, "ColorMask_Add");
    v.ColorMaskAdd = ReadColor(ini, skin, "ColorMask_Add", RGBColor(255, 255, 255));
    v.PlayListFormCanZoom = ini.ReadBool(skin, "PlayListFormCanZoom", true);
    v.MainCropRegion = ini.ValueExists(skin, "ColorMask_MainForm");
    v.MainMaskColor = ReadColor(ini, skin, "ColorMask_MainForm", RGBColor(255, 255, 255));
    if (v.MainCropRegion) {
        v.MainCropType = ini.ReadInteger(skin, "CropRegionType_MainForm", 1);
        v.MainNotCropRect = ReadRect(ini, skin, "NotCropRegion_MainForm");
    }
    v.PlayListCropRegion = ini.ValueExists(skin, "ColorMask_PlayListForm");
    v.PlayListMaskColor = ReadColor(ini, skin, "ColorMask_PlayListForm", RGBColor(255, 0, 255));
    v.PlayListNotCropRect = ReadRect(ini, skin, "NotCropRegion_PlayListForm");
    v.PlayListCropType = ini.ReadInteger(skin, "CropRegionType_PlayListForm", 1);
    v.SkinMoveResizeStyle = ini.ReadInteger(skin, "MoveResizeStyle", previous.SkinMoveResizeStyle);
    v.SkinLockPlayListForm = ini.ReadBool(skin, "LockPlayListForm", previous.SkinLockPlayListForm);
    v.SkinPlayListFormAlign = ini.ReadInteger(skin, "PlayListFormAlign", 0);

    for (int i = 0; i < kMainFormRectCount; ++i)
        v.MainFormRects[i] = ReadRect(ini, MainFormRectKeys[i].Section, MainFormRectKeys[i].Key);
    // 0 means the standard 40 steps; more than 100 would make a step of 0 volume.
    v.SkinStepNum = ini.ReadInteger(mainForm, "StepNum", 40);
    if (v.SkinStepNum == 0) v.SkinStepNum = 40;
    v.SkinStepNum = std::clamp(v.SkinStepNum, 1, 100);
    v.VolumeBarOrientation = ini.ReadInteger("VolumeBar", "Orientation", 0);
    v.EquationBarOrientation = ini.ReadInteger("EquationBar", "Orientation", 0);
    v.ProgressBarOrientation = ini.ReadInteger("ProgressBar", "Orientation", 0);

    for (int n = 1; n <= 10; ++n) {
        const auto own = ReadOptionalRect(ini, mainForm, "NumLabel" + std::to_string(n));
        v.NumLabelRects[n - 1] = own ? *own : LabelRectFromButton(v.MainFormRects[n - 1]);
    }
    v.NameLabel = ReadLabel(ini, "NameLabel", hint);
    v.StateLabel = ReadLabel(ini, "StateLabel", hint);
    v.SpeedLabel = ReadLabel(ini, "SpeedLabel", hint);
    v.ElapsedLabel = ReadLabel(ini, "ElapsedLabel", hint);
    v.ClockLabel = ReadLabel(ini, "ClockLabel", hint);
    v.ElapsedTimeRect = ReadOptionalRect(ini, mainForm, "sElapsedTime");
    v.ClockRect = ReadOptionalRect(ini, mainForm, "sClock");
    v.NumsFontName = ini.ReadString(mainForm, "NumsFontName", hint.Name);
    v.NumsFontSize = ini.ReadInteger(mainForm, "NumsFontSize", hint.Size);
    v.NumsFontColor = ReadColor(ini, mainForm, "NumsFontColor", 0);
    v.NumsFontBold = ini.ReadBool(mainForm, "NumsFontBold", true);

    for (int i = 0; i < kPlayListFormRectCount; ++i)
        if (PlayListFormRectKeys[i].Key)
            v.PlayListFormRects[i] =
                ReadRect(ini, PlayListFormRectKeys[i].Section, PlayListFormRectKeys[i].Key);
    for (int i = 0; i < kPlayListButtonCount; ++i) {
        const std::string name = PlayListButtonNames[i];
        v.PlayListButtonFaces[i] = ReadRect(ini, playList, name);
        v.PlayListButtonDownFaces[i] = ReadRect(ini, addFace, name + "_Down");
    }
    v.PlayListButtonRects = v.PlayListButtonFaces;
    v.SkinFormMinWidth = ini.ReadInteger(playList, "FormMinWidth", 0);
    v.SkinFormMinHeight = ini.ReadInteger(playList, "FormMinHeight", 0);
    v.ZoomMove = ReadRect(ini, playList, "ZoomMove");

    TTreeSkin treeDefault;
    treeDefault.FontName = hint.Name;
    treeDefault.FontSize = hint.Size;
    v.Tree = ReadTree(ini, "Tree", treeDefault);
    v.List = ReadTree(ini, "List", v.Tree);
    return v;
}

TRect CenterThumb(int orientation, const TRect& track, const TRect& thumb, bool isProgress)
{
    TRect r = thumb;
    if (orientation == 0 || orientation == 1) {
        r.Top = track.Top - (thumb.Height() - track.Height()) / 2;
    } else if (!isProgress || orientation == 2 || orientation == 3) {
        r.Left = track.Left - (thumb.Width() - track.Width()) / 2;
    }
    r.Right = r.Left + thumb.Width();
    r.Bottom = r.Top + thumb.Height();
    return r;
}

TRect DockPlayList(int align, const TRect& mainWindow, const TRect& playList, int minWidth,
                   int minHeight)
{
    int left = playList.Left, top = playList.Top;
    int width = playList.Width(), height = playList.Height();
    switch (align) {
        case 1:
        case 2:
            left = align == 1 ? mainWindow.Left - width : mainWindow.Right;
            top = mainWindow.Top;
            if (mainWindow.Height() >= minHeight) height = mainWindow.Height();
            break;
        case 3:
        case 4:
            left = mainWindow.Left;
            top = align == 3 ? mainWindow.Top - height : mainWindow.Bottom;
            if (mainWindow.Width() >= minWidth) width = mainWindow.Width();
            break;
        default:
            break;
    }
    return {left, top, left + width, top + height};
}

int ScrollThumbLeft(int windowWidth, int faceWidth, const TRect& track, int thumbWidth)
{
    return (windowWidth - faceWidth) + track.Left + (track.Width() - thumbWidth) / 2;
}

std::vector<std::string> ListSubfolders(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_directory(ec)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    return names;
}

}  // namespace sorvel
