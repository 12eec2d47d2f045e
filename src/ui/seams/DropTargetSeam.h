#pragma once
// Drop targets: addresses and files dropped on the main, playlist or video window go to the
// playback controller. The video window makes its own (ui/droptarget); the main and playlist
// windows' are bound in src/app/PlayerWindows.cpp (BindDropTargets).
#include <functional>
#include <string>
#include <vector>

namespace sorvel {

// What a drop on a window carried: an address with its title, or files.
struct TDroppedData {
    std::string URL;
    std::string Title;
    std::vector<std::string> Files;
    // Where it was dropped, in the window's client coordinates.
    int X = -1, Y = -1;
};

// The drop target of a window: hands every drop to onDrop while registered.
class IUrlDropTarget {
public:
    virtual ~IUrlDropTarget() = default;
    virtual void Register(std::function<void(const TDroppedData&)> onDrop) = 0;
    virtual void Unregister() = 0;
};

class NullUrlDropTarget : public IUrlDropTarget {
public:
    void Register(std::function<void(const TDroppedData&)>) override {}
    void Unregister() override {}
};

}  // namespace sorvel
