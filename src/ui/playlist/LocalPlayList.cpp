/*
 * Keeps a playlist in memory, reads it from and writes it to a text file with one entry per line,
 * and edits, steps through and searches it by row. Three row indexes, current_, focused_ and
 * found_, run beside entries_, so code that adds, removes or moves entries must put them right
 * too. Edits after loading end in Touch, which marks the list for SaveMusicList and calls
 * OnChange; a mere change of row calls OnChange without marking it. Entries also carry an id, by
 * which the current one is found again after rows are deleted or moved.
 */
#include "ui/playlist/LocalPlayList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <system_error>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LogU.h"
#include "platform/PascalStr.h"
#include "platform/SharedFile.h"
#include "platform/TextCodec.h"

namespace sorvel {

namespace fs = std::filesystem;

namespace {

// The extension lists must begin and end with a dot: IsPlayableFile looks for an extension with a
// dot on both sides, and ExtListToMask cuts off what the last dot leaves behind.
constexpr const char* RealPlayerExts =
    ".ra.rax.rm.rmvb.mp3.rmx.rmj.rms.wav.au.aiff.acp.m4a.m4p.rv.ram.rmm.rvx.rp.rtx.rt.mp2.mpa.mp1."
    "mpga.mpg.mpeg.smi.smil.m3u.pls.xpl.rmp.avi.aif.sdp.rv.rm33j.rjs.";
constexpr const char* WindowsMediaExts =
    ".asf.wm.wma.wmv.wmd.avi.wav.snd.au.aif.aifc.aiff.mp3.asx.wax.m3u.wpl.wvx.wmx.mpeg.mpg.m1v."
    "mp2.mpa.mpe.ifo.vob.dvr-ms.mid.rmi.midi.tta.wmz.cda.mpv2.mp2v.";
// What the player plays besides the two lists: the formats of today's files and streams.
constexpr const char* OtherMediaExts = ".ogg.oga.opus.flac.m4a.aac.webm.mka.mkv.mp4.";
constexpr const char* Mp3Mask = "*.mp3;*.mp2;*.mpa;*.mp1;*.mpga";
constexpr const char* PlaylistMask = "*.m3u;*.asx;*.pls;*.xpl;*.rmp;*.wax;*.wpl;*.wvx;*.wmx";

// ".ra.rm." -> "*.ra;*.rm"
std::string ExtListToMask(const std::string& list)
{
    // ".ra.rm." becomes ";*.ra;*.rm;*." with 13 characters; dropping the first one and the last
    // three leaves the 9 of "*.ra;*.rm". A list of a lone dot gives an empty mask.
    const std::string mask = StringReplaceAll(list, ".", ";*.");
    return mask.size() > 4 ? mask.substr(1, mask.size() - 4) : std::string();
}

bool IsExistingFile(const std::string& name)
{
    // The error_code overload makes an unreadable or missing path count as no file instead of
    // throwing.
    std::error_code ec;
    return !name.empty() && fs::is_regular_file(fs::path(name), ec);
}

}  // namespace

bool IsPlayableFile(const std::string& name)
{
    const std::string ext = LowerCase(ExtractFileExt(name));
    if (ext.empty()) return false;
    // The closing dot makes the match a whole extension: ".rm." is in the list, while ".r." is
    // not, though ".r" begins several entries.
    const std::string needle = ext + ".";
    return Contains(RealPlayerExts, needle) || Contains(WindowsMediaExts, needle) ||
           Contains(OtherMediaExts, needle);
}

std::string DisplayName(const std::string& entry)
{
    // An entry with "//" is taken as a stream address and shown whole; a path loses its folder and
    // its last extension, so "a.b.mp3" shows as "a.b".
    if (Contains(entry, "//")) return entry;
    const std::string name = ExtractFileName(entry);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string BuildOpenFilter(const std::string& allMedia)
{
    const std::string real = ExtListToMask(RealPlayerExts);
    const std::string windows = ExtListToMask(WindowsMediaExts);
    const std::string other = ExtListToMask(OtherMediaExts);
    // Every pattern once, in the order of the lists below.
    std::string all;
    // Extensions such as mp3 stand in several lists; the set lets a pattern into the combined mask
    // only at its first appearance.
    std::set<std::string> seen;
    for (const std::string& mask : {std::string(Mp3Mask), other, real, windows})
        for (size_t start = 0; start < mask.size();) {
            // find gives npos after the last pattern; capping it at the mask's size takes the rest
            // of the string and ends the loop.
            const size_t end = std::min(mask.find(';', start), mask.size());
            const std::string pattern = mask.substr(start, end - start);
            if (seen.insert(pattern).second) all += (all.empty() ? "" : ";") + pattern;
            start = end + 1;
        }
    // The result is a chain of label and mask pairs parted by "|", so a new filter needs both
    // parts.
    return allMedia + "|" + all + "|" + UIStr[101] + "|" + Mp3Mask + "|" + UIStr[134] + "|" +
           PlaylistMask + "|" + UIStr[135] + "|" + real + "|" + UIStr[136] + "|" + windows + "|" +
           UIStr[49] + "|*";
}

// Both options are functions, called anew at each use, so a load decodes by the language current
// at that moment.
TLocalPlayList::TLocalPlayList()
    : TLocalPlayList(
          TOptions{[] { return IncludeTrailingPathDelimiter(GetAppPath()) + "Sorvel.m3u"; },
                   [] { return CodePageForLanguage(CurrentLanguage); }})
{
}

TLocalPlayList::TLocalPlayList(TOptions options) : options_(std::move(options)) {}

std::string TLocalPlayList::FileName() const
{
    return options_.FileName();
}

std::vector<std::string> TLocalPlayList::Entries() const
{
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.Text);
    return out;
}

std::string TLocalPlayList::RowText(int row) const
{
    // Numbers are padded to the width of the largest one: with 12 entries, row 0 starts with " 1.
    // " and row 11 with "12. ". The row must exist, as entries_ is indexed unchecked.
    const std::string number = IntToStr(row + 1);
    const std::size_t width = IntToStr(Count()).size();
    std::string text(width > number.size() ? width - number.size() : 0, ' ');
    return text + number + ". " + DisplayName(entries_[row].Text);
}

void TLocalPlayList::Touch()
{
    changed_ = true;
    if (OnChange) OnChange();
}

// ---- file

void TLocalPlayList::LoadMusicList(int selectItemIndex)
{
    entries_.clear();
    const std::string file = FileName();
    std::ifstream in(fs::path(file), std::ios::binary);
    if (in) {
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Bytes that are valid UTF-8 are kept as they are; others are decoded from the configured
        // code page, or CP1252 when none is set. A failed decoding is logged and leaves the list
        // empty.
        if (!IsValidUtf8(bytes)) {
            try {
                bytes = DecodeText(bytes, options_.CodePage ? options_.CodePage() : "CP1252");
            } catch (const std::exception& e) {
                LogE("LoadMusicList", e);
                bytes.clear();
            }
        }
        // Every line is an entry; a last line break ends the last entry.
        std::size_t start = 0;
        // "a\r\nb\r\n" gives two entries, as the loop stops once start reaches the end. An empty
        // line in between stays as an empty entry.
        while (start < bytes.size()) {
            std::size_t end = bytes.find('\n', start);
            if (end == std::string::npos) end = bytes.size();
            std::size_t stop = end;
            if (stop > start && bytes[stop - 1] == '\r') --stop;
            entries_.push_back({bytes.substr(start, stop - start), nextId_++});
            start = end + 1;
        }
    }
    // A saved index out of range (negative, or past the end) starts at the first entry.
    current_ = selectItemIndex >= 0 && selectItemIndex < Count() ? selectItemIndex : 0;
    focused_ = current_;
    found_ = -1;
    // Loading just mirrors the file, so it calls OnChange directly rather than Touch, which would
    // mark the list for saving.
    changed_ = false;
    if (OnChange) OnChange();
}

void TLocalPlayList::SaveMusicList()
{
    if (!changed_) return;
    const std::string file = FileName();
    std::error_code ec;
    // An empty list does not create a file, but it does overwrite an existing one, so that a
    // cleared list stays cleared at the next load.
    if (entries_.empty() && !fs::exists(fs::path(file), ec)) return;
    std::string bytes;
    for (const auto& e : entries_) {
        bytes += e.Text;
        bytes += "\r\n";
    }
    std::string error;
    // changed_ is reset only after a successful write, so a later save tries again after a
    // failure.
    if (WriteFileAtomic(file, bytes, error))
        changed_ = false;
    else
        LogE("SaveMusicList", std::runtime_error(error));
}

// ---- adding

void TLocalPlayList::Insert(int position, std::string text)
{
    // A position from 0 to Count() inserts there; any other, such as -1, appends. Callers call
    // Touch themselves, which lets a batch signal once.
    TEntry entry{std::move(text), nextId_++};
    if (position >= 0 && position <= Count()) {
        entries_.insert(entries_.begin() + position, std::move(entry));
        // Keeps current_ on the same entry: with three entries and current_ at 1, an insert at 0
        // moves it to 2. The second test, made with the new count, keeps it at 0 when the list was
        // empty.
        if (position <= current_ && current_ < Count() - 1) ++current_;
        if (found_ >= position) ++found_;
    } else {
        entries_.push_back(std::move(entry));
    }
}

void TLocalPlayList::AddOne(const std::string& file, int& position)
{
    // The caller's position moves on after each insert, so files given at row 2 land on 2, 3 and
    // so on in their order. A negative position stays as it is and keeps appending.
    Insert(position, file);
    if (position >= 0) ++position;
}

int TLocalPlayList::AddFolder(const std::string& folder, int& position)
{
    // Names sorted so a folder always lists alike; a link to a folder is not followed, so a
    // link pointing up the tree cannot make the scan endless.
    std::vector<fs::directory_entry> items;
    std::error_code ec;
    // Names starting with a dot are skipped. An error ends the scan, and the items gathered until
    // then are still added.
    for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind('.', 0) == 0) continue;
        items.push_back(*it);
    }
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a.path().filename() < b.path().filename();
    });
    int added = 0;
    for (const auto& item : items) {
        const std::string path = folder + "/" + item.path().filename().string();
        std::error_code e;
        // Folders are entered at their place in the sorted order, sharing position, so their files
        // stay together. A link to a playable file is added like the file itself.
        if (item.is_directory(e) && !item.is_symlink(e)) {
            added += AddFolder(path, position);
        } else if (item.is_regular_file(e) && IsPlayableFile(path)) {
            AddOne(path, position);
            ++added;
        }
    }
    return added;
}

