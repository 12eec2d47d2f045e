// The program folder as shipped (data/): every station a tree offers can be read from the station
// table with what playing it needs, every language file carries every text with the placeholders
// the program fills, and the settings and sounds the program looks for are there.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "foundation/GlobalUnit.h"
#include "platform/IniFile.h"
#include "platform/PascalStr.h"
#include "stationdb/RadioTextDB.h"
#include "support/TempDir.h"
#include "ui/skin/Skin.h"

using namespace sorvel;
namespace fs = std::filesystem;

namespace {

// The tests read this folder in place, except the station table test, which works on a copy.
const fs::path kShipped = SORVEL_SHIPPED_DATA;
// The names serve as folder names under Data and Sound, as file names under Language and as the
// end of the data_ keys in Sorvel.ini, so a new language needs all of these.
const char* const kLanguages[] = {"eng", "chs", "cht"};

// Opened as binary, so a Windows line end leaves a '\r' that is cut off here; blank lines are
// dropped, and "a\r\n\r\nb" gives "a" and "b". A file that cannot be opened gives an empty list,
// not an error.
std::vector<std::string> Lines(const fs::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// "<image>/-1/<id>/<caption>[=<group file>]", indented by tabs.
struct TreeNode {
    // Stays 0 for a line that could not be parsed, and 0 never counts as a station, whose ids are
    // above 0.
    int id = 0;
    std::string caption, file;
};

TreeNode ParseNode(std::string line)
{
    line.erase(0, line.find_first_not_of('\t'));
    const auto parts = SplitString(line, "/");
    EXPECT_GE(parts.size(), 4u) << line;
    // EXPECT_GE above only records the failure, so this return keeps the indexing below within the
    // parts.
    if (parts.size() < 4) return {};
    TreeNode n;
    n.id = StrToIntDef(parts[2], 0);
    // Cut by offset instead of taken from parts[3], so a caption with a slash stays whole: in
    // "3/-1/12/Pop/Rock" the offset is 1 + 2 + 2 + 3 = 8, which leaves "Pop/Rock".
    n.caption = line.substr(parts[0].size() + parts[1].size() + parts[2].size() + 3);
    if (const auto eq = n.caption.find('='); eq != std::string::npos) {
        // The file name has to be taken before the resize below cuts it off the caption.
        n.file = n.caption.substr(eq + 1);
        n.caption.resize(eq);
    }
    return n;
}

bool IsAscii(const std::string& s)
{
    // The parameter is unsigned because a signed char is below 0x80 whatever its value, and
    // Chinese text would pass as ASCII.
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x80; });
}

// The placeholders a text hands to the formatter, in order.
std::vector<std::string> Placeholders(const std::string& text)
{
    std::vector<std::string> found;
    // Steps over both characters of a find, so "%%" counts once and its second sign starts nothing
    // new: "%s of 100%%" gives "%s" and "%%". A lone "%" at the very end is not counted.
    for (size_t i = text.find('%'); i != std::string::npos && i + 1 < text.size();
         i = text.find('%', i + 2))
        found.push_back(text.substr(i, 2));
    return found;
}

}  // namespace

