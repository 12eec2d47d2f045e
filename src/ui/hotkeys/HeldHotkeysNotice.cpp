#include "ui/hotkeys/HeldHotkeysNotice.h"

#include <QLocale>
#include <QStringList>
#include <QTextBoundaryFinder>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "foundation/LogU.h"
#include "platform/Format.h"
#include "platform/IniFile.h"

namespace sorvel {

namespace {

constexpr const char* kSection = "Options";
constexpr const char* kKey = "HeldHotkeys";

// The rows by their User.ini names: a set that reads the same in any language.
std::string RowNames(const std::vector<int>& rows)
{
    std::string names;
    for (int row : rows)
        names += (names.empty() ? "" : ",") + std::string(DefaultHotkeys.at(row).Name);
    return names;
}

// A name read as one word ("Play/Pause", "减小音量"): a line of the notice may break at a blank
// in it, never inside a word of it. A word joiner (U+2060, drawn as nothing) stands wherever a
// line could otherwise break.
QString KeptWhole(const QString& name)
{
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, name);
    QString kept;
    qsizetype from = 0;
    for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < name.size();
         at = breaks.toNextBoundary()) {
        kept += name.mid(from, at - from);
        if (!name[at - 1].isSpace()) kept += QChar(0x2060);
        from = at;
    }
    return kept + name.mid(from);
}

}  // namespace

std::string HeldHotkeyNames(const std::vector<int>& rows)
{
    QStringList names;
    for (int row : rows)
        names << KeptWhole(QString::fromStdString(WindowText(
            "frmOptions", "lvHotkeys.Item" + std::to_string(row), DefaultHotkeys.at(row).Caption)));
    return LocaleOfLanguage(CurrentLanguage).createSeparatedList(names).toStdString();
}

THeldHotkeysNotice::THeldHotkeysNotice(std::string userIniFileName)
    : userIni_(std::move(userIniFileName))
{
}

std::optional<std::string> THeldHotkeysNotice::Check(const std::vector<int>& refusedRows)
{
    const std::string set = RowNames(refusedRows);
    if (!set.empty()) WriteLog("Hotkeys held by another program: " + set, true);
    IniFile ini(userIni_);
    if (ini.ReadString(kSection, kKey, "") == set) return std::nullopt;
    ini.WriteString(kSection, kKey, set);
    if (set.empty()) return std::nullopt;
    const char* const english = "These hotkeys are held by another program and do not work: %s.";
    return FormatUI(WindowText("frmMain", "msgHotkeysHeld", english),
                    {HeldHotkeyNames(refusedRows)}, english);
}

}  // namespace sorvel
