#pragma once
// A program folder for the station tools: the shipped language files, a user station table and a
// tree with one user group, all in a fresh folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "stationdb/RadioTextDB.h"
#include "support/TempDir.h"
#include "ui/playlist/PlayListTree.h"
#include "ui/playlist/TreeEditor.h"

namespace sorvel::test {

class ToolsFixture : public testing::Test {
protected:
    void SetUp() override
    {
        SetAppPathForTesting(dir.Path());
        CurrentLanguage = "eng";
        std::filesystem::create_directories(dir.File("Language"));
        for (const char* lang : {"eng.ini", "chs.ini", "cht.ini"})
            std::filesystem::copy_file(std::string(SORVEL_SHIPPED_DATA) + "Language/" + lang,
                                       dir.File("Language/") + lang);
        LoadLanguageStrings();
    }
    void TearDown() override
    {
        CurrentLanguage = "eng";
        LoadLanguageStrings();
    }

    // One line per station: id, name, addresses (the other fields empty but for genre/country).
    struct Station {
        int id;
        std::string name;
        std::string urls;
        std::string genre = "";
        std::string country = "";
    };
    void WriteUserTable(const std::vector<Station>& stations)
    {
        std::string text;
        for (const Station& s : stations)
            text += std::to_string(s.id) + "\t" + s.name + "\t" + s.genre + "\t" + s.country +
                    "\t\t\t\t0\t0\t\t\t\t\t\t" + s.urls + "\r\n";
        WriteBytes(GetUserDataFileName(), text);
    }
    TStationRecord ReadUser(int id)
    {
        TRadioTable t;
        t.SelectTableForId(id);
        t.Open();
        t.ReadStationByID(id);
        t.Close();
        return t.Record();
    }
    // The user root list holds one root; groupLines are its group file (root line first).
    void WriteTree(const std::string& rootLine, const std::string& groupLines)
    {
        WriteBytes(GetDataPath() + "treeuser.dat", rootLine + "\r\n");
        const std::string file = rootLine.substr(rootLine.find('=') + 1);
        WriteBytes(GetDataPath() + file, groupLines);
    }
    void LoadTree()
    {
        tree = std::make_unique<TPlayListTree>(TPlayListTree::TOptions{
            [] { return GetDataPath(); }, [] { return CurrentLanguage; }, 12});
        tree->LoadTree();
        editor = std::make_unique<TTreeEditor>(*tree);
    }
    NodeHandle Root(const std::string& caption) const
    {
        const TTreeCore& t = tree->Items();
        for (int i = 0; i < t.ChildCount(NoNode); ++i)
            if (t.Caption(t.Child(NoNode, i)) == caption) return t.Child(NoNode, i);
        return NoNode;
    }
    std::vector<std::string> Captions(NodeHandle parent) const
    {
        std::vector<std::string> out;
        const TTreeCore& t = tree->Items();
        for (int i = 0; i < t.ChildCount(parent); ++i) out.push_back(t.Caption(t.Child(parent, i)));
        return out;
    }

    TempDir dir;
    std::unique_ptr<TPlayListTree> tree;
    std::unique_ptr<TTreeEditor> editor;
};

}  // namespace sorvel::test
