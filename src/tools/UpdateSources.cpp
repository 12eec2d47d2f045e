/*
 * Holds the list of update sources in memory between Load, which replaces it with the file's
 * non-blank lines, and Save, which writes it back; a choice is not kept on disk until Save is
 * called.
 */
#include "tools/UpdateSources.h"

#include <algorithm>

#include "platform/PascalStr.h"
#include "platform/SharedFile.h"
#include "stationdb/TextDB.h"

namespace sorvel {

void TUpdateSources::Load()
{
    items_.clear();
    ReadTextLines(fileName_, [&](const std::string& line) {
        if (!Trim(line).empty()) items_.push_back(line);
        return true;
    });
}

bool TUpdateSources::Save() const
{
    std::string text;
    // The limit applies to writing only; the list in memory may grow past it.
    for (size_t i = 0; i < items_.size() && i < kMaxEntries; ++i) text += items_[i] + "\r\n";
    std::string error;
    return WriteFileAtomic(fileName_, text, error);
}

std::string TUpdateSources::Choose(const std::string& text)
{
    const std::string chosen = Trim(text);
    if (chosen.empty()) return "";
    // Erasing first avoids a double entry: A, B, C with B chosen gives B, A, C.
    items_.erase(std::remove(items_.begin(), items_.end(), chosen), items_.end());
    items_.insert(items_.begin(), chosen);
    return chosen;
}

std::optional<std::string> DroppedSource(const TDroppedData& data)
{
    if (!data.URL.empty()) return data.URL;
    std::optional<std::string> last;
    for (const std::string& f : data.Files)
        if (f.find(".zip") != std::string::npos) last = f;
    return last;
}

}  // namespace sorvel
