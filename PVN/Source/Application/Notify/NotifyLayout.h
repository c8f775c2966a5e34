// The geometry of a notification strip: messages 54 high in slots of 66 below the strip's origin, and the
// collapse of a message in eight steps of 5 ms, by which the messages below it rise one slot.
#pragma once

#include "Zelk_UI/Geometry.h"

namespace PVN
{

class NotifyLayout
{
public:
    static constexpr double MESSAGE_HEIGHT = 54;
    static constexpr double GAP = 12;
    static constexpr double SLOT = MESSAGE_HEIGHT + GAP;
    static constexpr double CORNER_RADIUS = 6;
    static constexpr double TEXT_LEFT = 16;
    static constexpr double TEXT_TOP = 14;
    // Width of a message beyond its text: 16 on the left, 35 on the right.
    static constexpr double TEXT_MARGINS = 51;
    static constexpr double CROSS_SIZE = 20;
    static constexpr int ANIMATION_STEPS = 8;
    static constexpr unsigned ANIMATION_TICK_MS = 5;

    // The top-left corner of the message at the index of the column.
    static Zelk::NativePoint get_position(const Zelk::NativePoint& origin, std::size_t index)
    {
        return {origin.x, origin.y + SLOT * static_cast<double>(index)};
    }
    // How far the messages below a collapsing one have risen after the step (1 to 8): 66 sin(step pi / 16).
    static double get_rise(int step);
    // The collapsing message's height after the step; 0 or less once it stops shrinking.
    static double get_height(int step) { return SLOT - get_rise(step) - GAP; }
};

} // namespace PVN
