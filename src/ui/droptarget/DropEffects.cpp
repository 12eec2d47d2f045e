/*
 * Masks the offered effect bits, lets the keys pick one of those left, and derives edge scrolling
 * from the pointer's place; results depend on the arguments alone.
 */
#include "ui/droptarget/DropEffects.h"

namespace sorvel {

namespace {

// Both bounds are strict: with extent 100 and margin 10, 9 and 91 are near an edge, 10 and 90 are
// not.
bool NearEdge(int v, int extent, int margin)
{
    return v < margin || v > extent - margin;
}

}  // namespace

uint32_t AllowedEffects(TDragTypes allowed, uint32_t offered)
{
    uint32_t effect = offered;
    if (!(allowed & dtCopy)) effect &= ~DROPEFFECT_COPY;
    if (!(allowed & dtMove)) effect &= ~DROPEFFECT_MOVE;
    if (!(allowed & dtLink)) effect &= ~DROPEFFECT_LINK;
    return effect;
}

uint32_t ValidDropEffect(TDragTypes allowed, bool shift, bool ctrl, uint32_t offered,
                         const TDragPlace& place)
{
    const uint32_t possible = AllowedEffects(allowed, offered);
    uint32_t effect = DROPEFFECT_NONE;
    // Keys asking for an impossible effect fall through to copy, move, link: Shift with only copy
    // and link possible gives copy.
    if (shift && ctrl && (possible & DROPEFFECT_LINK))
        effect = DROPEFFECT_LINK;
    else if (shift && !ctrl && (possible & DROPEFFECT_MOVE))
        effect = DROPEFFECT_MOVE;
    else if (possible & DROPEFFECT_COPY)
        effect = DROPEFFECT_COPY;
    else if (possible & DROPEFFECT_MOVE)
        effect = DROPEFFECT_MOVE;
    else if (possible & DROPEFFECT_LINK)
        effect = DROPEFFECT_LINK;

    if ((place.Scroll.Horizontal && NearEdge(place.X, place.ClientWidth, place.Margin)) ||
        (place.Scroll.Vertical && NearEdge(place.Y, place.ClientHeight, place.Margin)))
        effect |= DROPEFFECT_SCROLL;
    return effect;
}

TScrollStep AutoScrollStep(const TDragPlace& place)
{
    TScrollStep step;
    if (place.Scroll.Vertical) {
        // The upper edge wins where the bands overlap: height 10, margin 8 and Y 5 give -1.
        if (place.Y < place.Margin)
            step.Lines = -1;
        else if (place.Y > place.ClientHeight - place.Margin)
            step.Lines = 1;
    }
    if (place.Scroll.Horizontal) {
        if (place.X < place.Margin)
            step.Columns = -1;
        else if (place.X > place.ClientWidth - place.Margin)
            step.Columns = 1;
    }
    return step;
}

}  // namespace sorvel