int TLocalPlayList::AddFiles(const std::vector<std::string>& files, int position)
{
    int added = 0;
    for (const auto& item : files) {
        if (IsExistingFile(item)) {
            if (IsPlayableFile(item)) {
                AddOne(item, position);
                ++added;
            }
            // An existing file that is not playable is passed over here and not tried as a folder.
            continue;
        }
        // Trailing separators go because AddFolder joins with its own slash: "/music/" becomes
        // "/music". The size test keeps a lone "/" from becoming empty.
        std::string folder = item;
        while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
        std::error_code ec;
        if (fs::is_directory(fs::path(folder), ec)) added += AddFolder(folder, position);
    }
    if (!files.empty()) Touch();
    return added;
}

void TLocalPlayList::OpenFiles(const std::vector<std::string>& files)
{
    entries_.clear();
    found_ = -1;
    AddFiles(files, -1);
    current_ = 0;
    focused_ = 0;
    // Reports the reset rows, and also covers an empty files list, for which AddFiles signals
    // nothing.
    Touch();
}

void TLocalPlayList::InsertAddress(const std::string& address, int row)
{
    Insert(row, address);
    // A list that lost its new address at close would surprise the user.
    Touch();
}

void TLocalPlayList::ClearList()
{
    ClearAll();
}

