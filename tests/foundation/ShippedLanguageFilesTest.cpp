// The three shipped language files read as a careful Linux program's: none of the old Windows
// wording or misspellings, no placeholder addresses, and every text in every language.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
// GCC 12 takes std::function members inside the regex compiler for uninitialized (a known
// false report of its own library); the regex code is the library's, not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <vector>

namespace {

// section.key -> text, from a language file's "key=value" lines.
std::map<std::string, std::string> ReadTexts(const std::string& language)
{
    std::ifstream in(std::string(SORVEL_SHIPPED_DATA) + "Language/" + language + ".ini");
    EXPECT_TRUE(in) << language;
    std::map<std::string, std::string> texts;
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            texts[section + "." + line.substr(0, eq)] = line.substr(eq + 1);
    }
    return texts;
}

}  // namespace

TEST(ShippedLanguageFiles, ReadWithoutOldWordingMisspellingsOrPlaceholderAddresses)
{
    // What no text may hold (case ignored), and what each catches.
    const std::pair<const char*, const char*> banned[] = {
        {R"(log onto windows)", "a Windows log-in"},
        {R"(\bpannel\b)", "misspelt panel"},
        {R"(\bediter\b)", "misspelt editor"},
        {R"(\bupdo\b)", "misspelt undo"},
        {R"(\bcommend\b)", "misspelt recommended"},
        {R"(\btrcack\b)", "misspelt track"},
        {R"(\bguage\b)", "misspelt gauge"},
        {R"(\binpute\b)", "misspelt input"},
        {R"(\bcountdowning\b)", "not a word"},
        {R"(cycle icons\.)", "a check box ending in a full stop"},
        {R"(equation:)", "balance called equation"},
        {R"(volume:%)", "no blank after the colon"},
        {R"(mms://)", "a Windows-only stream address"},
        {R"(example\.)", "a placeholder host"},
        {R"(\.invalid)", "a placeholder host"},
        {R"((^|[^.])\.\.($|[^.]))", "two dots that are not an ellipsis"},
    };
    std::vector<std::regex> compiled;
    for (const auto& entry : banned) compiled.emplace_back(entry.first, std::regex::icase);
    for (const char* language : {"eng", "chs", "cht"}) {
        for (const auto& [key, text] : ReadTexts(language)) {
            std::string plain = text;  // as shown: without the mnemonics' marks
            std::erase(plain, '&');
            for (size_t i = 0; i < compiled.size(); ++i)
                EXPECT_FALSE(std::regex_search(plain, compiled[i]))
                    << language << " " << key << " = " << text << ": " << banned[i].second;
        }
    }
}

TEST(ShippedLanguageFiles, EveryLanguageHasEveryText)
{
    const auto english = ReadTexts("eng");
    ASSERT_GT(english.size(), 500u);
    for (const char* language : {"chs", "cht"}) {
        const auto texts = ReadTexts(language);
        for (const auto& [key, text] : english) {
            const auto found = texts.find(key);
            EXPECT_TRUE(found != texts.end() && !found->second.empty()) << language << " " << key;
        }
        EXPECT_EQ(texts.size(), english.size()) << language;
    }
}
