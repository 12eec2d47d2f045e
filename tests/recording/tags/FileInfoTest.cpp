// The file information window's logic: the frame information as text, and tags edited through
// it read back by the tag reader, with the audio untouched.
#include "recording/FileInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace sorvel {
namespace {

using test::ReadBytes;
using test::TempDir;
using Lines = std::vector<std::string>;

// Frames of MPEG-1 Layer III, 128 kbit/s, 44100 Hz, joint stereo, no CRC: 417 bytes each.
std::string Frames(int count)
{
    std::string frame(417, '\0');
    frame.replace(0, 4, "\xFF\xFB\x90\x44", 4);
    for (size_t i = 4; i < frame.size(); ++i) frame[i] = char((i * 13 + 5) & 0x7F);
    std::string audio;
    for (int i = 0; i < count; ++i) audio += frame;
    return audio;
}

TEST(FileInfoLines, DescribeTheFirstFrame)
{
    TMPEGData cbr;
    cbr.FileSize = 41700;
    cbr.Duration = 2;
    cbr.Version = 1;
    cbr.Layer = 3;
    cbr.SampleRate = 44100;
    cbr.Bitrate = 128;
    cbr.ChannelMode = 1;
    cbr.Protection = 1;
    cbr.Original = 1;
    cbr.FrameLength = 417;
    TMPEGData xing = cbr;
    xing.Version = 3;
    xing.ChannelMode = 3;
    xing.Protection = 0;
    xing.Copyright = 1;
    xing.Frames = 250;
    xing.Encoder = "Audio Catalyst VBR";

    struct Case {
        const char* name;
        TMPEGData data;
        Lines lines;
    };
    const Case cases[] = {
        {"cbr",
         cbr,
         {"Size: 41700 bytes", "Length: 2 seconds", "MPEG 1.0 layer 3",
          "128 kbit, 100 frames",  // the file size over the frame length
          "44100 Hz Joint-Stereo", "CRCs: No", "Copyrighted: No", "Original: Yes", "Encoder: "}},
        {"xing",
         xing,
         {"Size: 41700 bytes", "Length: 2 seconds", "MPEG 2.5 layer 3",
          "128 kbit, 250 frames",  // the count the Xing header gives
          "44100 Hz Single-Channel", "CRCs: Yes", "Copyrighted: Yes", "Original: Yes",
          "Encoder: Audio Catalyst VBR"}},
        {"no frame",
         TMPEGData{},
         {"Size: 0 bytes", "Length: 0 seconds", "MPEG Unknown layer 0", "0 kbit, 0 frames",
          "0 Hz Stereo", "CRCs: Yes", "Copyrighted: No", "Original: No", "Encoder: "}},
    };
    for (const Case& c : cases) EXPECT_EQ(MPEGInfoLines(c.data), c.lines) << c.name;
}

TEST(FileInfo, EditedTagsReadBackAndTheAudioStaysAsItWas)
{
    TempDir dir;
    const std::string audio = Frames(100);
    const std::string file = dir.Write("song.mp3", audio);

    EXPECT_EQ(TFileInfo::ReadMPEGInfo(file)[0], "Size: 41700 bytes");
    EXPECT_EQ(TFileInfo::ReadMPEGInfo(file)[4], "44100 Hz Joint-Stereo");

    TFileInfo info;
    TFileTags tags;
    ASSERT_TRUE(info.LoadTags(file, tags));
    EXPECT_FALSE(tags.HasV1);
    EXPECT_FALSE(tags.HasV2);

    tags.HasV2 = true;
    tags.V2.Title = "\xE4\xB8\xAD\xE5\x9B\xBD\xE4\xB9\x8B\xE5\xA3\xB0";  // 中国之声
    tags.V2.Artist = "Night Desk";
    tags.V2.Genre = "Jazz";
    tags.V2.Comment = "first line\nsecond line";
    tags.V2.Track = "7";
    CopyToID3v1(tags);  // switches ID3v1 on with the same texts
    tags.V1.Title = "China Voice";
    EXPECT_TRUE(info.SaveTags(tags));

    TID3Tag reader;
    reader.SetFileName(file);
    ASSERT_TRUE(reader.ReadID3v1());
    EXPECT_EQ(reader.V1Title(), "China Voice");
    EXPECT_EQ(reader.V1Artist(), "Night Desk");
    EXPECT_EQ(reader.V1Genre(), "Jazz");
    ASSERT_TRUE(reader.ReadID3v2());
    EXPECT_EQ(reader.V2Title(), tags.V2.Title);
    EXPECT_EQ(reader.V2Comment(), "first line\nsecond line");
    EXPECT_EQ(reader.V2Track(), "7");

    // What the window shows after a reload is what was saved.
    TFileTags reloaded;
    ASSERT_TRUE(info.LoadTags(file, reloaded));
    EXPECT_TRUE(reloaded.HasV1 && reloaded.HasV2);
    EXPECT_EQ(reloaded.V2.Title, tags.V2.Title);
    EXPECT_EQ(reloaded.V1.Comment, "first line\nsecond line");

    // Unchecking ID3v1 removes it; checking it again with its old texts puts it back.
    reloaded.HasV1 = false;
    EXPECT_TRUE(info.SaveTags(reloaded));
    EXPECT_FALSE(reader.ReadID3v1());
    reloaded.HasV1 = true;
    EXPECT_TRUE(info.SaveTags(reloaded));
    ASSERT_TRUE(reader.ReadID3v1());
    EXPECT_EQ(reader.V1Title(), "China Voice");

    // Without both tags the file is its audio again.
    reloaded.HasV1 = reloaded.HasV2 = false;
    EXPECT_TRUE(info.SaveTags(reloaded));
    EXPECT_EQ(ReadBytes(file), audio);
}

// A tag that cannot be written is reported, and the file keeps every byte.
TEST(FileInfo, AFailedTagWriteIsReportedAndLeavesTheFile)
{
    TempDir dir;
    // An ID3v2 header that claims more than the file holds, in front of real frames.
    const std::string bytes = std::string("ID3\3\0\0\0\0\x7F\x7F", 10) + Frames(5);
    const std::string file = dir.Write("damaged.mp3", bytes);
    TFileInfo info;
    TFileTags tags;
    ASSERT_TRUE(info.LoadTags(file, tags));
    for (const bool keepV2 : {true, false}) {
        tags.HasV2 = keepV2;
        tags.V2.Title = "New";
        EXPECT_FALSE(info.SaveTags(tags)) << keepV2;
        EXPECT_EQ(ReadBytes(file), bytes);
    }
}

TEST(FileInfo, AMissingFileLeavesTheFieldsAndCopiesGoBothWays)
{
    TFileInfo info;
    TFileTags tags;
    tags.V1.Title = "kept";
    EXPECT_FALSE(info.LoadTags("/nonexistent/dir/file.mp3", tags));
    EXPECT_EQ(tags.V1.Title, "kept");
    info.SaveTags(tags);  // nothing loaded: nothing to write

    tags.V1 = {"t", "a", "al", "1999", "c", "Rock"};
    tags.V2.Composer = "stays";
    CopyFromID3v1(tags);
    EXPECT_TRUE(tags.HasV2);
    EXPECT_EQ(tags.V2.Title, "t");
    EXPECT_EQ(tags.V2.Year, "1999");
    EXPECT_EQ(tags.V2.Genre, "Rock");
    EXPECT_EQ(tags.V2.Comment, "c");
    EXPECT_EQ(tags.V2.Composer, "stays");
}

}  // namespace
}  // namespace sorvel
