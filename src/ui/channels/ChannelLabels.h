#pragma once
// The channel labels of the plain main window: a row of ten numbered buttons with the page
// buttons beside them. Clicks go to the channel service; the texts come from it.
#include <QWidget>
#include <array>
#include <functional>

#include "ui/channels/Channels.h"

class QPushButton;

namespace sorvel {

class TChannelLabelRow final : public QWidget, public IChannelView {
    Q_OBJECT
public:
    explicit TChannelLabelRow(QWidget* parent = nullptr);

    std::string ChannelCaption(int label) const override;
    void SetChannelCaption(int label, const std::string& caption) override;
    int ChannelTag(int label) const override;
    void SetChannelTag(int label, int tag) override;
    void SetChannelHint(int label, const std::string& hint) override;

    QPushButton* Label(int label) const { return labels_[label]; }

    std::function<void(int label)> OnSelect;
    std::function<void()> OnPreviousPage;
    std::function<void()> OnNextPage;

private:
    std::array<QPushButton*, IChannelView::LabelCount> labels_{};
    std::array<int, IChannelView::LabelCount> tags_{};
};

}  // namespace sorvel
