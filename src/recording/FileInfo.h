#pragma once
// What the file information window does, without the window: the texts of an MP3 file's first
// frame, and its two tags loaded into plain fields, copied between each other and written back
// (or removed) through TID3Tag.
#include <array>
#include <string>
#include <vector>

#include "recording/ID3Tag.h"
#include "recording/MPEGData.h"

namespace sorvel {

struct TID3v1Fields {
    std::string Title, Artist, Album, Year, Comment, Genre;
};

struct TID3v2Fields {
    std::string Title, Artist, Album, Year, Genre, Comment, Composer, OrigArtist, Copyright, URL,
        Encodedby, Track;
};

// The state of the window's tag controls: each tag's check box and texts.
struct TFileTags {
    bool HasV1 = false;
    TID3v1Fields V1;
    bool HasV2 = false;
    TID3v2Fields V2;
};

// The nine lines of the frame information, in the current language. The fourth line's second
// number is the number of frames: the Xing header's count, else the file size over the frame
// length.
std::vector<std::string> MPEGInfoLines(const TMPEGData& data);

// "Copy to ID3v1": the ID3v1 tag is switched on and takes title, artist, album, year and genre
// from the ID3v2 fields, and the whole ID3v2 comment.
void CopyToID3v1(TFileTags& tags);
// "Copy from ID3v1": the other way.
void CopyFromID3v1(TFileTags& tags);

class TFileInfo {
public:
    // The tags of fileName into tags, when the file exists (false, and tags untouched, when it
    // does not). Raises EFileError when it exists but cannot be opened.
    bool LoadTags(const std::string& fileName, TFileTags& tags);
    // Writes each checked tag from its fields (whether or not a text changed) and removes each
    // unchecked one, in the file last loaded; nothing without one. False when a tag could not be
    // written or removed: that tag's part of the file is left as it was. Raises EFileError when
    // the file cannot be opened.
    bool SaveTags(const TFileTags& tags);
    // ReadMPEGData on fileName and its lines.
    static std::vector<std::string> ReadMPEGInfo(const std::string& fileName);

    const std::string& FileName() const { return id3MP3_.FileName(); }

private:
    TID3Tag id3MP3_;
};

}  // namespace sorvel
