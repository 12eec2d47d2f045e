#pragma once
// The manual data update's address history (source.txt in the program folder: newest first, at
// most ten) and what a drop on its dialog gives.
#include <optional>
#include <string>
#include <vector>

#include "ui/seams/DropTargetSeam.h"

namespace sorvel {

class TUpdateSources {
public:
    static constexpr size_t kMaxEntries = 10;

    explicit TUpdateSources(std::string fileName) : fileName_(std::move(fileName)) {}
    // A missing file gives an empty history.
    void Load();
    // Writes the first ten entries.
    bool Save() const;
    const std::vector<std::string>& Items() const { return items_; }
    // The text the user chose goes first (moved there when it is already an entry); "" for an
    // empty or blank text, which chooses nothing.
    std::string Choose(const std::string& text);

private:
    std::string fileName_;
    std::vector<std::string> items_;
};

// The box's new text after a drop: the address, else the last dropped file whose name holds
// ".zip"; nothing for anything else.
std::optional<std::string> DroppedSource(const TDroppedData& data);

}  // namespace sorvel
