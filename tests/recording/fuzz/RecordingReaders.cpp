/*
 * Writes one input to a scratch file, reads it through TMPEGData and TID3Tag, and aborts with a
 * message at the first promise that fails. The order matters: the frames are read first, while the
 * file still equals the input, then an ID3v2 tag is written, read back and deleted, and an ID3v1
 * tag goes in last. A small separate parser works out from the raw bytes where the old tag ends,
 * so the expected result does not come from the code under test.
 */
#include "RecordingReaders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "recording/ID3Tag.h"
#include "recording/MPEGData.h"

namespace sorvel::test {
namespace {

void Require(bool ok, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "recording readers: %s\n", what);
    std::abort();
}

std::string FileBytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where an ID3v2 tag at the start says it ends; 0 without one.
size_t TagEnd(const std::string& bytes)
{
    if (bytes.size() < 10 || bytes.compare(0, 3, "ID3") != 0) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // Each size byte carries seven bits and the ten header bytes are not counted: size bytes 0, 0,
    // 2, 1 give 2 * 128 + 1 + 10 = 267.
    size_t end = 10 + (size_t(p[6] & 0x7F) << 21 | size_t(p[7] & 0x7F) << 14 |
                       size_t(p[8] & 0x7F) << 7 | size_t(p[9] & 0x7F));
    if (p[3] >= 4 && (p[5] & 0x10)) end += 10;
    return end;
}

// A tag that says it reaches past the file's end or into its ID3v1 tag does not tell where the
// audio begins.
bool DamagedTag(const std::string& bytes)
{
    const bool v1 = bytes.size() >= 128 && bytes.compare(bytes.size() - 128, 3, "TAG") == 0;
    return TagEnd(bytes) > bytes.size() - (v1 ? 128 : 0);
}

}  // namespace

void CheckRecordingReaders(const uint8_t* data, size_t size, const std::string& scratchFile)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        // The block closes the stream, so the bytes are in the file before the readers open it.
        std::ofstream out(scratchFile, std::ios::binary | std::ios::trunc);
        out << input;
    }
    TMPEGData mpeg;
    if (ReadMPEGData(mpeg, scratchFile) == 0) {
        Require(mpeg.Valid(), "a frame was found but its record is not valid");
        Require(mpeg.FileSize == size, "the file size is wrong");
    }

    TID3Tag tag;
    tag.SetFileName(scratchFile);
    tag.ReadID3v1();
    tag.ReadID3v2();
    const std::string title = "Fuzz \xE4\xB8\xAD";
    // The new title always differs from the one just read, so a write that does nothing cannot
    // pass the read-back.
    tag.SetV2Title(tag.V2Title() == title ? "Fuzz" : title);
    TID3Tag back;
    back.SetFileName(scratchFile);
    if (DamagedTag(input)) {
        Require(!tag.WriteID3v2() && !back.DeleteID3v2(), "a damaged ID3v2 tag was rewritten");
        Require(FileBytes(scratchFile) == input, "a file with a damaged ID3v2 tag changed");
    } else {
        Require(tag.WriteID3v2(), "an ID3v2 tag could not be written");
        const std::string written = tag.V2Title();
        Require(back.ReadID3v2() && back.V2Title() == written,
                "the ID3v2 title does not read back");
        Require(back.DeleteID3v2(), "the ID3v2 tag could not be deleted");
        // With no tag in the input TagEnd is 0 and the whole input must come back.
        Require(FileBytes(scratchFile) == input.substr(std::min(TagEnd(input), input.size())),
                "the audio changed under the ID3v2 tag");
    }

    back.SetV1Title(back.V1Title() == "Fuzz" ? "Fuzz 1" : "Fuzz");
    Require(back.WriteID3v1(), "an ID3v1 tag could not be written");
    const std::string v1 = back.V1Title();
    Require(back.ReadID3v1() && back.V1Title() == v1, "the ID3v1 title does not read back");
}

}  // namespace sorvel::test
