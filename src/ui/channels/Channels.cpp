/*
 * Maps numbered channels to stations, from the ini section when it exists and from the station
 * tree's channel group otherwise. The service keeps no page number of its own: it reads the view's
 * captions, works out the new page and writes tags and hints back, and a click then plays from
 * what the labels hold. The dialog logic edits the same section, then calls back so that the
 * labels are read again.
 */
#include "ui/channels/Channels.h"

#include "platform/IniFile.h"
#include "platform/PascalStr.h"
#include "ui/playlist/PlayListTree.h"

namespace sorvel {

namespace {

constexpr const char* ChannelSection = "Channel";

}  // namespace

// Caption blanks at the ends are dropped, so 12 and " News " give "12-News". ShowBinding takes
// this form apart again.
std::string ChannelText(int id, const std::string& caption)
{
    return IntToStr(id) + "-" + Trim(caption);
}

// ---- the labels

TChannelService::TChannelService(IChannelView& view, std::function<std::string()> userIni,
                                 std::function<TPlayListTree*()> tree, TChannelPlayer player)
    : view_(view), userIni_(std::move(userIni)), tree_(tree), player_(std::move(player))
{
}

// Changes the numbers only. Tags and hints still belong to the former page until
// RefreshChannelLabels runs, so the paging methods call both in this order.
void TChannelService::ShowChannelPage(int first)
{
    for (int i = 0; i < IChannelView::LabelCount; ++i)
        view_.SetChannelCaption(i, IntToStr(first + i));
}

void TChannelService::PreviousChannelPage()
{
    // From page 11 this gives 1, from page 1 it gives -9 and nothing changes. A first caption that
    // is no number counts as 0 and also stays put.
    const int first = StrToIntDef(view_.ChannelCaption(0), 0) - 10;
    if (first < 0) return;
    ShowChannelPage(first);
    RefreshChannelLabels();
}

void TChannelService::NextChannelPage()
{
    const int first = StrToIntDef(view_.ChannelCaption(0), 1) + 10;
    // The last page starts at 81 and ends at 90; from there the sum is 91 and the page stays.
    if (first >= 91) return;
    ShowChannelPage(first);
    RefreshChannelLabels();
}

void TChannelService::RefreshChannelLabels()
{
    const IniFile user(userIni_());
    if (!user.SectionExists(ChannelSection)) {
        BindChannelLabels();
        return;
    }
    // The caption is the ini key, so the page shown decides which bindings are read. A number
    // without an entry reads as "", which clears the label's tag and hint; a label with no caption
    // is left alone.
    for (int i = 0; i < IChannelView::LabelCount; ++i) {
        const std::string caption = view_.ChannelCaption(i);
        if (!caption.empty()) ShowBinding(i, user.ReadString(ChannelSection, caption, ""));
    }
}

// Splits at the first dash only: "12-Jazz-Live" gives tag 12 and hint "Jazz-Live". Without a dash
// the whole text is read as the id and the hint is cleared. Text that is no number gives tag 0,
// which SelectChannel does not play.
void TChannelService::ShowBinding(int label, const std::string& value)
{
    const auto dash = value.find('-');
    view_.SetChannelTag(label, StrToIntDef(value.substr(0, dash), 0));
    view_.SetChannelHint(label, dash == std::string::npos ? std::string() : value.substr(dash + 1));
}

std::vector<std::string> TChannelService::GroupChannels()
{
    std::vector<std::string> channels;
    TPlayListTree* tree = tree_ ? tree_() : nullptr;
    if (tree == nullptr) return channels;
    const NodeHandle root = tree->FindRoot(TPlayListTree::ChannelGroupId);
    if (root == NoNode) return channels;
    TTreeCore& t = tree->Items();
    // The group is loaded only while it has no children, so later calls use what the tree already
    // holds. The child count is read again in the loop below because loading can change it.
    if (t.ChildCount(root) == 0) {
        try {
            tree->EnsureGroupLoaded(root);
        } catch (const std::exception&) {
            return channels;  // an unreadable group binds nothing
        }
    }
    for (int i = 0; i < IChannelView::LabelCount && i < t.ChildCount(root); ++i) {
        const NodeHandle child = t.Child(root, i);
        channels.push_back(ChannelText(GetNodeID(t, child), t.Caption(child)));
    }
    return channels;
}

void TChannelService::BindChannelLabels()
{
    // Labels past the group's end keep what they had.
    const std::vector<std::string> channels = GroupChannels();
    // GroupChannels stops at LabelCount, so i is a valid label here.
    for (int i = 0; i < int(channels.size()); ++i)
        if (!view_.ChannelCaption(i).empty()) ShowBinding(i, channels[size_t(i)]);
}

// While the play list is shown, the label's number picks a list entry and its station binding is
// not used. Otherwise the tag set by the last refresh decides.
void TChannelService::SelectChannel(int label)
{
    if (label < 0 || label >= IChannelView::LabelCount) return;
    if (player_.ListShown && player_.ListShown()) {
        // List entries count from 0, so caption "12" selects entry 11. A caption that is no number
        // gives -1.
        const int n = StrToIntDef(view_.ChannelCaption(label), 0) - 1;
        if (player_.SelectListItem && player_.SelectListItem(n) > -1 && player_.PlayPlayListItem)
            player_.PlayPlayListItem();
        return;
    }
    // A label bound to no station plays nothing.
    if (const int id = view_.ChannelTag(label); id > 0 && player_.PlayStation)
        player_.PlayStation(id);
}

// ---- the set-channel dialog

TSetChannel::TSetChannel(std::function<std::string()> userIni, std::function<void()> refreshLabels,
                         std::function<std::vector<std::string>()> groupChannels)
    : userIni_(std::move(userIni)),
      refreshLabels_(std::move(refreshLabels)),
      groupChannels_(std::move(groupChannels))
{
}

// The group stands in only when the whole section is missing. Once the section exists, a missing
// key reads as "" even if the group has a station at that place.
std::string TSetChannel::ReadChannel(const std::string& key) const
{
    const IniFile user(userIni_());
    if (user.SectionExists(ChannelSection) || !groupChannels_)
        return user.ReadString(ChannelSection, key, "");
    const std::vector<std::string> channels = groupChannels_();
    const int number = StrToIntDef(key, 0);
    // Channel 1 is element 0; a key that is no number becomes 0 and falls outside the range.
    return number >= 1 && number <= int(channels.size()) ? channels[size_t(number - 1)]
                                                         : std::string();
}

void TSetChannel::FormShow()
{
    const IniFile user(userIni_());
    if (!user.ValueExists(ChannelSection, "LastNum")) {
        chosen_ = 0;
    } else {
        // A position the list does not hold chooses nothing rather than some other number.
        const int n = user.ReadInteger(ChannelSection, "LastNum", -1);
        // LastNum holds a position, not a channel number: 4 means channel 5 was set last, so
        // position 5, channel 6, is chosen. 89 has no successor and gives -1.
        chosen_ = n >= 0 && n + 1 < ChannelCount ? n + 1 : -1;
    }
    oldEdit_ = chosen_ >= 0 ? ReadChannel(IntToStr(chosen_ + 1)) : std::string();
}

void TSetChannel::NumChange(int position)
{
    chosen_ = position >= 0 && position < ChannelCount ? position : -1;
    oldEdit_ = chosen_ >= 0 ? ReadChannel(IntToStr(chosen_ + 1)) : std::string();
}

std::optional<std::string> TSetChannel::btnSet(const std::string& newEdit)
{
    // Without a chosen number nothing is written, and the labels and the choice stay as they are.
    if (chosen_ < 0) return std::nullopt;
    std::optional<std::string> failure;
    try {
        IniFile user(userIni_());
        // The section replaces the channel group's bindings: they go into it first.
        if (!user.SectionExists(ChannelSection) && groupChannels_) {
            const std::vector<std::string> channels = groupChannels_();
            for (size_t i = 0; i < channels.size(); ++i)
                user.WriteString(ChannelSection, IntToStr(int(i) + 1), channels[i]);
        }
        // Written after the group's copy, so the new text wins when the chosen channel is one the
        // group had filled. Position 4 is stored under key "5".
        user.WriteString(ChannelSection, IntToStr(chosen_ + 1), Trim(newEdit));
        user.WriteInteger(ChannelSection, "LastNum", chosen_);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (refreshLabels_) refreshLabels_();
    // Wraps from position 89 to 0, unlike FormShow. NumChange also reloads the old text, which now
    // belongs to the next channel.
    NumChange((chosen_ + 1) % ChannelCount);
    return failure;
}

}  // namespace sorvel