TEST(ShippedProgram, EveryStationOfTheTreesPlaysFromTheTable)
{
    test::TempDir program;
    // A copy, so whatever opening the table may write stays out of the shipped folder.
    fs::copy(kShipped / "Data", fs::path(program.Path()) / "Data", fs::copy_options::recursive);
    SetAppPathForTesting(program.Path());
    for (const char* lang : kLanguages) {
        SCOPED_TRACE(lang);
        // GetDataPath takes no argument, so the application path and the language have to be set
        // before it is called.
        CurrentLanguage = lang;
        const fs::path data = GetDataPath();
        // A set, because a station may be listed under several groups, for example by genre and by
        // country, and must count once against the table's records.
        std::set<int> ids;
        std::set<std::string> countries;
        std::vector<int> roots;
        for (const auto& line : Lines(data / "treesys.dat")) {
            const TreeNode root = ParseNode(line);
            roots.push_back(root.id);
            // The Chinese trees name their groups in Chinese.
            EXPECT_EQ(IsAscii(root.caption), std::string(lang) == "eng") << root.caption;
            ASSERT_TRUE(fs::exists(data / root.file)) << root.file;
            for (const auto& node : Lines(data / root.file))
                if (const int id = ParseNode(node).id; id > 0) ids.insert(id);
        }
        // Compared as a list, so the order of the groups matters as well as their ids.
        EXPECT_EQ(roots,
                  (std::vector<int>{FavoritesGroupId, RecentGroupId, ChannelGroupId, -12, -13}));

        TRadioTable table;
        table.SelectTableForId(1);
        table.Open();
        EXPECT_EQ(table.RecordCount(), static_cast<int>(ids.size())) << "a station no tree offers";
        for (const int id : ids) {
            table.ReadStationByID(id);
            SCOPED_TRACE(id);
            // Shows that the record read is the one asked for, not fields left from the station
            // before.
            EXPECT_EQ(table.VID, std::to_string(id));
            for (const auto* field : {&table.VRadioName, &table.VGenre, &table.VCountry,
                                      &table.VLanguage, &table.VFormat})
                EXPECT_FALSE(field->empty());
            const auto urls = SplitString(table.VStreamURL, "||");
            // Without this an empty list would skip the loop below and pass.
            ASSERT_FALSE(urls.empty());
            for (const auto& url : urls)
                EXPECT_TRUE(url.starts_with("http://") || url.starts_with("https://")) << url;
            countries.insert(table.VCountry);
        }
        table.Close();
        // The count check above would also hold for empty trees with an empty table; these lower
        // bounds rule that out.
        EXPECT_GE(ids.size(), 80u);
        EXPECT_GE(countries.size(), 15u);
    }
}

// Every node of the shipped trees wears the skin's icon for what it is: the icon list's order is
// the skin's, so an image number one off shows another group's picture.
TEST(ShippedProgram, TreeNodesWearTheirOwnIcons)
{
    const std::map<int, std::string> rootIcon = {{FavoritesGroupId, "Pick_Icon"},
                                                 {RecentGroupId, "Recently_Icon"},
                                                 {ChannelGroupId, "TV_Icon"},
                                                 {-12, "Genre_Icon"},
                                                 {-13, "Country_Icon"}};
    const auto iconOf = [](const std::string& line) {
        const std::string node = line.substr(line.find_first_not_of('\t'));
        // The number before the first slash is the index into TreeIconKeys. Anything that is no
        // number becomes -1 and ends as "none", which matches no expected icon, so a bad index
        // fails the comparison instead of reading outside the list.
        const int image = StrToIntDef(node.substr(0, node.find('/')), -1);
        return image >= 0 && image < static_cast<int>(TreeIconKeys.size())
                   ? std::string(TreeIconKeys[image].Key)
                   : std::string("none");
    };
    for (const char* lang : kLanguages) {
        SCOPED_TRACE(lang);
        const fs::path data = kShipped / "Data" / lang;
        for (const auto& line : Lines(data / "treesys.dat")) {
            const TreeNode root = ParseNode(line);
            // Has to stop the test here, since at() below throws for an id the map lacks.
            ASSERT_EQ(rootIcon.count(root.id), 1u) << line;
            EXPECT_EQ(iconOf(line), rootIcon.at(root.id)) << line;
            for (const auto& node : Lines(data / root.file)) {
                const int id = ParseNode(node).id;
                // Ids above 0 are stations and -1 is a subgroup; any other node must wear the icon
                // of the root whose file lists it.
                const std::string expected = id > 0     ? "Radio_Icon"
                                             : id == -1 ? "SubGroup_Icon"
                                                        : rootIcon.at(root.id);
                EXPECT_EQ(iconOf(node), expected) << root.file << ": " << node;
            }
        }
    }
}

