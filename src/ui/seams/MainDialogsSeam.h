#pragma once
// The windows the main menu opens that other parts of the program make: the options dialog, the
// task editor, the clock adjustment, the about box, the open-location dialog and the close
// choice. The do-nothing version notes in the log that the window is missing. Bound in
// src/app/PlayerWindows.cpp.
#include <optional>
#include <string>

#include "foundation/LogU.h"

namespace sorvel {

class IMainDialogs {
public:
    virtual ~IMainDialogs() = default;
    // page -1: the page last shown.
    virtual void OpenOptions(int page) = 0;
    virtual void OpenTasks() = 0;
    virtual void OpenAdjustTime() = 0;
    virtual void OpenAbout() = 0;
    // The "Open location" dialog: the address and the kind ('0'..'3') confirmed, or nothing.
    struct TLocation {
        std::string Address;
        char Kind = '0';
    };
    virtual std::optional<TLocation> AskLocation() = 0;
    // The close choice, starting from the stored one; false when the user cancelled.
    virtual bool AskCloseChoice(bool& notShowAgain, bool& closeToTray) = 0;
};

class NullMainDialogs : public IMainDialogs {
public:
    void OpenOptions(int) override { Missing("options dialog"); }
    void OpenTasks() override { Missing("task editor"); }
    void OpenAdjustTime() override { Missing("clock adjustment window"); }
    void OpenAbout() override { Missing("about box"); }
    std::optional<TLocation> AskLocation() override
    {
        Missing("open-location dialog");
        return std::nullopt;
    }
    bool AskCloseChoice(bool&, bool&) override
    {
        Missing("close dialog");
        return false;
    }

private:
    static void Missing(const char* what)
    {
        WriteLog(std::string("The ") + what + " is not part of this build", false);
    }
};

}  // namespace sorvel
