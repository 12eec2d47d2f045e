// libFuzzer target over the ZIP reader: each input is an archive whose directory is read, whose
// comments are fetched and whose entries are extracted into a scratch folder. The reader may
// refuse an input only with its own exceptions; anything else escapes and is reported.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "zip/ZipReader.h"

namespace {

const std::string& Scratch()
{
    static const std::string folder = [] {
        std::error_code ec;
        const auto base = std::filesystem::is_directory("/dev/shm", ec)
                              ? std::filesystem::path("/dev/shm")
                              : std::filesystem::temp_directory_path();
        const std::string f = (base / ("sorvel-zip-fuzz-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(f);
        return f + "/";
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string archive = Scratch() + "input.zip";
    const std::string out = Scratch() + "out";
    std::ofstream(archive, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        sorvel::TZipReader r;
        r.SetZipName(archive);
        r.SetDestDir(out);
        r.DoAll = true;
        r.RecreateDirs = true;
        r.OverwriteMode = sorvel::TUZOverwriteMode::Always;
        r.Password = "secret";
        r.MaxTotalBytes = 4 << 20;
        r.IncompleteZipMode = size % 2 ? sorvel::TIncompleteZipMode::izAssumeBad
                                       : sorvel::TIncompleteZipMode::izAssumeMulti;
        r.ReadDirectory();
        for (int i = 0; i < r.EntryCount(); ++i) r.GetFileComment(i);
        r.GetZipComment();
        r.ExtractFiles();
    } catch (const sorvel::Exception&) {
    }
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    return 0;
}
