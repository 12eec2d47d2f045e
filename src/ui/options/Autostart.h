#pragma once
// Starting the program when the user logs on: a desktop entry of a fixed name in the user's
// autostart folder, which every XDG desktop runs at log-on. Its presence is the switch.
#include <string>

namespace sorvel {

// $XDG_CONFIG_HOME/autostart/sorvel.desktop, or ~/.config/autostart/sorvel.desktop.
std::string AutostartFileName();
// The entry that starts program (a full file name) under the given title.
std::string AutostartEntry(const std::string& program, const std::string& title);
bool AutostartEnabled(const std::string& file);
// On: the entry written (through a temp file) unless the file already holds it; off: the file
// removed. False when the file could not be written or removed.
bool SetAutostart(const std::string& file, bool on, const std::string& program,
                  const std::string& title);

}  // namespace sorvel
