#pragma once
// Channels: numbered shortcuts to stations. The main window shows ten labels for one page of
// channel numbers (1..90 in pages of ten); User.ini [Channel] binds numbers to "<id>-<caption>",
// and without that section the labels take the first stations of the tree's channel group. The
// first channel set writes the section: what the group bound goes into it too, so setting one
// channel keeps the others.
// Plain C++: the main window implements IChannelView, the set-channel dialog drives
// TSetChannel.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/seams/ChannelSeam.h"

namespace sorvel {

class TPlayListTree;

// The ten channel labels, 0..9: caption = the channel number shown, tag = the bound station's
// id, hint = its name.
class IChannelView {
public:
    static constexpr int LabelCount = 10;
    virtual ~IChannelView() = default;
    virtual std::string ChannelCaption(int label) const = 0;
    virtual void SetChannelCaption(int label, const std::string& caption) = 0;
    virtual int ChannelTag(int label) const = 0;
    virtual void SetChannelTag(int label, int tag) = 0;
    virtual void SetChannelHint(int label, const std::string& hint) = 0;
};

// What choosing a channel plays.
struct TChannelPlayer {
    std::function<bool()> ListShown;         // the playlist window shows the local play list
    std::function<int(int)> SelectListItem;  // -1 when the entry does not exist
    std::function<void()> PlayPlayListItem;
    std::function<void(int)> PlayStation;
};

class TChannelService final : public IChannelService {
public:
    // userIni names User.ini; tree gives the station tree while it exists (null: no channel
    // group).
    TChannelService(IChannelView& view, std::function<std::string()> userIni,
                    std::function<TPlayListTree*()> tree, TChannelPlayer player);

    void ShowChannelPage(int first) override;
    void PreviousChannelPage() override;
    void NextChannelPage() override;
    void RefreshChannelLabels() override;
    void SelectChannel(int label) override;
    // The labels take the first ten stations of the channel group.
    void BindChannelLabels();
    // "<id>-<caption>" of the channel group's first ten stations: what channels 1..10 play while
    // User.ini has no [Channel] section.
    std::vector<std::string> GroupChannels();

private:
    // The label plays the station of "<id>-<caption>" and names it.
    void ShowBinding(int label, const std::string& value);

    IChannelView& view_;
    std::function<std::string()> userIni_;
    std::function<TPlayListTree*()> tree_;
    TChannelPlayer player_;
};

// The set-channel dialog's logic: channel numbers at positions 0..89.
class TSetChannel {
public:
    static constexpr int ChannelCount = 90;
    // groupChannels: what the channel group binds channels 1.. to while [Channel] is missing
    // (none: nothing).
    TSetChannel(std::function<std::string()> userIni, std::function<void()> refreshLabels,
                std::function<std::vector<std::string>()> groupChannels = {});

    // [Channel] key, "" when missing; without [Channel], what the channel group binds the number
    // to.
    std::string ReadChannel(const std::string& key) const;
    // The dialog opens on the number after the one set last; none after "90".
    void FormShow();
    void NumChange(int position);
    // Binds the chosen number to newEdit and moves on to the next number. A write failure is
    // returned as its message; the labels are refreshed and the number advances even so.
    std::optional<std::string> btnSet(const std::string& newEdit);

    int Chosen() const { return chosen_; }  // -1: none
    const std::string& OldEdit() const { return oldEdit_; }

private:
    std::function<std::string()> userIni_;
    std::function<void()> refreshLabels_;
    std::function<std::vector<std::string>()> groupChannels_;
    int chosen_ = -1;
    std::string oldEdit_;
};

// "<id>-<caption>" as the dialog shows and stores a station.
std::string ChannelText(int id, const std::string& caption);

}  // namespace sorvel
