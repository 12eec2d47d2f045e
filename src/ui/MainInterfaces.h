#pragma once
// What the main window asks of the services that come later (skins, global hotkeys, the tray
// icon, channels, the recorder, update jobs, the drop target, the local play list). Each has a
// do-nothing version, so the main window runs with whichever of them exist.
#include <string>

namespace sorvel {

// Loads a skin folder onto the main and playlist windows.
class ISkinService {
public:
    virtual ~ISkinService() = default;
    // True when the skin (or the default skin it falls back to) is loaded; sets the name of the
    // loaded one.
    virtual bool ApplySkin(const std::string& name, std::string& loadedName) = 0;
};

// The 22 global hotkeys, stored in [Hotkeys].
class IHotkeyService {
public:
    virtual ~IHotkeyService() = default;
    virtual void LoadHotkeys() = 0;
    virtual void SaveHotkeys() = 0;
    virtual void RegisterHotkeys() = 0;
    virtual void UnregisterHotkeys() = 0;
};

// The icon in the notification area.
class ITrayService {
public:
    virtual ~ITrayService() = default;
    virtual void SetVisible(bool visible) = 0;
    // True while the icon is really there to bring the windows back.
    virtual bool IsShown() const = 0;
    virtual void SetHint(const std::string& hint) = 0;
    virtual void SetAnimateEnabled(bool on) = 0;
    // Detaches the click handlers and the menu and hides the icon, for good.
    virtual void Shutdown() = 0;
};

// The numbered channel labels of the main window.
class IChannelService {
public:
    virtual ~IChannelService() = default;
    virtual void ShowChannelPage(int first) = 0;
    virtual void RefreshChannelLabels() = 0;
};

// The recorder window and the station data tools that may be busy at close.
class IRecorderService {
public:
    virtual ~IRecorderService() = default;
    virtual void StopRecording() = 0;
    // Stops a station test, cancels the tree generator and the data tool when they run.
    virtual void StopTools() = 0;
};

// The update jobs of the threads manager.
class IUpdateService {
public:
    virtual ~IUpdateService() = default;
    // A forced station-data job (the tree has no stations).
    virtual void StartDataJob() = 0;
};

// A drop target on a window.
class IMainDropTarget {
public:
    virtual ~IMainDropTarget() = default;
    virtual void Register() = 0;
    virtual void Unregister() = 0;
};

// The local play list of the playlist window.
class IMusicList {
public:
    virtual ~IMusicList() = default;
    virtual void LoadMusicList(int selectItemIndex) = 0;
    virtual void SaveMusicList() = 0;
    virtual int GetCurrentListIndex() const = 0;
};

class NullSkinService : public ISkinService {
public:
    // The plain windows need no skin: every name "loads".
    bool ApplySkin(const std::string& name, std::string& loadedName) override
    {
        loadedName = name;
        return true;
    }
};

class NullHotkeyService : public IHotkeyService {
public:
    void LoadHotkeys() override {}
    void SaveHotkeys() override {}
    void RegisterHotkeys() override {}
    void UnregisterHotkeys() override {}
};

class NullTrayService : public ITrayService {
public:
    void SetVisible(bool) override {}
    bool IsShown() const override { return false; }
    void SetHint(const std::string&) override {}
    void SetAnimateEnabled(bool) override {}
    void Shutdown() override {}
};

class NullChannelService : public IChannelService {
public:
    void ShowChannelPage(int) override {}
    void RefreshChannelLabels() override {}
};

class NullRecorderService : public IRecorderService {
public:
    void StopRecording() override {}
    void StopTools() override {}
};

class NullUpdateService : public IUpdateService {
public:
    void StartDataJob() override {}
};

class NullMainDropTarget : public IMainDropTarget {
public:
    void Register() override {}
    void Unregister() override {}
};

class NullMusicList : public IMusicList {
public:
    void LoadMusicList(int) override {}
    void SaveMusicList() override {}
    int GetCurrentListIndex() const override { return 0; }
};

}  // namespace sorvel
