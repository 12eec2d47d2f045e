#pragma once
// A control a host places in its frame: made by the program itself or by a private control
// file, and freed through this interface.
class QWidget;

namespace sorvel {

class IOleObject {
public:
    virtual ~IOleObject() = default;
    // The window the control draws in; the host makes it fill its frame.
    virtual QWidget* Window() = 0;
};

}  // namespace sorvel
