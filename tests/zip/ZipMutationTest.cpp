// Every fixture with seeded byte flips, read and extracted: the reader may refuse an archive
// only with its own exceptions, never crash, never touch memory it does not own (ASan), and
// never write beside its destination folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "zip/ZipReader.h"
#include "zip/ZipTestUtil.h"

namespace sorvel {
namespace {

namespace fs = std::filesystem;

constexpr int kFlipsPerFixture = 500;

std::string Mutate(std::string bytes, std::mt19937& rng)
{
    if (bytes.empty()) return bytes;
    // One to four changes are made, and two of them may hit the same byte.
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < flips; ++i) {
        // Half of the flips land in the last quarter, where the directory and end record are.
        size_t at = rng() % bytes.size();
        // The max keeps the divisor above zero for inputs under four bytes. With 1000 bytes this
        // picks an index from 750 to 999.
        if (rng() % 2) at = bytes.size() - 1 - (rng() % std::max<size_t>(1, bytes.size() / 4));
        // Either the whole byte is replaced by a random one, which may equal the old value, or
        // exactly one bit is inverted.
        bytes[at] = static_cast<char>(rng() % 2 ? rng() & 0xFF : bytes[at] ^ (1 << (rng() % 8)));
    }
    return bytes;
}

TEST(ZipMutation, FlippedBytesRaiseOnlyTheReadersOwnExceptions)
{
    test::TempDir work(test::TempDir::MemoryBacked());
    std::vector<std::string> fixtures;
    for (const auto& e : fs::directory_iterator(ZIP_FIXTURES))
        if (e.path().filename().string().rfind("split.z0", 0) != 0)
            fixtures.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting makes the runs repeat in the same sequence.
    std::sort(fixtures.begin(), fixtures.end());
    ASSERT_GE(fixtures.size(), 15u);
    int refused = 0, runs = 0;
    for (const std::string& name : fixtures) {
        // Seeding from the name keeps a fixture's mutations the same when other fixtures are added
        // or removed.
        std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(name)));
        const std::string original = test::ReadBytes(test::Fixture(name));
        for (int i = 0; i < kFlipsPerFixture; ++i) {
            const std::string archive = work.Write(name, Mutate(original, rng));
            const std::string out = work.Path() + "out";
            try {
                TZipReader r;
                r.SetZipName(archive);
                r.SetDestDir(out);
                r.DoAll = true;
                r.RecreateDirs = true;
                r.OverwriteMode = TUZOverwriteMode::Always;
                r.Password = "secret";
                // Caps the output at 4 MiB, so a damaged size field cannot fill the work folder.
                r.MaxTotalBytes = 4 << 20;
                // Odd runs rebuild from local headers and even runs take the multi-part path, 250
                // of each per fixture.
                r.IncompleteZipMode =
                    i % 2 ? TIncompleteZipMode::izAssumeBad : TIncompleteZipMode::izAssumeMulti;
                r.ReadDirectory();
                for (int k = 0; k < r.EntryCount(); ++k) r.GetFileComment(k);
                r.GetZipComment();
                r.ExtractFiles();
            } catch (const Exception&) {
                // This handler stands before the one for std::exception, so the reader's own
                // refusals are counted and only foreign exceptions fail the test.
                ++refused;
            } catch (const std::exception& e) {
                ADD_FAILURE() << name << " flip run " << i << ": " << e.what();
            }
            ++runs;
            for (const auto& e : fs::directory_iterator(work.Path()))
                ASSERT_TRUE(e.path().filename() == name || e.path().filename() == "out")
                    << name << " run " << i << " wrote " << e.path();
            // Both are removed after the check, so a stray file is traced to the run that wrote
            // it.
            fs::remove_all(out);
            fs::remove(archive);
        }
    }
    EXPECT_EQ(runs, static_cast<int>(fixtures.size()) * kFlipsPerFixture);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace sorvel
