#pragma once
// The local play list: media files and addresses the user plays besides stations, kept in
// Sorvel.m3u in the program folder (one entry per line). Plain C++: the playlist window shows
// the entries and forwards clicks, keys and drops here. The current entry keeps its identity
// through deletes, inserts and moves.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/seams/LocalPlayListSeam.h"

namespace sorvel {

// True for a file whose extension is on one of the media players' lists (case ignored).
bool IsPlayableFile(const std::string& name);
// An address entry whole; a file by its name without path and without the part from its last
// "."; a name without "." whole.
std::string DisplayName(const std::string& entry);
// The open dialog's filter, "Description|*.a;*.b|..." in the language's texts, the filter of every
// kind the player plays (described by allMedia) first.
std::string BuildOpenFilter(const std::string& allMedia);

class TLocalPlayList final : public ILocalPlayList {
public:
    struct TOptions {
        std::function<std::string()> FileName;  // the list file
        std::function<std::string()> CodePage;  // for a list file that is not UTF-8
    };
    // Sorvel.m3u in the program folder; the current language's code page.
    TLocalPlayList();
    explicit TLocalPlayList(TOptions options);

    // ILocalPlayList
    void LoadMusicList(int selectItemIndex) override;
    void SaveMusicList() override;
    int GetCurrentListIndex() const override { return current_; }
    std::string GetListItem() override;
    int ListCount() override { return Count(); }
    void ClearList() override;
    int AddFiles(const std::vector<std::string>& files, int position) override;
    int SelectListItem(int index) override;

    int Count() const { return static_cast<int>(entries_.size()); }
    const std::string& Entry(int row) const { return entries_[row].Text; }
    std::vector<std::string> Entries() const;
    // The row text: the number padded to the digits of the count, ". ", the display name.
    std::string RowText(int row) const;
    bool Changed() const { return changed_; }
    int FoundIndex() const { return found_; }
    int FocusedRow() const { return focused_; }
    void SetFocusedRow(int row) { focused_ = row; }

    void AddFile(const std::string& item, int position) { AddFiles({item}, position); }
    // Replaces the list by the chosen files; the first becomes current.
    void OpenFiles(const std::vector<std::string>& files);
    // A dropped address goes in unchanged at row (appended when row < 0).
    void InsertAddress(const std::string& address, int row);
    // 0: the focused row becomes current; 1: the next entry; 2: the previous one; wrapping.
    void StepListItem(int mode);
    // direction 0 up, 1 down; mode 0 vague (contains), 1 exact.
    bool FindListItem(const std::string& text, int direction, bool highlight, bool matchCase,
                      int mode);
    void ResetFind() { SetFound(-1); }
    // Deletes the rows; returns the row to select afterwards (-1 when the list is empty).
    int DeleteRows(std::vector<int> rows);
    void ClearAll();
    // Moves the rows, in list order, to the place of row `to`, keeping their order.
    void MoveRows(std::vector<int> rows, int to);
    // Renames the focused entry's file on disk; false (entry unchanged) when that fails or the
    // new name is taken.
    bool RenameFocused(const std::string& newPath);

    std::string LastFolder;

    // Told after any change of the entries, the current row or the found row.
    std::function<void()> OnChange;
    // Told to bring a row into view and focus it.
    std::function<void(int row)> OnFocusRow;

private:
    struct TEntry {
        std::string Text;
        std::uint64_t Id = 0;
    };
    std::string FileName() const;
    void Insert(int position, std::string text);
    int AddFolder(const std::string& folder, int& position);
    void AddOne(const std::string& file, int& position);
    // Keeps the current entry after a change of order: its row, else the row it left.
    void Relocate(std::uint64_t id, int fallback);
    void SetFound(int row);
    void Touch();  // marks the list changed and tells the window

    TOptions options_;
    std::vector<TEntry> entries_;
    std::uint64_t nextId_ = 1;
    int current_ = 0;
    int focused_ = -1;
    int found_ = -1;
    bool changed_ = false;
};

}  // namespace sorvel
