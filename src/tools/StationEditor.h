#pragma once
// The station record editor's logic: one record of a station table at a time; for the user table
// adding, inserting, changing and deleting records (the tree follows), looking records up, and
// checking a record's addresses with a muted engine of its own. The system table is read-only and
// its addresses are never shown.
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "stationdb/RadioTextDB.h"
#include "tools/StationAttempt.h"
#include "ui/playlist/TreeEditor.h"

namespace sorvel {

// The record as the window's controls hold it.
struct TEditorFields {
    std::string ID, Name, Genre, Country, State, City, Language;
    int Format = 0;    // "Auto", "RP", "WMP", "FLV"
    int Validity = 0;  // "Unknown", "Bad", "Good", "Better", "Best"
    std::string Speed, Frequency, Proxy, Homepage, Schedule;
    std::vector<std::string> Urls;

    bool operator==(const TEditorFields&) const = default;
};

constexpr int kFormatItems = 4;
constexpr int kValidityItems = 5;
TEditorFields FieldsOfRecord(const TStationRecord& record, bool showUrls);
void StoreFields(const TEditorFields& fields, TStationRecord& record);

// The country outline of country.txt: countries without TAB, their states after one TAB, the
// states' cities after two.
class TCountryList {
public:
    explicit TCountryList(std::vector<std::string> lines = {}) : lines_(std::move(lines)) {}
    std::vector<std::string> Countries() const;
    std::vector<std::string> States(const std::string& country) const;
    std::vector<std::string> Cities(const std::string& country, const std::string& state) const;

private:
    std::vector<std::string> lines_;
};

class IEditorView {
public:
    virtual ~IEditorView() = default;
    virtual TEditorFields Fields() const = 0;
    virtual void ShowFields(const TEditorFields& fields) = 0;
    virtual void SetRecordNo(const std::string& text) = 0;
    // The editable look, or the read-only one.
    virtual void SetEditable(bool editable) = 0;
    // A check runs: navigation and closing wait.
    virtual void SetChecking(bool checking) = 0;
    virtual void SetCheckResult(int validity, const std::string& speed) = 0;
    virtual void SetUrls(const std::vector<std::string>& urls, int selected) = 0;
    virtual void SetModified(bool enabled) = 0;
};

class TStationEditor {
public:
    static constexpr int kCheckSeconds = 181;

    TStationEditor(TTreeEditor& tree, IEngineFactory& engines, IDispatcher& dispatcher,
                   const IMonotonicClock& clock, IEditorView& view);

    void NewStation(int stationId);
    void EditUserStation(int stationId);
    void ShowSystemStation(int stationId);

    void btnFirstClick() { Navigate(1); }
    void btnPrevClick() { Navigate(recNo_ - 1); }
    void btnNextClick() { Navigate(recNo_ + 1); }
    void btnLastClick();
    bool btnAppendClick();
    bool btnInsertClick();
    bool btnModifyClick();
    bool btnDeleteClick();
    // The next record after the current one whose name (or addresses) contain text.
    bool FindName(const std::string& text);
    bool FindUrl(const std::string& text);
    // Check: tries the addresses in turn with the kind of the format box.
    void btnVerifyClick();
    void tmrCheckTimer();
    // Esc while checking.
    void Cancel();
    bool Checking() const { return checking_; }
    bool Editable() const { return editable_; }
    int RecNo() const { return recNo_; }
    // The station line Send composes ("" when the name or the address is missing).
    std::string SendLine() const;

private:
    void UseTable(bool system);
    void LoadStation(int stationId);
    void ShowCurrentRecord();
    void Navigate(int recNo);
    bool CheckName() const;
    bool DuplicateAgreed();
    void TryCurrentUrl();
    void CheckDone();

    TTreeEditor& tree_;
    IEditorView& view_;
    TRadioTable table_;
    TStationAttempt try_;
    int recNo_ = 0;
    bool editable_ = false;
    bool checking_ = false;
    std::vector<std::string> checkUrls_;
    int checkIndex_ = 0;
    char checkKind_ = '0';
};

}  // namespace sorvel
