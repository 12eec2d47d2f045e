#pragma once
// Hotkeys another program holds (a desktop that keeps Ctrl+Alt+arrows for itself, say) do not
// work here. The user hears of them once for each set of held keys: the set told is kept in
// User.ini [Options] HeldHotkeys, and only a different set is told again. The log has a line
// at every registration that finds keys held.
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

// The rows' names as the options' hotkey page shows them in the current language, as a list
// of that language ("Previous, Next and Mute"); a line of text breaks around a name, or at a
// blank in it, never inside a word of it.
std::string HeldHotkeyNames(const std::vector<int>& rows);

class THeldHotkeysNotice {
public:
    explicit THeldHotkeysNotice(std::string userIniFileName);

    // After a registration, with the rows refused (none: every row was taken). The text to show
    // when these rows are held and the user has not been told of this very set; remembers the
    // set either way.
    std::optional<std::string> Check(const std::vector<int>& refusedRows);

private:
    std::string userIni_;
};

}  // namespace sorvel
