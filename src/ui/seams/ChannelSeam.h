#pragma once
// The numbered channel labels of the main window. They list the tree's stations, so they are
// bound in src/app/PlayerWindows.cpp (BindServices) after the playlist window exists.
namespace sorvel {

class IChannelService {
public:
    virtual ~IChannelService() = default;
    virtual void ShowChannelPage(int first) = 0;
    virtual void RefreshChannelLabels() = 0;
};

class NullChannelService : public IChannelService {
public:
    void ShowChannelPage(int) override {}
    void RefreshChannelLabels() override {}
};

}  // namespace sorvel
