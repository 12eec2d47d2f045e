/*
 * Keeps the log-on start as a single desktop entry: the name is worked out from the environment,
 * the text is built from program and title, and the file is written or removed. No other state is
 * kept, so whether the start is on is asked of the disk each time.
 */
#include "ui/options/Autostart.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/SharedFile.h"

namespace sorvel {

namespace fs = std::filesystem;

namespace {

// The Exec key's quoting: the whole path in double quotes, with '"', '`', '$' and '\' escaped,
// and '%' doubled since a lone one starts a field code.
std::string QuoteExecArgument(const std::string& s)
{
    // For example /opt/50%$a becomes "/opt/50%%\$a": the percent sign is doubled and the dollar
    // sign gets a backslash.
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
        if (c == '%') q += '%';
        q += c;
    }
    return q + "\"";
}

// A title is one line of a key's value.
std::string OneLine(const std::string& s)
{
    // A line break inside the title would end the Name line and let the rest be read as another
    // key.
    std::string line;
    for (char c : s) line += (c == '\n' || c == '\r') ? ' ' : c;
    return line;
}

}  // namespace

std::string AutostartFileName()
{
    // A relative XDG_CONFIG_HOME is passed over, as is an empty HOME; with neither usable the path
    // lies under /tmp.
    std::string config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        config = x;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = std::string(home) + "/.config";
    else
        config = "/tmp";
    return config + "/autostart/sorvel.desktop";
}

std::string AutostartEntry(const std::string& program, const std::string& title)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           OneLine(title) +
           "\n"
           "Exec=" +
           QuoteExecArgument(program) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEnabled(const std::string& file)
{
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

bool SetAutostart(const std::string& file, bool on, const std::string& program,
                  const std::string& title)
{
    std::error_code ec;
    if (!on) {
        // Removing a file that is not there sets no error, so switching off twice also answers
        // true.
        fs::remove(file, ec);
        return !ec;
    }
    const std::string entry = AutostartEntry(program, title);
    std::ifstream in(file, std::ios::binary);
    if (in && std::string(std::istreambuf_iterator<char>(in), {}) == entry) return true;
    // The error code is not looked at here: if the folder could not be made, the write below fails
    // and gives the answer.
    fs::create_directories(fs::path(file).parent_path(), ec);
    std::string error;
    return WriteFileAtomic(file, entry, error);
}

}  // namespace sorvel
