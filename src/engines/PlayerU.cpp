/*
 * Gives the engines a frame that follows its host panel's size, and a report path where
 * ChangeState only posts and WMPlayerState, run later, stores the state before calling the
 * handler.
 */
#include "engines/PlayerU.h"

#include <QEvent>

namespace sorvel {

TPlayer::TPlayer(QWidget* owner, IDispatcher& dispatcher) : QWidget(owner), dispatcher_(dispatcher)
{
    hide();
    if (owner) {
        setGeometry(owner->rect());
        owner->installEventFilter(this);
    }
}

TPlayer::~TPlayer()
{
    if (parentWidget()) parentWidget()->removeEventFilter(this);
}

bool TPlayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void TPlayer::ChangeState(int state)
{
    dispatcher_.Post(lifetime_.Token(), [this, state] { WMPlayerState(state); });
}

void TPlayer::WMPlayerState(int state)
{
    // With no handler the report is dropped whole: State keeps its old value.
    if (!OnStateChange) return;
    State = state;
    // A copy: the owner may free this engine from inside its handler.
    const TPlayerStateEvent handler = OnStateChange;
    handler(this, state);
}

void TPlayer::RefreshVideo() {}

std::string XorString(const std::string& s, const std::string& key)
{
    if (key.empty()) return s;
    std::string result = s;
    // Xor undoes itself: byte 0x61 with key byte 0x01 gives 0x60, and a second pass gives 0x61
    // again.
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<char>(result[i] ^ key[i % key.size()]);
    return result;
}

}  // namespace sorvel
