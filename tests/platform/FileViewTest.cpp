#include "platform/FileView.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>

using namespace sorvel;

namespace {

// A file of `size` bytes 'a'..'z' over and over, removed with the fixture.
class FileViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/sorvel-view-XXXXXX";
        fd = ::mkstemp(name);
        ASSERT_GE(fd, 0);
        path = name;
        std::string bytes(kSize, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(kSize));
    }
    void TearDown() override
    {
        ::close(fd);
        ::unlink(path.c_str());
    }

    std::string CopyOf(const TFileView& view, int64_t at, int64_t n, bool* ok = nullptr)
    {
        std::string out(static_cast<size_t>(n), '?');
        const bool copied = view.Copy(at, n, out.data());
        if (ok) *ok = copied;
        return copied ? out : "";
    }

    static constexpr size_t kSize = 3 * 4096 + 100;
    int fd = -1;
    std::string path;
};

TEST_F(FileViewTest, CopiesRangesAndSeesWritesMadeThroughTheFile)
{
    TFileView view;
    ASSERT_TRUE(view.Map(fd, kSize));
    EXPECT_EQ(CopyOf(view, 0, 3), "abc");
    EXPECT_EQ(CopyOf(view, 26 * 200 + 1, 4), "bcde");
    EXPECT_EQ(CopyOf(view, kSize - 1, 1),
              std::string(1, static_cast<char>('a' + (kSize - 1) % 26)));
    EXPECT_EQ(CopyOf(view, kSize, 0), "");

    // Ranges outside the view are refused, and nothing is copied.
    const std::pair<int64_t, int64_t> outside[] = {
        {kSize - 1, 2}, {-1, 1}, {kSize + 1, 0}, {0, -1}, {INT64_MAX, 1}};
    for (const auto& [at, n] : outside) {
        char out[8] = {};
        EXPECT_FALSE(view.Copy(at, n, out)) << at << " " << n;
        EXPECT_EQ(out[0], 0);
    }

    // The view shares the file's pages: a write through the descriptor is seen at once.
    ASSERT_EQ(::pwrite(fd, "XYZ", 3, 4096), 3);
    EXPECT_EQ(CopyOf(view, 4095, 5), std::string(1, static_cast<char>('a' + 4095 % 26)) + "XYZ" +
                                         static_cast<char>('a' + 4099 % 26));
    view.Unmap();
    EXPECT_FALSE(view.Mapped());
    EXPECT_FALSE(view.Copy(0, 1, nullptr));
    EXPECT_FALSE(view.Map(fd, 0));
    EXPECT_FALSE(view.Map(-1, kSize));
}

// Another program cuts the file short under the view: the pages past the new end are gone, and a
// copy that reaches them fails instead of taking the process down.
TEST_F(FileViewTest, FileCutShortUnderTheViewFailsTheCopy)
{
    TFileView view;
    ASSERT_TRUE(view.Map(fd, kSize));
    ASSERT_EQ(::ftruncate(fd, 4096), 0);
    bool ok = true;
    EXPECT_EQ(CopyOf(view, 4096 + 10, 5, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(CopyOf(view, 4000, 200, &ok), "");
    EXPECT_FALSE(ok);
    // What is still in the file reads as before, again and again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(CopyOf(view, 0, 4), "abcd");
    EXPECT_EQ(CopyOf(view, 8192, 1, &ok), "");
    EXPECT_FALSE(ok);
}

// Only a copy's own faults are caught: any other bus error still ends the process.
TEST_F(FileViewTest, OtherBusErrorsStillEndTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TFileView view;
    ASSERT_TRUE(view.Map(fd, kSize));
    auto* raw = static_cast<volatile char*>(::mmap(nullptr, kSize, PROT_READ, MAP_SHARED, fd, 0));
    ASSERT_NE(raw, MAP_FAILED);
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    EXPECT_DEATH((void)raw[5000], "");
    ::munmap(const_cast<char*>(raw), kSize);
}

}  // namespace
