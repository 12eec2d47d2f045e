#pragma once
// The drop protocol's arithmetic, without a display: which effect a drag gets from the effects the
// target allows, the keys held and the effects the source offers, and where the auto-scroll of a
// scrollable target moves while the pointer rests near its edges.
#include <cstdint>

namespace sorvel {

// The effect bits; copy, move and link have the values of Qt's drop actions.
constexpr uint32_t DROPEFFECT_NONE = 0;
constexpr uint32_t DROPEFFECT_COPY = 1;
constexpr uint32_t DROPEFFECT_MOVE = 2;
constexpr uint32_t DROPEFFECT_LINK = 4;
constexpr uint32_t DROPEFFECT_SCROLL = 0x80000000u;

enum TDragType : uint8_t { dtCopy = 1, dtMove = 2, dtLink = 4 };
// A set of TDragType bits.
using TDragTypes = uint8_t;

// The scroll bars a target shows, as the directions it can scroll in.
struct TScrollDirections {
    bool Horizontal = false;
    bool Vertical = false;
    bool Any() const { return Horizontal || Vertical; }
};

// Where the pointer is over the target, in its client coordinates, and the band along the edges
// (the target's font height) in which resting scrolls it.
struct TDragPlace {
    int X = 0, Y = 0;
    int ClientWidth = 0, ClientHeight = 0;
    int Margin = 0;
    TScrollDirections Scroll;
};

// The offered effect reduced to the allowed kinds; Shift+Ctrl asks for a link, Shift alone for a
// move, otherwise the first allowed of copy, move and link. DROPEFFECT_SCROLL is added while the
// pointer is within the margin of an edge the target can scroll towards.
uint32_t ValidDropEffect(TDragTypes allowed, bool shift, bool ctrl, uint32_t offered,
                         const TDragPlace& place);

// The allowed kinds of the offered effect, before the keys choose one.
uint32_t AllowedEffects(TDragTypes allowed, uint32_t offered);

// One auto-scroll step: -1 a line up (left), +1 a line down (right), 0 none, per direction.
struct TScrollStep {
    int Lines = 0;
    int Columns = 0;
};
TScrollStep AutoScrollStep(const TDragPlace& place);

}  // namespace sorvel