// ---- current entry

std::string TLocalPlayList::GetListItem()
{
    return current_ >= 0 && current_ < Count() ? entries_[current_].Text : std::string();
}

int TLocalPlayList::SelectListItem(int index)
{
    // A row outside the list is refused with -1 and leaves the current entry alone. The choice is
    // not part of the saved file, so changed_ is not set.
    if (index < 0 || index >= Count()) return -1;
    current_ = index;
    if (OnChange) OnChange();
    return index;
}

void TLocalPlayList::StepListItem(int mode)
{
    // Mode 0 takes the focused row, 1 the next and 2 the previous, wrapping at both ends: with
    // three entries, 1 leads from row 2 to 0, and 2 from row 0 to 2. The early return matters
    // because wrapping needs at least one row.
    if (entries_.empty()) return;
    if (mode == 0)
        current_ = focused_;
    else if (mode == 1)
        ++current_;
    else if (mode == 2)
        --current_;
    if (current_ >= Count()) current_ = 0;
    if (current_ < 0) current_ = Count() - 1;
    if (mode == 1 || mode == 2) {
        focused_ = current_;
        if (OnFocusRow) OnFocusRow(current_);
    }
    if (OnChange) OnChange();
}

// ---- search

void TLocalPlayList::SetFound(int row)
{
    if (found_ == row) return;
    found_ = row;
    if (OnChange) OnChange();
}

bool TLocalPlayList::FindListItem(const std::string& text, int direction, bool highlight,
                                  bool matchCase, int mode)
{
    const std::string wanted = matchCase ? text : UpperCase(text);
    // The row number is part of the searched text, as in "3.Song", so typing "3." can find a row
    // by number. With mode 1 the whole text must match, number included.
    const auto matches = [&](int row) {
        std::string candidate = IntToStr(row + 1) + "." + DisplayName(entries_[row].Text);
        if (!matchCase) candidate = UpperCase(candidate);
        return mode == 1 ? candidate == wanted : Contains(candidate, wanted);
    };
    const bool down = direction != 0;
    // The search starts beside the focused row and does not wrap. A hit takes the focus, so
    // repeating the call goes on to the next match.
    int hit = -1;
    if (down) {
        for (int row = std::max(focused_ + 1, 0); row < Count() && hit < 0; ++row)
            if (matches(row)) hit = row;
    } else {
        for (int row = std::min(focused_ - 1, Count() - 1); row >= 0 && hit < 0; --row)
            if (matches(row)) hit = row;
    }
    // A miss passes -1 here and so removes an earlier highlight.
    if (highlight) SetFound(hit);
    if (hit >= 0) {
        focused_ = hit;
    } else if (!entries_.empty()) {
        focused_ = down ? Count() - 1 : 0;
    }
    if (OnFocusRow && focused_ >= 0) OnFocusRow(focused_);
    return hit >= 0;
}

