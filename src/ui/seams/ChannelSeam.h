#pragma once
// The numbered channel labels of the main window: ten labels show one page of channel numbers
// (1..90) and play the station bound to their number. They list the tree's stations, so they
// are bound in src/app/PlayerWindows.cpp (BindServices) after the playlist window exists.
namespace sorvel {

class IChannelService {
public:
    virtual ~IChannelService() = default;
    // The labels show first, first + 1, ..., first + 9.
    virtual void ShowChannelPage(int first) = 0;
    virtual void PreviousChannelPage() = 0;
    virtual void NextChannelPage() = 0;
    // Each label's station from User.ini [Channel], or from the tree's channel group.
    virtual void RefreshChannelLabels() = 0;
    // Label 0..9 was clicked (or its hotkey pressed).
    virtual void SelectChannel(int label) = 0;
};

class NullChannelService : public IChannelService {
public:
    void ShowChannelPage(int) override {}
    void PreviousChannelPage() override {}
    void NextChannelPage() override {}
    void RefreshChannelLabels() override {}
    void SelectChannel(int) override {}
};

}  // namespace sorvel
