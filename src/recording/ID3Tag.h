#pragma once
// The two tags of an MP3 file: the 128-byte ID3v1 tag at its end and an ID3v2 tag (written in
// the 2.3 layout) at its start. Every operation works on the file and answers success; only a
// file that cannot be opened raises (EFileError). A tag is written by writing the whole file
// anew beside it and renaming it over the old one, so a failure leaves the old file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

// The 127 genre names in table order, the empty name first.
std::vector<std::string> GetGenreList();

// Text a tag holds one byte a character (an ID3v1 field, an ID3v2 text of encoding 0), as the
// program shows it: in the language's code page where every byte is valid in it, else Latin-1.
std::string SingleByteTagText(std::string_view bytes);

class TID3Tag {
public:
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& value) { fileName_ = value; }

#define SORVEL_ID3_PROPERTY(Name, field, flag) \
    const std::string& Name() const            \
    {                                          \
        return field;                          \
    }                                          \
    void Set##Name(const std::string& value)   \
    {                                          \
        if (value == field) return;            \
        field = value;                         \
        flag = true;                           \
    }
    SORVEL_ID3_PROPERTY(V1Title, v1_[0], v1Changed_)
    SORVEL_ID3_PROPERTY(V1Artist, v1_[1], v1Changed_)
    SORVEL_ID3_PROPERTY(V1Album, v1_[2], v1Changed_)
    SORVEL_ID3_PROPERTY(V1Year, v1_[3], v1Changed_)
    SORVEL_ID3_PROPERTY(V1Comment, v1_[4], v1Changed_)
    SORVEL_ID3_PROPERTY(V1Genre, v1_[5], v1Changed_)
    SORVEL_ID3_PROPERTY(V2Title, v2_[0], v2Changed_)
    SORVEL_ID3_PROPERTY(V2Artist, v2_[1], v2Changed_)
    SORVEL_ID3_PROPERTY(V2Album, v2_[2], v2Changed_)
    SORVEL_ID3_PROPERTY(V2Year, v2_[3], v2Changed_)
    SORVEL_ID3_PROPERTY(V2Comment, v2_[4], v2Changed_)
    SORVEL_ID3_PROPERTY(V2Genre, v2_[5], v2Changed_)
    SORVEL_ID3_PROPERTY(V2Composer, v2_[6], v2Changed_)
    SORVEL_ID3_PROPERTY(V2OrigArtist, v2_[7], v2Changed_)
    SORVEL_ID3_PROPERTY(V2Copyright, v2_[8], v2Changed_)
    SORVEL_ID3_PROPERTY(V2URL, v2_[9], v2Changed_)
    SORVEL_ID3_PROPERTY(V2Encodedby, v2_[10], v2Changed_)
    SORVEL_ID3_PROPERTY(V2Track, v2_[11], v2Changed_)
#undef SORVEL_ID3_PROPERTY

    // True when the file ends with an ID3v1 tag. Reading clears the ID3v1 change flag.
    bool ReadID3v1();
    // Writes when a V1 text changed since the last read or write; over the file's tag, or
    // appended when it has none.
    bool WriteID3v1();
    // True when the file begins with an ID3v2 tag and its frames were read. Clears the flag.
    bool ReadID3v2();
    // Writes when a V2 text changed: in the old tag's room when the new tag fits, else the
    // audio moves back to make room. A tag whose size reaches past the file's end or into its
    // ID3v1 tag is damaged: it is neither rewritten nor deleted (false), as no one can tell
    // where its audio begins.
    bool WriteID3v2();
    bool DeleteID3v1();
    bool DeleteID3v2();
    // The next write goes to the file even when no text changed: an editor that switches a tag
    // on again, with the texts it had, means the tag to be there.
    void TouchID3v1()
    {
        v1Changed_ = true;
    }
    void TouchID3v2()
    {
        v2Changed_ = true;
    }

private:
    std::string fileName_;
    std::string v1_[6];
    std::string v2_[12];
    // What the file holds for each text, as of the last read or write: the text as it was read
    // and the bytes it was read from (a v1 field, a v1 genre code, a v2 frame's body). A text
    // that is still as it was read is written back in those bytes: reading may have guessed the
    // code page, and writing it anew would turn a wrong guess into the file's text for good.
    std::string v1Read_[6], v1Bytes_[6];
    std::string v2Read_[12], v2Body_[12];
    bool v1Changed_ = false;
    bool v2Changed_ = false;
};

}  // namespace sorvel
