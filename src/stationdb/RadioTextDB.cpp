#include "stationdb/RadioTextDB.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <utility>

#include "foundation/GlobalUnit.h"
#include "foundation/des_my.h"
#include "platform/PascalStr.h"
#include "platform/TextCodec.h"

namespace sorvel {

namespace {

// The text before the first TAB, removed with the TAB; without a TAB the whole rest.
std::string_view CutFirstField(std::string_view& rest)
{
    const size_t tab = rest.find('\t');
    const std::string_view field = rest.substr(0, tab);
    rest.remove_prefix(tab == std::string_view::npos ? rest.size() : tab + 1);
    return field;
}

// The text after the last TAB, removed with the TAB; without a TAB the whole rest.
std::string_view CutLastField(std::string_view& rest)
{
    const size_t tab = rest.rfind('\t');
    if (tab == std::string_view::npos) return std::exchange(rest, std::string_view());
    const std::string_view field = rest.substr(tab + 1);
    rest.remove_suffix(rest.size() - tab);
    return field;
}

// The id, name and address columns of a plain station line, cut as the parser cuts them.
struct TStationColumns {
    std::string ID, Name, Urls;
};

TStationColumns SplitColumns(std::string_view rest)
{
    TStationColumns c;
    c.ID = CutFirstField(rest);
    c.Name = CutFirstField(rest);
    c.Urls = CutLastField(rest);
    return c;
}

// A table lives in its language's folder (Data/<language>/); an older version wrote the user's
// stations in that language's legacy code page.
std::string CodePageOfTable(const std::string& tableName)
{
    return CodePageForLanguage(std::filesystem::path(tableName).parent_path().filename().string());
}

}  // namespace

std::vector<std::string> StringToList(const std::string& s)
{
    if (s.empty()) return {};
    return SplitString(s, "||");
}

std::string ListToString(const std::vector<std::string>& strings)
{
    return JoinStrings(strings, "||");
}

TRadioTable::TRadioTable()
{
    SetEncry(false);
}

void TRadioTable::SetEncry(bool value)
{
    encry_ = value;
    SetNeedCheckIndex(!value);
    SetReadOnly(value);
}

void TRadioTable::SelectTableForId(int id)
{
    const bool system = id <= UserStationIdBase;
    SetTableName(system ? GetSysDataFileName() : GetUserDataFileName());
    SetEncry(system);
}

void TRadioTable::ClearFields()
{
    for (std::string* f :
         {&VID, &VRadioName, &VGenre, &VCountry, &VState, &VCity, &VLanguage, &VFormat, &VValidity,
          &VSpeed, &VFrequency, &VProxy, &VHomepage, &VSchedule, &VStreamURL})
        f->clear();
}

void TRadioTable::ParseStationLine(const std::string& line)
{
    // A plain line that is not UTF-8 comes from an older version; it is decoded for the fields
    // only, and the table keeps its bytes.
    std::string decoded;
    std::string_view rest = line;
    if (!encry_ && !IsValidUtf8(line)) {
        decoded = DecodeText(line, CodePageOfTable(TableName()));
        rest = decoded;
    }
    // Each field is copied once, from the line (or its plain text) into the field's own string.
    VID.assign(CutFirstField(rest));
    if (encry_) {
        DecryptText(rest, plain_);
        rest = plain_;
    }
    VRadioName.assign(CutFirstField(rest));
    VStreamURL.assign(CutLastField(rest));
    VSchedule.assign(CutLastField(rest));
    for (std::string* f : {&VGenre, &VCountry, &VState, &VCity, &VLanguage, &VFormat, &VValidity,
                           &VSpeed, &VFrequency, &VProxy, &VHomepage})
        f->assign(CutFirstField(rest));
}

std::string TRadioTable::ComposeStationLine() const
{
    const std::array<const std::string*, 15> fields = {
        &VID,        &VRadioName, &VGenre,    &VCountry,  &VState,
        &VCity,      &VLanguage,  &VFormat,   &VValidity, &VSpeed,
        &VFrequency, &VProxy,     &VHomepage, &VSchedule, &VStreamURL};
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line.push_back('\t');
        for (char c : *fields[i]) line.push_back(c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
    }
    return line;
}

void TRadioTable::ReadStationByID(int id)
{
    ReadRecordByID(id, line_);
    ParseStationLine(line_);
}

bool TRadioTable::WriteStationByID(int id)
{
    return ModifyRecordByID(id, ComposeStationLine());
}

std::string TRadioTable::ReadStation(int recNo)
{
    std::string line = ReadRecord(recNo);
    ParseStationLine(line);
    return line;
}

bool TRadioTable::WriteStation(int recNo)
{
    return ModifyRecord(recNo, ComposeStationLine());
}

bool TRadioTable::AppendStation()
{
    return AppendRecord(ComposeStationLine());
}

bool TRadioTable::InsertStation(int recNo)
{
    return InsertRecord(recNo, ComposeStationLine());
}

int TRadioTable::FindDuplicate(const std::string& name, const std::string& url)
{
    const std::string wantName = LowerCase(name);
    const std::string wantUrl = LowerCase(url);
    int result = 0;
    ReadTextLines(TableName(), [&](const std::string& line) {
        TStationColumns c = SplitColumns(line);
        c.Name = LowerCase(c.Name);
        c.Urls = LowerCase(c.Urls);
        if (Contains(c.Urls, wantUrl)) result = 2;
        if (!wantName.empty() && c.Name == wantName) result = result == 2 ? 3 : 1;
        if (result == 0) return true;
        VID = c.ID;
        VRadioName = c.Name;
        VStreamURL = c.Urls;
        return false;
    });
    return result;
}

int TRadioTable::FindNextByName(const std::string& text, int startLine)
{
    return FindNext(text, startLine, TFindColumn::Name);
}

int TRadioTable::FindNextByUrl(const std::string& text, int startLine)
{
    return FindNext(text, startLine, TFindColumn::Url);
}

int TRadioTable::FindNext(const std::string& text, int startLine, TFindColumn column)
{
    const std::string want = LowerCase(text);
    int lineNo = 0;
    int found = 0;
    std::string foundLine;
    ReadTextLines(TableName(), [&](const std::string& line) {
        if (++lineNo <= startLine) return true;
        const TStationColumns c = SplitColumns(line);
        if (!Contains(LowerCase(column == TFindColumn::Name ? c.Name : c.Urls), want)) return true;
        found = lineNo;
        foundLine = line;
        return false;
    });
    if (found > 0) ParseStationLine(foundLine);
    return found;
}

}  // namespace sorvel