// ---- list commands

void TLocalPlayList::Relocate(std::uint64_t id, int fallback)
{
    // Row numbers shift when entries are deleted or moved, but ids stay with their entries. The
    // fallback row serves when the id is gone, clamped to the list, or to 0 when it is empty.
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [id](const TEntry& e) { return e.Id == id; });
    current_ = it != entries_.end() ? static_cast<int>(it - entries_.begin())
                                    : std::clamp(fallback, 0, std::max(Count() - 1, 0));
}

int TLocalPlayList::DeleteRows(std::vector<int> rows)
{
    if (entries_.empty()) return -1;
    // Sorted, unique and valid rows are needed below: before() searches by halves, and a repeated
    // row would erase a second entry.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [this](int r) { return r < 0 || r >= Count(); });
    // Counts the deleted rows above a given one. Deleting rows 1 and 3 of five with row 3 current
    // gives 3 - 1 = 2, where the old row 4 now stands.
    const auto before = [&](int row) {
        return static_cast<int>(std::lower_bound(rows.begin(), rows.end(), row) - rows.begin());
    };
    const std::uint64_t currentId = current_ >= 0 && current_ < Count() ? entries_[current_].Id : 0;
    const int currentFallback = current_ - before(current_);
    // The entry that followed the focused one takes the focus.
    int nextFocus = focused_ < 0 ? 0 : focused_ - before(focused_);
    // Erasing from the back keeps the smaller row numbers still to come valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) entries_.erase(entries_.begin() + *it);
    Relocate(currentId, currentFallback);
    found_ = -1;
    nextFocus = entries_.empty() ? -1 : std::clamp(nextFocus, 0, Count() - 1);
    focused_ = nextFocus;
    Touch();
    return nextFocus;
}

void TLocalPlayList::ClearAll()
{
    if (entries_.empty()) return;
    entries_.clear();
    current_ = 0;
    focused_ = -1;
    found_ = -1;
    Touch();
}

void TLocalPlayList::MoveRows(std::vector<int> rows, int to)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [this](int r) { return r < 0 || r >= Count(); });
    if (rows.empty() || to < 0 || to >= Count()) return;
    // The id is noted before the entries are split up, since current_ no longer points at the same
    // entry afterwards.
    const std::uint64_t currentId = current_ >= 0 && current_ < Count() ? entries_[current_].Id : 0;
    std::vector<TEntry> moving;
    std::vector<TEntry> rest;
    std::set<int> chosen(rows.begin(), rows.end());
    int place = to;
    for (int i = 0; i < Count(); ++i) {
        if (chosen.count(i)) {
            // to counts in the old list, so each moved row above it lowers the target by one.
            // Moving rows 0 and 1 of A B C D E to 3 gives place 1 in C D E, and the result is C A
            // B D E.
            if (i < to) --place;
            moving.push_back(std::move(entries_[i]));
        } else {
            rest.push_back(std::move(entries_[i]));
        }
    }
    place = std::clamp(place, 0, static_cast<int>(rest.size()));
    rest.insert(rest.begin() + place, std::make_move_iterator(moving.begin()),
                std::make_move_iterator(moving.end()));
    entries_ = std::move(rest);
    Relocate(currentId, current_);
    found_ = -1;
    // The focus goes to the first of the moved rows, which keep their relative order.
    focused_ = place;
    Touch();
}

bool TLocalPlayList::RenameFocused(const std::string& newPath)
{
    if (focused_ < 0 || focused_ >= Count() || newPath.empty()) return false;
    const fs::path from = fs::path(entries_[focused_].Text);
    const fs::path to = fs::path(newPath);
    std::error_code ec;
    // Renaming onto another file would silently destroy it.
    if (fs::exists(to, ec) && !fs::equivalent(from, to, ec)) return false;
    // The file is renamed on disk first, and the entry takes the new path only on success, so a
    // failure leaves the list as it was.
    fs::rename(from, to, ec);
    if (ec) return false;
    entries_[focused_].Text = newPath;
    // The saved list must name the file as it is now called.
    Touch();
    return true;
}

}  // namespace sorvel
