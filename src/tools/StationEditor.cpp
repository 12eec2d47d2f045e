/*
 * Moves one station record at a time between a table and the editor's window, and tests the
 * record's addresses by playing them. UseTable picks the user or system table, and recNo_ holds
 * the place in it that loading, navigation, searching and the record buttons share. Each button
 * opens the table, works and closes it again; after a successful write the tree is told, so both
 * name the same stations. A check runs separately: btnVerifyClick copies the addresses,
 * TryCurrentUrl plays one, and the verdict handler moves on or ends in CheckDone. The country
 * outline is read by position alone, since the number of leading TABs gives the level.
 */
#include "tools/StationEditor.h"

#include <algorithm>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "platform/PascalStr.h"
#include "tools/StationChecker.h"

namespace sorvel {

namespace {

// Turns a stored number into a list index that is within range for a count of at least 1. With 5
// items "7" gives 4, while "-2" and text that is no number give 0.
int IndexOf(const std::string& value, int count)
{
    const int n = StrToIntDef(value, 0);
    return n < 0 ? 0 : std::min(n, count - 1);
}

// True for n or more TABs, not exactly n, so a caller that needs one exact level must also rule
// out n + 1.
bool StartsWithTabs(const std::string& line, int n)
{
    for (int i = 0; i < n; ++i)
        if (static_cast<int>(line.size()) <= i || line[i] != '\t') return false;
    return true;
}

}  // namespace

TEditorFields FieldsOfRecord(const TStationRecord& r, bool showUrls)
{
    TEditorFields f;
    f.ID = r.VID;
    f.Name = r.VRadioName;
    f.Genre = r.VGenre;
    f.Country = r.VCountry;
    f.State = r.VState;
    f.City = r.VCity;
    f.Language = r.VLanguage;
    // The web kinds have no item of their own: they show as Auto.
    const int format = StrToIntDef(r.VFormat, 0);
    // Unlike the validity below, a format out of range falls back to 0 instead of the last item:
    // "5" becomes 0, not 3.
    f.Format = format >= 0 && format < kFormatItems ? format : 0;
    f.Validity = IndexOf(r.VValidity, kValidityItems);
    f.Speed = r.VSpeed;
    f.Frequency = r.VFrequency;
    f.Proxy = r.VProxy;
    f.Homepage = r.VHomepage;
    f.Schedule = r.VSchedule;
    // Without showUrls the list stays empty, which keeps the addresses of the system table out of
    // the window.
    if (showUrls) f.Urls = StringToList(r.VStreamURL);
    return f;
}

// Leaves VID alone: the caller sets it afterwards, to a new number for an added record or to the
// shown one for a changed record.
void StoreFields(const TEditorFields& f, TStationRecord& r)
{
    r.VRadioName = f.Name;
    r.VGenre = f.Genre;
    r.VCountry = f.Country;
    r.VState = f.State;
    r.VCity = f.City;
    r.VLanguage = f.Language;
    r.VFormat = IntToStr(f.Format);
    r.VValidity = IntToStr(f.Validity);
    r.VSpeed = f.Speed;
    r.VFrequency = f.Frequency;
    r.VProxy = f.Proxy;
    r.VHomepage = f.Homepage;
    r.VSchedule = f.Schedule;
    r.VStreamURL = ListToString(f.Urls);
}

std::vector<std::string> TCountryList::Countries() const
{
    std::vector<std::string> out;
    // The blank test must come first, because l[0] is then sure to exist.
    for (const std::string& l : lines_)
        if (!Trim(l).empty() && l[0] != '\t') out.push_back(l);
    return out;
}

// Gives an empty list for an unknown country. For the lines "USA", TAB "Texas", TAB TAB "Austin",
// "Canada", the states of "USA" are just "Texas": the city is skipped and "Canada" ends the walk.
std::vector<std::string> TCountryList::States(const std::string& country) const
{
    std::vector<std::string> out;
    auto it = std::find(lines_.begin(), lines_.end(), country);
    if (it == lines_.end()) return out;
    for (++it; it != lines_.end(); ++it) {
        if (Trim(*it).empty()) continue;
        if (it->size() < 2 || (*it)[0] != '\t') break;
        if (StartsWithTabs(*it, 2)) continue;
        out.push_back(it->substr(1));
    }
    return out;
}

std::vector<std::string> TCountryList::Cities(const std::string& country,
                                              const std::string& state) const
{
    std::vector<std::string> out;
    auto it = std::find(lines_.begin(), lines_.end(), country);
    if (it == lines_.end()) return out;
    // The search starts at the country's line, so a state of the same name under an earlier
    // country is not taken.
    it = std::find(it, lines_.end(), "\t" + state);
    if (it == lines_.end()) return out;
    for (++it; it != lines_.end(); ++it) {
        if (Trim(*it).empty()) continue;
        // Exactly two TABs make a city; the next state, with one, or the next country, with none,
        // ends the list.
        if (!StartsWithTabs(*it, 2) || StartsWithTabs(*it, 3)) break;
        out.push_back(it->substr(2));
    }
    return out;
}

TStationEditor::TStationEditor(TTreeEditor& tree, IEngineFactory& engines, IDispatcher& dispatcher,
                               const IMonotonicClock& clock, IEditorView& view)
    : tree_(tree), view_(view), try_(engines, dispatcher, clock)
{
    // Receives the result for the address being played, from the engine or from the time limit in
    // tmrCheckTimer. Once checking_ is off, a late verdict changes nothing.
    try_.OnVerdict = [this](bool playing) {
        if (!checking_) return;
        if (playing) {
            // The speed mark doubles as the validity index: playing after 8 s gives "4", so
            // "Best", and after 20 s "3", so "Better". A bit rate of 128000 shows as "128K", an
            // unknown one as nothing.
            view_.SetCheckResult(StrToIntDef(SpeedMark(try_.Seconds()), 0),
                                 try_.BitRate() > 0 ? IntToStr(try_.BitRate() / 1000) + "K" : "");
            if (checkUrls_.size() > 1 && checkIndex_ > 0) {
                // The address that worked moves to the front and the others keep their order: A,
                // B, C with C playing becomes C, A, B. The copy is needed because erase would
                // invalidate a reference.
                const std::string worked = checkUrls_[checkIndex_];
                checkUrls_.erase(checkUrls_.begin() + checkIndex_);
                checkUrls_.insert(checkUrls_.begin(), worked);
                view_.SetUrls(checkUrls_, 0);
            }
            CheckDone();
            return;
        }
        // The last address has failed too, so the check ends without a result and the list stays
        // in its order.
        if (checkIndex_ >= static_cast<int>(checkUrls_.size()) - 1) {
            CheckDone();
            return;
        }
        ++checkIndex_;
        view_.SetUrls(checkUrls_, checkIndex_);
        TryCurrentUrl();
    };
}

void TStationEditor::UseTable(bool system)
{
    table_.SetTableName(system ? GetSysDataFileName() : GetUserDataFileName());
    table_.SetEncry(system);
    editable_ = !system;
}

// Opens an empty form on the user table. The place of the given station is kept so that
// btnInsertClick can insert there; with id 0 recNo_ stays 0 and inserting is refused.
void TStationEditor::NewStation(int stationId)
{
    UseTable(false);
    recNo_ = 0;
    if (stationId >= 1) {
        table_.Open();
        recNo_ = table_.RecNoOfID(stationId);
        table_.Close();
    }
    view_.ShowFields({});
    view_.SetRecordNo("");
    view_.SetEditable(true);
}

void TStationEditor::EditUserStation(int stationId)
{
    UseTable(false);
    LoadStation(stationId);
    view_.SetEditable(true);
}

void TStationEditor::ShowSystemStation(int stationId)
{
    UseTable(true);
    LoadStation(stationId);
    view_.SetEditable(false);
}

void TStationEditor::LoadStation(int stationId)
{
    table_.Open();
    recNo_ = table_.RecNoOfID(stationId);
    if (recNo_ < 1) {
        view_.ShowFields({});
        view_.SetRecordNo("");
    } else {
        ShowCurrentRecord();
    }
    table_.Close();
}

// Needs the table open. It also brings recNo_ back into range, so callers may pass a place just
// outside it: with 10 records, 0 becomes 1 and 11 becomes 10.
void TStationEditor::ShowCurrentRecord()
{
    const int count = table_.RecordCount();
    // The upper bound is at least 1 because clamp needs its bounds in order. In an empty table
    // recNo_ thus becomes 1, and btnInsertClick then appends.
    recNo_ = std::clamp(recNo_, 1, std::max(count, 1));
    if (count == 0) {
        view_.ShowFields({});
        view_.SetRecordNo("0/0");
        return;
    }
    table_.ReadStation(recNo_);
    view_.ShowFields(FieldsOfRecord(table_.Record(), !table_.Encry()));
    view_.SetRecordNo(IntToStr(recNo_) + "/" + IntToStr(count));
}

void TStationEditor::Navigate(int recNo)
{
    recNo_ = recNo;
    table_.Open();
    ShowCurrentRecord();
    table_.Close();
}

void TStationEditor::btnLastClick()
{
    table_.Open();
    recNo_ = table_.RecordCount();
    ShowCurrentRecord();
    table_.Close();
}

bool TStationEditor::CheckName() const
{
    if (!Trim(view_.Fields().Name).empty()) return true;
    ShowInfo(UIStr[113]);
    return false;
}

// Only the first address is compared. The result tells what matched, 1 the name, 2 the address, 3
// both, and the user may still agree to add the station.
bool TStationEditor::DuplicateAgreed()
{
    const TEditorFields f = view_.Fields();
    const std::string url = f.Urls.empty() ? "" : f.Urls.front();
    // A table object of its own keeps the search from overwriting the record held in table_.
    TRadioTable probe;
    probe.SetTableName(table_.TableName());
    const int found = probe.FindDuplicate(f.Name, url);
    if (found == 0) return true;
    std::string text = "ID=" + probe.VID + "\r\n";
    if (found == 1) text += "[" + probe.VRadioName + "]";
    if (found == 2) text += "[" + url + "]";
    if (found == 3) text += "[" + probe.VRadioName + "]\r\n[" + url + "]";
    return AskYesNo(UIStr[114] + "\r\n\r\n" + text);
}

bool TStationEditor::btnAppendClick()
{
    if (!editable_ || !CheckName() || !DuplicateAgreed()) return false;
    const TEditorFields f = view_.Fields();
    table_.Open();
    const int id = table_.NextFreeID(UserStationIdBase);
    StoreFields(f, table_.Record());
    // Must follow StoreFields and precede the write, or the record would be stored under the
    // previous VID.
    table_.VID = IntToStr(id);
    const bool ok = table_.AppendStation();
    recNo_ = table_.RecordCount();
    ShowCurrentRecord();
    table_.Close();
    // Last: the tree selects the new station, and an open editor (this one) follows it.
    if (ok) tree_.AddStation(id, f.Name);
    return ok;
}

bool TStationEditor::btnInsertClick()
{
    if (!editable_ || recNo_ < 1 || !CheckName() || !DuplicateAgreed()) return false;
    const TEditorFields f = view_.Fields();
    table_.Open();
    const int id = table_.NextFreeID(UserStationIdBase);
    StoreFields(f, table_.Record());
    table_.VID = IntToStr(id);
    const bool ok =
        recNo_ <= table_.RecordCount() ? table_.InsertStation(recNo_) : table_.AppendStation();
    ShowCurrentRecord();
    table_.Close();
    if (ok) tree_.AddStation(id, f.Name);
    return ok;
}

bool TStationEditor::btnModifyClick()
{
    const TEditorFields f = view_.Fields();
    if (!editable_ || recNo_ < 1 || !CheckName() || Trim(f.ID).empty()) return false;
    table_.Open();
    // The stored record is read before the new fields cover it, as its old name decides whether
    // the tree needs renaming.
    table_.ReadStation(recNo_);
    const std::string oldName = table_.VRadioName;
    StoreFields(f, table_.Record());
    table_.VID = Trim(f.ID);
    const bool ok = table_.WriteStation(recNo_);
    if (ok && oldName != f.Name) tree_.RenameStationNodes(StrToIntDef(table_.VID, 0), f.Name);
    ShowCurrentRecord();
    table_.Close();
    view_.SetModified(false);
    return ok;
}

bool TStationEditor::btnDeleteClick()
{
    // This copy still names the deleted station after ShowCurrentRecord has put a neighbour into
    // the window. Deleting record 5 of 5 shows record 4.
    const TEditorFields f = view_.Fields();
    if (!editable_ || recNo_ < 1 || Trim(f.ID).empty()) return false;
    if (!AskYesNo(UIFormat(55, {f.Name}))) return false;
    table_.Open();
    const bool ok = table_.DeleteRecord(recNo_);
    ShowCurrentRecord();
    table_.Close();
    if (ok) tree_.DeleteStationsById(StrToIntDef(f.ID, 0));
    return ok;
}

bool TStationEditor::FindName(const std::string& text)
{
    table_.Open();
    // A failed lookup by ID may leave recNo_ below 1; the search then starts from 0.
    const int found = table_.FindNextByName(text, std::max(recNo_, 0));
    table_.Close();
    if (found < 1) {
        // Without a hit the searched text stays in the otherwise empty form and recNo_ does not
        // move, so the next search starts from the same place.
        TEditorFields f;
        f.Name = text;
        view_.ShowFields(f);
        return false;
    }
    recNo_ = found;
    view_.ShowFields(FieldsOfRecord(table_.Record(), !table_.Encry()));
    return true;
}

bool TStationEditor::FindUrl(const std::string& text)
{
    if (text.empty()) return false;
    table_.Open();
    const int found = table_.FindNextByUrl(text, std::max(recNo_, 0));
    table_.Close();
    if (found < 1) {
        TEditorFields f;
        f.Urls = {text};
        view_.ShowFields(f);
        return false;
    }
    recNo_ = found;
    view_.ShowFields(FieldsOfRecord(table_.Record(), !table_.Encry()));
    return true;
}

void TStationEditor::btnVerifyClick()
{
    if (checking_) return;
    const TEditorFields f = view_.Fields();
    checkUrls_ = f.Urls;
    if (checkUrls_.empty() || Trim(checkUrls_.front()).empty()) return;
    checkIndex_ = 0;
    // Every address is tried with the kind the format box names.
    checkKind_ = IntToStr(f.Format)[0];
    checking_ = true;
    view_.SetChecking(true);
    view_.SetEditable(false);
    view_.SetCheckResult(0, f.Speed);
    TryCurrentUrl();
}

void TStationEditor::TryCurrentUrl()
{
    // When Play returns false the whole check ends here; the remaining addresses are not tried.
    if (!try_.Play(Trim(checkUrls_[checkIndex_]), checkKind_)) CheckDone();
}

void TStationEditor::tmrCheckTimer()
{
    if (checking_ && try_.Seconds() >= kCheckSeconds) {
        try_.Forget();
        // A timeout takes the same path as a failed address, so the next one is tried or the check
        // ends.
        try_.OnVerdict(false);
    }
}

void TStationEditor::Cancel()
{
    if (checking_) CheckDone();
}

// The common end of a check, whether it succeeded, failed or was cancelled. Editing returns only
// if the table allows it.
void TStationEditor::CheckDone()
{
    try_.Stop();
    checking_ = false;
    view_.SetChecking(false);
    view_.SetEditable(editable_);
}

// Joins 15 fields with 14 TABs. An empty field keeps its TAB, so the later ones do not shift.
std::string TStationEditor::SendLine() const
{
    const TEditorFields f = view_.Fields();
    if (Trim(f.Name).empty() || f.Urls.empty() || Trim(f.Urls.front()).empty()) return "";
    static const char* validity[] = {"Unknown", "Bad", "Good", "Better", "Best"};
    const std::vector<std::string> parts = {
        Trim(f.ID),           Trim(f.Name),     Trim(f.Genre),       Trim(f.Country),
        Trim(f.State),        Trim(f.City),     Trim(f.Language),    IntToStr(f.Format),
        validity[f.Validity], Trim(f.Speed),    Trim(f.Frequency),   Trim(f.Proxy),
        Trim(f.Homepage),     Trim(f.Schedule), ListToString(f.Urls)};
    std::string line;
    for (size_t i = 0; i < parts.size(); ++i) line += (i ? "\t" : "") + parts[i];
    return line;
}

}  // namespace sorvel
