#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"
#include "ui/playlist/LocalPlayList.h"

using namespace sorvel;
using sorvel::test::TempDir;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// The folder is declared before the list, whose callback captures this and builds the file name
// from it. The second callback names the code page for list files that are not UTF-8.
struct ListRig {
    TempDir dir;
    TLocalPlayList list{{[this] { return dir.File("Sorvel.m3u"); }, [] { return "GB18030"; }}};
    std::string Media(const std::string& name)
    {
        // Parent folders are made first, so a test can ask for nested names such as
        // "music/sub/c.wma". One byte of content is enough because files are judged by their
        // extension.
        fs::create_directories(fs::path(dir.File(name)).parent_path());
        return dir.Write(name, "x");
    }
    // Goes through the file and not through inserts, so the list starts out unchanged, with entry
    // 0 current.
    void Fill(const Lines& entries)
    {
        std::string text;
        for (const auto& e : entries) text += e + "\r\n";
        dir.Write("Sorvel.m3u", text);
        list.LoadMusicList(0);
    }
};

}  // namespace

// For a path, the folder and everything from the last dot on are dropped, with either kind of
// slash. ".hidden" comes out empty because its only dot is its first character.
TEST(LocalPlayList, DisplayNames)
{
    const struct {
        const char* entry;
        const char* shown;
    } cases[] = {
        {"http://radio.example/live.mp3", "http://radio.example/live.mp3"},  // addresses whole
        {"mms://h/a", "mms://h/a"},
        {"C:\\music\\song.live.mp3", "song.live"},
        {"/home/u/music/song.live.mp3", "song.live"},
        {"/home/u/music/README", "README"},  // no dot: the whole name
        {".hidden", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DisplayName(c.entry), c.shown) << c.entry;
}

TEST(LocalPlayList, PlayableExtensionsIgnoreCase)
{
    for (const char* yes : {"a.MP3", "b.wma", "c.Rmvb", "d.dvr-ms", "e.m3u", "f.opus", "g.FLAC"})
        EXPECT_TRUE(IsPlayableFile(yes)) << yes;
    // "mp" and "p3" are pieces of a known extension, so the comparison has to cover the whole of
    // it. In "x.ra.bak" only the part after the last dot counts.
    for (const char* no : {"a.txt", "noext", "a.mp", "a.p3", "x.ra.bak"})
        EXPECT_FALSE(IsPlayableFile(no)) << no;
}

// Loading takes every line as an entry and clamps the saved index; saving writes only what
// changed, and an emptied list empties an existing file but creates none.
TEST(LocalPlayList, LoadAndSaveRules)
{
    const struct {
        int saved;
        int current;
    } indexes[] = {{1, 1}, {5, 0}, {-3, 0}, {2, 2}, {3, 0}};
    // Three entries make 0 to 2 valid. An index outside goes to 0 and not to the nearest entry, so
    // 3 gives 0 as well.
    for (const auto& c : indexes) {
        ListRig r;
        // One line ends in a bare line feed, which has to split entries just as the Windows line
        // ends do.
        r.dir.Write("Sorvel.m3u", "a.mp3\r\nhttp://h/s\n/x/b.wma\r\n");
        r.list.LoadMusicList(c.saved);
        EXPECT_EQ(r.list.Entries(), (Lines{"a.mp3", "http://h/s", "/x/b.wma"}));
        EXPECT_EQ(r.list.GetCurrentListIndex(), c.current) << c.saved;
        EXPECT_EQ(r.list.FocusedRow(), c.current);
        EXPECT_FALSE(r.list.Changed());
    }

    ListRig missing;
    missing.list.LoadMusicList(4);
    EXPECT_EQ(missing.list.Count(), 0);
    // An empty list also reports index 0, so the index alone does not prove that there is an
    // entry; the item then reads as an empty text.
    EXPECT_EQ(missing.list.GetCurrentListIndex(), 0);
    EXPECT_EQ(missing.list.GetListItem(), "");
    missing.list.ClearAll();
    missing.list.SaveMusicList();
    EXPECT_FALSE(fs::exists(missing.dir.File("Sorvel.m3u")));

    ListRig cleared;
    cleared.Fill({"a.mp3", "b.mp3"});
    cleared.list.SaveMusicList();  // unchanged: not rewritten
    EXPECT_EQ(test::ReadBytes(cleared.dir.File("Sorvel.m3u")), "a.mp3\r\nb.mp3\r\n");
    cleared.list.ClearAll();
    cleared.list.SaveMusicList();
    EXPECT_EQ(test::ReadBytes(cleared.dir.File("Sorvel.m3u")), "");

    // A list written by an older copy in the language's code page reads as text.
    ListRig legacy;
    legacy.dir.Write("Sorvel.m3u", "\xD2\xF4\xC0\xD6.mp3\r\n");  // GB18030
    legacy.list.LoadMusicList(0);
    EXPECT_EQ(legacy.list.GetListItem(), "音乐.mp3");
    legacy.list.InsertAddress("http://h/a", -1);  // an address marks the list changed
    legacy.list.SaveMusicList();
    // Saving writes UTF-8 whatever the file was read in, so the old entry changes its bytes along
    // with the new line.
    EXPECT_EQ(test::ReadBytes(legacy.dir.File("Sorvel.m3u")), "音乐.mp3\r\nhttp://h/a\r\n");
}

// Folders are scanned depth first by name; names starting with "." are passed over, links to
// folders are not followed, only playable files count.
TEST(LocalPlayList, AddsFilesAndFolders)
{
    ListRig r;
    const std::string a = r.Media("music/a.MP3");
    r.Media("music/b.txt");
    const std::string c = r.Media("music/sub/c.wma");
    r.Media("music/.hidden/d.mp3");
    r.Media("music/.e.mp3");
    // The link points back at its own parent folder. Following it would find a.MP3 again and
    // again.
    fs::create_directory_symlink(r.dir.File("music"), r.dir.File("music/loop"));
    const std::string single = r.Media("other/z.ogg.mp3");

    // The trailing slash on the folder does no harm. The missing path and the text file are passed
    // over without failing the call, so the result counts three added entries, not four given
    // paths.
    EXPECT_EQ(
        r.list.AddFiles(
            {r.dir.File("music") + "/", single, r.dir.File("none"), r.dir.File("music/b.txt")}, -1),
        3);
    EXPECT_EQ(r.list.Entries(), (Lines{a, c, single}));
    EXPECT_TRUE(r.list.Changed());

    // Dropped on row 1: inserted there in the dropped order.
    const std::string x = r.Media("x.mp3"), y = r.Media("y.wav");
    // The current entry is at index 2. Two files go in above it, so its index has to become 4 for
    // it to stay the same file.
    r.list.SelectListItem(2);
    EXPECT_EQ(r.list.AddFiles({x, y}, 1), 2);
    EXPECT_EQ(r.list.Entries(), (Lines{a, x, y, c, single}));
    EXPECT_EQ(r.list.GetListItem(), single) << "the current entry stays the same file";
}

TEST(LocalPlayList, StepsWrapAround)
{
    ListRig r;
    r.Fill({"a", "b", "c"});
    int focused = -1;
    r.list.OnFocusRow = [&](int row) { focused = row; };
    r.list.SelectListItem(2);
    // The argument is a kind of step, not a distance: 1 goes to the next entry, 2 to the previous
    // one, and 0 makes the focused row current.
    r.list.StepListItem(1);
    EXPECT_EQ(r.list.GetCurrentListIndex(), 0);
    EXPECT_EQ(focused, 0);
    r.list.StepListItem(2);
    EXPECT_EQ(r.list.GetCurrentListIndex(), 2);
    r.list.SetFocusedRow(1);
    r.list.StepListItem(0);
    EXPECT_EQ(r.list.GetListItem(), "b");
    // An index past the end is refused with -1 and leaves the current entry where it was.
    EXPECT_EQ(r.list.SelectListItem(3), -1);
    EXPECT_EQ(r.list.GetCurrentListIndex(), 1);
}

// Direction 1 searches down and 0 up, starting beside the focused row and without wrapping. From
// row 0, "alpha" therefore finds row 2, although row 0 matches too. Mode 0 accepts a part of the
// name.
TEST(LocalPlayList, SearchesFromTheFocusedRow)
{
    ListRig r;
    r.Fill({"/m/Alpha.mp3", "/m/beta.mp3", "http://h/alpha", "/m/gamma.mp3"});
    const struct {
        int focused;
        const char* text;
        int direction;
        bool matchCase;
        int mode;
        bool found;
        int focusAfter;
    } cases[] = {
        {-1, "alpha", 1, false, 0, true, 0},  // the first row counts when nothing is focused
        {0, "alpha", 1, false, 0, true, 2},
        {0, "alpha", 1, true, 0, true, 2},
        {2, "Alpha", 1, true, 0, false, 3},  // no hit down: the last row
        {3, "alpha", 0, false, 0, true, 2},
        {1, "alpha", 0, true, 0, false, 0},    // no hit up: the first row
        {-1, "2.beta", 1, false, 1, true, 1},  // exact compares number, "." and name
        {-1, "beta", 1, false, 1, false, 3},
    };
    for (const auto& c : cases) {
        // Every search moves the focus, whether it hits or misses, so each case sets its own
        // start.
        r.list.SetFocusedRow(c.focused);
        EXPECT_EQ(r.list.FindListItem(c.text, c.direction, true, c.matchCase, c.mode), c.found)
            << c.text << " from " << c.focused;
        EXPECT_EQ(r.list.FocusedRow(), c.focusAfter) << c.text << " from " << c.focused;
        // Since a miss moves the focus as well, FoundIndex is what tells the two apart: it is -1
        // after a miss.
        EXPECT_EQ(r.list.FoundIndex(), c.found ? c.focusAfter : -1);
    }
    r.list.ResetFind();
    EXPECT_EQ(r.list.FoundIndex(), -1);
}

// The current entry keeps its identity through deletes, inserts and moves.
TEST(LocalPlayList, CurrentEntryFollowsEdits)
{
    ListRig r;
    r.Fill({"a", "b", "c", "d", "e"});
    r.list.SelectListItem(3);  // "d"
    r.list.SetFocusedRow(1);
    // The result is the row to focus, counted after the deletion: "c" followed the focused "b" and
    // is now row 0.
    EXPECT_EQ(r.list.DeleteRows({0, 1}), 0) << "the entry after the focused one";
    EXPECT_EQ(r.list.Entries(), (Lines{"c", "d", "e"}));
    EXPECT_EQ(r.list.GetListItem(), "d");

    r.list.InsertAddress("http://x", 0);
    EXPECT_EQ(r.list.GetListItem(), "d");

    r.list.MoveRows({2, 3}, 0);  // "d" and "e" to the top, in order
    EXPECT_EQ(r.list.Entries(), (Lines{"d", "e", "http://x", "c"}));
    EXPECT_EQ(r.list.GetListItem(), "d");
    // The target counts rows as they are before the move. Row 3 is "c", so "d" lands just above it
    // and ends at index 2.
    r.list.MoveRows({0}, 3);
    EXPECT_EQ(r.list.Entries(), (Lines{"e", "http://x", "d", "c"}));
    EXPECT_EQ(r.list.GetListItem(), "d");

    r.list.SetFocusedRow(3);
    EXPECT_EQ(r.list.DeleteRows({3}), 2) << "the last entry when none follows";
    r.list.SetFocusedRow(2);
    // Row 2 is both current and last. Its place no longer exists afterwards, so the index falls
    // back to the new last row, 1.
    EXPECT_EQ(r.list.DeleteRows({2}), 1);  // the current entry itself: its place stays current
    EXPECT_EQ(r.list.GetCurrentListIndex(), 1);
    EXPECT_TRUE(r.list.Changed());
}

TEST(LocalPlayList, RenameMovesTheFileAndMarksTheList)
{
    ListRig r;
    const std::string old = r.Media("a.mp3");
    const std::string taken = r.Media("taken.mp3");
    r.Fill({old});
    r.list.SetFocusedRow(0);
    // The refused renames come first, so that the entry and the unchanged mark can be checked
    // before a successful one sets the mark.
    EXPECT_FALSE(r.list.RenameFocused(taken)) << "another file is never overwritten";
    EXPECT_FALSE(r.list.RenameFocused(r.dir.File("no/such/dir/x.mp3")));
    EXPECT_EQ(r.list.Entry(0), old);
    EXPECT_FALSE(r.list.Changed());
    // The new name is still free in an existing folder, so file and entry change together.
    const std::string renamed = r.dir.File("b.mp3");
    EXPECT_TRUE(r.list.RenameFocused(renamed));
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_EQ(r.list.Entry(0), renamed);
    EXPECT_TRUE(r.list.Changed());
}

TEST(LocalPlayList, OpenFilterListsEveryKind)
{
    const std::string filter = BuildOpenFilter("All media");
    // Every kind the player plays first, each pattern once.
    const std::string all = filter.substr(0, filter.find('|', 10));
    EXPECT_EQ(all.substr(0, 16), "All media|*.mp3;");
    // The semicolons on both sides make each kind match as a whole pattern, and comparing the
    // first hit with the last one shows that it occurs once.
    for (const char* kind : {";*.ogg;", ";*.opus;", ";*.flac;", ";*.m4a;", ";*.webm;", ";*.wma;"}) {
        EXPECT_NE(all.find(kind), std::string::npos) << kind;
        EXPECT_EQ(all.find(kind), all.rfind(kind)) << kind;
    }
    // The last "|*" has to be the final two characters, so the filter ends with a bare * that
    // takes any file.
    EXPECT_EQ(filter.rfind("|*"), filter.size() - 2);
    EXPECT_NE(filter.find("|*.ra;*.rax;*.rm;*.rmvb;"), std::string::npos);
    EXPECT_NE(filter.find(";*.mpv2;*.mp2v|"), std::string::npos);
}
