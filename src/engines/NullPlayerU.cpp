/*
 * Hands owner and dispatcher to the base and keeps ready.
 */
#include "engines/NullPlayerU.h"

namespace sorvel {

TNullPlayer::TNullPlayer(QWidget* owner, IDispatcher& dispatcher, bool ready)
    : TPlayer(owner, dispatcher), ready_(ready)
{
}

}  // namespace sorvel
