/*
 * Makes one control and lets it fill a frame. The constructor tries the control file first: the
 * ELF header is checked, the library loaded and the factory symbol looked up, and null at any of
 * these steps leads on to the built-in factory. Loading and the file's factory call run under a
 * FloatingPointGuard, which puts the program's floating-point environment back afterwards.
 */
#include "engines/MyOleCtrls.h"

#include <QVBoxLayout>

#include <dlfcn.h>

#include <cfenv>
#include <fstream>

namespace sorvel {
namespace {

bool IsElfFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' &&
           magic[3] == 'F';
}

// Keeps the program's floating-point settings across code of a control file.
class FloatingPointGuard {
public:
    FloatingPointGuard() { std::fegetenv(&saved_); }
    ~FloatingPointGuard()
    {
        std::feclearexcept(FE_ALL_EXCEPT);
        std::fesetenv(&saved_);
    }
    FloatingPointGuard(const FloatingPointGuard&) = delete;
    FloatingPointGuard& operator=(const FloatingPointGuard&) = delete;

private:
    std::fenv_t saved_;
};

}  // namespace

void* LoadLibraryFromFile(const std::string& fileName)
{
    if (!IsElfFile(fileName)) return nullptr;
    FloatingPointGuard guard;
    // RTLD_NOW makes unresolved functions fail here instead of at their first call, and RTLD_LOCAL
    // keeps the file's symbols from serving libraries loaded later.
    return ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

TControlFactory GetClassObjectFromFile(const std::string& fileName)
{
    if (fileName.empty()) return nullptr;
    void* library = LoadLibraryFromFile(fileName);
    if (!library) return nullptr;
    return reinterpret_cast<TControlFactory>(::dlsym(library, kControlFactorySymbol));
}

TOleControl::TOleControl(QWidget* owner, IDispatcher& dispatcher, const char* classId,
                         std::string fileName, const TBuiltInFactory& builtIn)
    : QWidget(owner), FileName(std::move(fileName))
{
    const TControlSite site{this, &dispatcher};
    if (const TControlFactory factory = GetClassObjectFromFile(FileName)) {
        FloatingPointGuard guard;
        object_.reset(factory(classId, &site));
        fromFile_ = object_ != nullptr;
    }
    if (!object_ && builtIn) object_ = builtIn(site);
    // A control without a window counts as none, since the layout below needs a widget to hold.
    // The throw leaves the constructor, so callers never hold a frame without a control.
    if (!object_ || !object_->Window())
        throw EOleError(std::string("Class not available: ") + classId);
    auto* layout = new QVBoxLayout(this);  // owned by the frame
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(object_->Window());
}

TOleControl::~TOleControl()
{
    // The control's window is freed with the control, before the frame's children are.
    object_.reset();
}

}  // namespace sorvel
