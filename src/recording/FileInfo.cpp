/*
 * Turns frame data into display lines and moves tag texts between plain fields and a TID3Tag.
 * LoadTags sets the file that a later SaveTags writes to, so it must succeed once before saving
 * has any effect. Between the two, the caller edits a TFileTags, which the copy functions change
 * in memory only. ReadMPEGInfo stands apart from this and keeps no state.
 */
#include "recording/FileInfo.h"

#include <filesystem>

#include "foundation/LanguageU.h"

namespace sorvel {

namespace {

std::string VersionText(uint8_t version)
{
    switch (version) {
        case 1:
            return "1.0";
        case 2:
            return "2.0";
        case 3:
            return "2.5";
        default:
            return UIStr[85];  // "Unknown"
    }
}

// The mask keeps the index inside the table of four: a mode of 5 is shown as 1, joint.
std::string ModeText(uint8_t mode)
{
    static constexpr int kModes[] = {107, 121, 122, 123};  // stereo, joint, dual, single
    return UIStr[kModes[mode & 3]];
}

std::string YesNo(bool yes)
{
    return UIStr[yes ? 119 : 120];
}

// With no stored count, 4180000 bytes at a frame length of 418 give 10000 frames. A frame length
// of 0 gives 0 instead of a division by zero.
int64_t FrameCount(const TMPEGData& d)
{
    if (d.Frames > 0) return d.Frames;
    return d.FrameLength > 0 ? static_cast<int64_t>(d.FileSize / d.FrameLength) : 0;
}

}  // namespace

std::vector<std::string> MPEGInfoLines(const TMPEGData& d)
{
    return {
        UIFormat(124, {static_cast<int64_t>(d.FileSize)}),
        UIFormat(125, {static_cast<int64_t>(d.Duration)}),
        UIFormat(126, {VersionText(d.Version), static_cast<int64_t>(d.Layer)}),
        UIFormat(127, {static_cast<int64_t>(d.Bitrate), FrameCount(d)}),
        UIFormat(128, {static_cast<int64_t>(d.SampleRate), ModeText(d.ChannelMode)}),
        // Protection 0 means a CRC follows each header.
        UIFormat(129, {YesNo(d.Protection == 0)}),
        UIFormat(130, {YesNo(d.Copyright != 0)}),
        UIFormat(131, {YesNo(d.Original != 0)}),
        UIFormat(132, {d.Encoder}),
    };
}

// The texts are copied at full length. The cut to the tag's field sizes, 30 bytes for a title,
// comes in WriteID3v1, where a genre missing from the list is also stored as no genre.
void CopyToID3v1(TFileTags& t)
{
    t.HasV1 = true;
    t.V1.Title = t.V2.Title;
    t.V1.Artist = t.V2.Artist;
    t.V1.Album = t.V2.Album;
    t.V1.Year = t.V2.Year;
    t.V1.Genre = t.V2.Genre;
    t.V1.Comment = t.V2.Comment;
}

// The fields ID3v1 does not have, from Composer to Track, keep what they held.
void CopyFromID3v1(TFileTags& t)
{
    t.HasV2 = true;
    t.V2.Title = t.V1.Title;
    t.V2.Artist = t.V1.Artist;
    t.V2.Album = t.V1.Album;
    t.V2.Year = t.V1.Year;
    t.V2.Genre = t.V1.Genre;
    t.V2.Comment = t.V1.Comment;
}

bool TFileInfo::LoadTags(const std::string& fileName, TFileTags& tags)
{
    std::error_code ec;
    // Returns before SetFileName, so after a failed load SaveTags still works on the file loaded
    // before.
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec)) return false;
    TID3Tag& t = id3MP3_;
    t.SetFileName(fileName);
    tags.HasV1 = t.ReadID3v1();
    // Filled by position, so the order must follow the struct: Comment comes before Genre here,
    // but after it in the ID3v2 fields below. The read has to come first, as it clears the old
    // texts and fills in the new.
    tags.V1 = {t.V1Title(), t.V1Artist(), t.V1Album(), t.V1Year(), t.V1Comment(), t.V1Genre()};
    tags.HasV2 = t.ReadID3v2();
    tags.V2 = {t.V2Title(),     t.V2Artist(),  t.V2Album(),     t.V2Year(),
               t.V2Genre(),     t.V2Comment(), t.V2Composer(),  t.V2OrigArtist(),
               t.V2Copyright(), t.V2URL(),     t.V2Encodedby(), t.V2Track()};
    return true;
}

bool TFileInfo::SaveTags(const TFileTags& tags)
{
    TID3Tag& t = id3MP3_;
    if (t.FileName().empty()) return true;
    // A delete answers false for a tag that is not there too: only one that is there can fail.
    TID3Tag present;
    // A separate object does the looking, because ReadID3v1 and ReadID3v2 clear the texts of the
    // object they are called on.
    present.SetFileName(t.FileName());
    bool ok = true;
    if (tags.HasV1) {
        t.SetV1Title(tags.V1.Title);
        t.SetV1Artist(tags.V1.Artist);
        t.SetV1Album(tags.V1.Album);
        t.SetV1Year(tags.V1.Year);
        t.SetV1Comment(tags.V1.Comment);
        t.SetV1Genre(tags.V1.Genre);
        // WriteID3v1 returns false without writing when nothing is marked as changed, which would
        // count as a failure here.
        t.TouchID3v1();
        // The call stands before ok so that it runs whatever happened earlier; a failed ID3v1
        // write does not keep the ID3v2 tag from being saved.
        ok = t.WriteID3v1() && ok;
    } else if (present.ReadID3v1()) {
        ok = t.DeleteID3v1() && ok;
    }
    if (tags.HasV2) {
        t.SetV2Title(tags.V2.Title);
        t.SetV2Artist(tags.V2.Artist);
        t.SetV2Album(tags.V2.Album);
        t.SetV2Year(tags.V2.Year);
        t.SetV2Genre(tags.V2.Genre);
        t.SetV2Comment(tags.V2.Comment);
        t.SetV2Composer(tags.V2.Composer);
        t.SetV2OrigArtist(tags.V2.OrigArtist);
        t.SetV2Copyright(tags.V2.Copyright);
        t.SetV2URL(tags.V2.URL);
        t.SetV2Encodedby(tags.V2.Encodedby);
        t.SetV2Track(tags.V2.Track);
        t.TouchID3v2();
        ok = t.WriteID3v2() && ok;
    } else if (present.ReadID3v2()) {
        ok = t.DeleteID3v2() && ok;
    }
    return ok;
}

// Uses data of its own, so the file loaded for the tags remains the one SaveTags writes.
std::vector<std::string> TFileInfo::ReadMPEGInfo(const std::string& fileName)
{
    TMPEGData data;
    ReadMPEGData(data, fileName);
    return MPEGInfoLines(data);
}

}  // namespace sorvel
