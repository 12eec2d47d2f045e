#pragma once
// The local play list of the playlist window: kept across runs by the main logic and played by
// the controller. Bound in src/app/PlayerWindows.cpp (MakePlayerWindows) once the playlist
// window exists; the main logic and the controller share the one instance.
#include <string>
#include <vector>

namespace sorvel {

class ILocalPlayList {
public:
    virtual ~ILocalPlayList() = default;
    virtual void LoadMusicList(int selectItemIndex) = 0;
    virtual void SaveMusicList() = 0;
    virtual int GetCurrentListIndex() const = 0;
    // The current entry, "" when there is none.
    virtual std::string GetListItem() = 0;
    virtual int ListCount() = 0;
    virtual void ClearList() = 0;
    virtual int AddFiles(const std::vector<std::string>& files, int position) = 0;
    virtual int SelectListItem(int index) = 0;
};

class NullLocalPlayList : public ILocalPlayList {
public:
    void LoadMusicList(int) override {}
    void SaveMusicList() override {}
    int GetCurrentListIndex() const override { return 0; }
    std::string GetListItem() override { return {}; }
    int ListCount() override { return 0; }
    void ClearList() override {}
    int AddFiles(const std::vector<std::string>&, int) override { return 0; }
    int SelectListItem(int) override { return -1; }
};

}  // namespace sorvel
