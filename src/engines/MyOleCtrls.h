#pragma once
// The host of the controls that may come from a private control file in the program folder. A
// file is a candidate only when it is an ELF shared library that exports the factory symbol
// below; whatever else lies there under the control's name (a file for another system, a broken
// download) leaves the program with its built-in control.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/Dispatch.h"
#include "platform/Exception.h"
#include "platform/media/OleObject.h"

namespace sorvel {

SORVEL_EXCEPTION(EOleError, Exception);

// Where a control is made: its parent window and the main-thread queue it reports through.
struct TControlSite {
    QWidget* Parent;
    IDispatcher* Dispatcher;
};

// The symbol a control file exports, of this type: a new control of the class, owned by the
// caller, or null when the file does not make that class.
inline constexpr char kControlFactorySymbol[] = "SorvelCreateControl";
extern "C" {
typedef IOleObject* (*TControlFactory)(const char* classId, const TControlSite* site);
}

// Loads a control file; null when it is not an ELF shared library or cannot be loaded. The
// floating-point environment is the same afterwards as before, whatever the file's start-up code
// set. A loaded file stays loaded for the life of the process.
void* LoadLibraryFromFile(const std::string& fileName);
// The factory of a control file; null when the name is empty or the file is no candidate.
TControlFactory GetClassObjectFromFile(const std::string& fileName);

// A frame holding one control, which fills it.
class TOleControl : public QWidget {
public:
    using TBuiltInFactory = std::function<std::unique_ptr<IOleObject>(const TControlSite&)>;

    ~TOleControl() override;

    // The control file the control was made from; empty when the built-in control was asked for.
    const std::string FileName;
    // Whether the control came from FileName rather than from the program itself.
    bool FromFile() const { return fromFile_; }

protected:
    // Makes the control of classId: from fileName's factory when the file is a candidate and
    // makes that class, else with builtIn. Throws EOleError when neither gives a control.
    TOleControl(QWidget* owner, IDispatcher& dispatcher, const char* classId, std::string fileName,
                const TBuiltInFactory& builtIn);
    IOleObject& Object() { return *object_; }

private:
    std::unique_ptr<IOleObject> object_;
    bool fromFile_ = false;
};

}  // namespace sorvel
