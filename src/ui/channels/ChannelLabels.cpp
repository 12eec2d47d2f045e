/*
 * Builds the row of buttons that shows one page of channels and passes its clicks on. The captions
 * double as the page state: the channel service writes numbers into them and later reads them back
 * to page and to look up bindings. A click ends in one of three callbacks, which are tested at
 * click time, so they may be assigned after construction or left empty.
 */
#include "ui/channels/ChannelLabels.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace sorvel {

TChannelLabelRow::TChannelLabelRow(QWidget* parent) : QWidget(parent)
{
    setObjectName("pnlChannels");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // The buttons belong to the row through their parent. They take no focus, so a click leaves
    // the keyboard focus where it was.
    const auto small = [this](const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(30);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        return b;
    };
    auto* up = small(QString::fromUtf8("\u25C0"));
    up->setObjectName("btnChannelPageUp");
    // Minimum and maximum are both 30 here, which fixes the width; the labels share the remaining
    // space through their stretch of 1.
    up->setMaximumWidth(30);
    connect(up, &QPushButton::clicked, this, [this] {
        if (OnPreviousPage) OnPreviousPage();
    });
    row->addWidget(up);
    for (int i = 0; i < IChannelView::LabelCount; ++i) {
        QPushButton* b = small(QString());
        // Object names count from 1 but label indexes from 0: lblNum1 reports OnSelect(0).
        b->setObjectName(QString("lblNum%1").arg(i + 1));
        connect(b, &QPushButton::clicked, this, [this, i] {
            if (OnSelect) OnSelect(i);
        });
        labels_[i] = b;
        row->addWidget(b, 1);
    }
    auto* down = small(QString::fromUtf8("\u25B6"));
    down->setObjectName("btnChannelPageDown");
    down->setMaximumWidth(30);
    connect(down, &QPushButton::clicked, this, [this] {
        if (OnNextPage) OnNextPage();
    });
    row->addWidget(down);
}

std::string TChannelLabelRow::ChannelCaption(int label) const
{
    return labels_[label]->text().toStdString();
}

void TChannelLabelRow::SetChannelCaption(int label, const std::string& caption)
{
    labels_[label]->setText(QString::fromStdString(caption));
}

int TChannelLabelRow::ChannelTag(int label) const
{
    return tags_[label];
}

void TChannelLabelRow::SetChannelTag(int label, int tag)
{
    tags_[label] = tag;
}

void TChannelLabelRow::SetChannelHint(int label, const std::string& hint)
{
    labels_[label]->setToolTip(QString::fromStdString(hint));
}

}  // namespace sorvel