TEST(ShippedProgram, LanguageFilesCarryEveryTextWithItsPlaceholders)
{
    const IniFile english((kShipped / "Language/eng.ini").string());
    for (const char* lang : kLanguages) {
        SCOPED_TRACE(lang);
        const IniFile file((kShipped / "Language" / (std::string(lang) + ".ini")).string());
        EXPECT_FALSE(file.ReadString("Info", "Language", "").empty());
        // The last key is fixed here, so a text added as 148 goes unchecked until this bound is
        // raised.
        for (int key = 1; key <= 147; ++key) {
            const std::string text = file.ReadString("Strings", std::to_string(key), "");
            EXPECT_FALSE(text.empty()) << "key " << key;
            // The order counts too: a translation that swaps "%s" and "%d" fails, even though it
            // has both.
            EXPECT_EQ(Placeholders(text),
                      Placeholders(english.ReadString("Strings", std::to_string(key), "")))
                << "key " << key << ": " << text;
        }
        // Every window text the English file has, the translations have too.
        for (const char* window : {"frmMain", "frmPlayList", "frmSorvelVideo"})
            for (const auto& key : english.ReadSection(window))
                EXPECT_FALSE(file.ReadString(window, key, "").empty()) << window << "." << key;
    }
}

// The letter after a single "&" ("&&" is a literal ampersand), upper-cased; 0 for none.
char Accelerator(const std::string& caption)
{
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            // Together with the loop's own step this passes both signs, so "A&&B &C" gives 'C',
            // not 'B'.
            ++i;
            continue;
        }
        // Upper-cased so that "&p" and "&P" count as the same key; the inner cast is needed
        // because toupper is undefined for negative values.
        return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
    }
    return 0;
}

TEST(ShippedProgram, EveryMenuHasUniqueAcceleratorsInEveryLanguage)
{
    // The items each menu shows at once (the items never shown are left out; Show and Hide are
    // never shown together, but Show shares its menu with every other item).
    const std::vector<std::vector<const char*>> menus = {
        {"nSwitchMode", "nShowTree", "nRecorder", "nTask", "nPlay1", "nPlayControl", "nAlwaysOnTop",
         "nOptions", "nTools1", "nSkin", "nLanguage", "nQarn", "nAbout", "nHide", "nShow", "nExit"},
        {"nOpenFiles", "nOpenDir", "nOpenUrl"},
        {"nMute", "nIncVol", "nDecVol", "nPreview", "nPlay", "nPause", "nStop", "nNext"},
        {"nSubmitRadio", "nReportQuestion", "nUpdateData", "nUpdateBin", "nTalkingClock",
         "nAutoTalkingClock", "nAdjustTime", "nAutoShutDown"},
    };
    for (const char* lang : kLanguages) {
        const IniFile file((kShipped / "Language" / (std::string(lang) + ".ini")).string());
        for (const auto& menu : menus) {
            // Starts afresh for each menu, so two menus may use the same letter.
            std::map<char, std::string> taken;
            for (const char* item : menu) {
                const std::string caption = file.ReadString("frmMain", item, "");
                const char letter = Accelerator(caption);
                EXPECT_NE(letter, 0) << lang << " " << item << " has no accelerator";
                // Otherwise a second item without a letter would also be reported as sharing one.
                if (!letter) continue;
                // emplace leaves an existing entry alone, so on a clash "at" still names the item
                // that took the letter first.
                const auto [at, fresh] = taken.emplace(letter, item);
                EXPECT_TRUE(fresh)
                    << lang << ": " << item << " and " << at->second << " share &" << letter;
            }
        }
    }
}

TEST(ShippedProgram, SettingsAndSoundsAreThere)
{
    const IniFile shipped((kShipped / "Sorvel.ini").string());
    for (const char* lang : kLanguages) {
        SCOPED_TRACE(lang);
        EXPECT_TRUE(shipped.ValueExists("Update", std::string("data_") + lang));
        for (const char* sound : {"waiting.wav", "error.wav"}) {
            const std::string bytes = test::ReadBytes((kShipped / "Sound" / lang / sound).string());
            // A plain PCM header takes 44 bytes, so a longer file has room for sound after it.
            // Being an ASSERT, it also keeps the reads below inside the data.
            ASSERT_GT(bytes.size(), 44u) << sound;
            EXPECT_EQ(bytes.substr(0, 4), "RIFF");
            EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
            // The low byte of the format tag, which is stored low byte first.
            EXPECT_EQ(bytes[20], 1) << "PCM";
        }
    }
}
