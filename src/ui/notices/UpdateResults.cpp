/*
 * Turns the reports of update jobs into calls on the UI and the notice board. ThreadsManagerUpdate
 * picks the handler by mode; data and program reports go through their own methods, which also
 * clear the job's running flag. The manual commands set reporting flags that later reports read,
 * so a data or program check nobody asked for fails without a message.
 */
#include "ui/notices/UpdateResults.h"

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "network/UpdateThreadUnit.h"

namespace sorvel {

TUpdateResults::TUpdateResults(IUpdateResultsUI& ui, TNoticeBoard& notices)
    : ui_(ui), notices_(notices)
{
    // The callback holds this object, so it must be cleared before the object goes if the UI lives
    // longer.
    ui_.OnBulletinDestroyed = [this] { notices_.TrimWorkingSetIn(1); };
}

void TUpdateResults::Tell(const std::string& text)
{
    if (ui_.TrayIconVisible())
        ui_.ShowBalloon(text);
    else
        ui_.ShowInfo(text);
}

void TUpdateResults::ThreadsManagerUpdate(uint8_t mode, uint8_t status, const TUpdateFileRec& info)
{
    if (closed_) return;
    switch (mode) {
        case umData:
            DataReport(status, info);
            break;
        case umProgram:
            ProgramReport(status, info);
            break;
        case umInfo:
            // The record's fields change meaning with the mode: here Info is the bulletin's mode
            // and Ver its "width,height,seconds" text.
            ui_.ShowBulletin(info.Info, info.Url, info.Ver);
            break;
        case umNotices:
            // Here Url holds the TAB-ended notice list and Info the count.
            notices_.SetNotices(info.Url, info.Info);
            break;
        case umDataPackage:
            if (status == usFailed) {
                ui_.ClearUpdateMark();
                ui_.ShowInfo(UIStr[54]);
            } else {
                ui_.ReloadTree();
            }
            break;
        default:
            break;
    }
}

void TUpdateResults::DataReport(uint8_t status, const TUpdateFileRec& info)
{
    if (status == usFailed) {
        if (DataReporting) Tell(UIStr[54]);
    } else if (status == usDone) {
        ui_.ReloadTree();
        Tell(UIFormat(52, {info.Ver}));
    } else if (status == usCurrent) {
        // Current data needs no reload unless the tree has fewer than two nodes.
        if (ui_.TreeNodeCount() < 2) ui_.ReloadTree();
        if (DataReporting) Tell(UIStr[53]);
    }
    // Reached for any status, so an unknown one still ends the job.
    DataJobRunning = false;
    notices_.TrimWorkingSetIn(2);
}

void TUpdateResults::ProgramReport(uint8_t status, const TUpdateFileRec& info)
{
    if (status == usFailed) {
        // A status other than failed is not looked at further: what counts from here on is whether
        // a new program is ready.
        if (ProgramReporting) Tell(UIStr[54]);
    } else if (!ui_.IsNewProgramReady()) {
        if (ProgramReporting) ui_.ShowBalloon(UIFormat(143, {ui_.RunningProgramVersion()}));
    } else if (ProgramReporting) {
        // Cleared before the install call, as this branch returns without reaching the last line.
        ProgramJobRunning = false;
        ui_.InstallProgramUpdate(false);
        return;
    } else {
        // For a check not asked for, Info decides: 1 stays silent, 2 sets the label, 3 installs as
        // mandatory. Another value, such as 0, installs if AutoUpdate is on and otherwise sets the
        // label.
        switch (info.Info) {
            case 1:
                break;
            case 2:
                ShowUpgradeLabel();
                break;
            case 3:
                ProgramJobRunning = false;
                ui_.InstallProgramUpdate(true);
                return;
            default:
                if (ui_.AutoUpdate()) {
                    ProgramJobRunning = false;
                    ui_.InstallProgramUpdate(false);
                    return;
                }
                ShowUpgradeLabel();
        }
    }
    ProgramJobRunning = false;
}

void TUpdateResults::nUpdateDataClick()
{
    // Both flags are set before the job starts, so its report finds them in place.
    DataReporting = true;
    DataJobRunning = true;
    ui_.SaveTree();
    ui_.DataJobStarted();
    ui_.StartJob(umData, true);
}

void TUpdateResults::nUpdateBinClick()
{
    ProgramReporting = true;
    ProgramJobRunning = true;
    ui_.SaveTree();
    ui_.StartJob(umProgram, true);
}

void TUpdateResults::ShowUpgradeLabel()
{
    ui_.SetVersionCaption(UIFormat(141, {ui_.StagedProgramVersion()}));
}

void TUpdateResults::lblVersionClick()
{
    if (ui_.IsNewProgramReady())
        ui_.InstallProgramUpdate(false);
    else if (!WebSiteUrl.empty())
        ui_.OpenURL(WebSiteUrl);
}

void TUpdateResults::CloseDown()
{
    // Set first, so a report arriving while the bulletin closes is already dropped.
    closed_ = true;
    ui_.CloseBulletin();
}

}  // namespace sorvel
