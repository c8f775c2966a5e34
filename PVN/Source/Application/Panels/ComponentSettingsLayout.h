// The component settings panel's shared layout: its measures, anchor sets, kinds and timer, and the small
// helpers its construction and its sections use.
#pragma once

#include "Controls/ChildControl.h"
#include "Controls/Control.h"
#include "Controls/DrawingOperations.h"
#include "Controls/OwnerDrawControl.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/Bevel.h"

#include <cmath>
#include <cstdint>

namespace PVN
{
namespace ComponentSettingsLayout
{

constexpr double MARGIN = 10;
constexpr double PANEL_WIDTH = 362;
constexpr double BOTTOM_BAND = 45;
constexpr double CONTENT_WIDTH = 343;
constexpr double ROW_HEIGHT = 23;
constexpr std::uint32_t LEFT_TOP = Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP;
constexpr std::uint32_t LEFT_TOP_RIGHT = LEFT_TOP | Controls::ANCHOR_RIGHT;
constexpr std::uint32_t ALL_SIDES = LEFT_TOP_RIGHT | Controls::ANCHOR_BOTTOM;
constexpr std::uint32_t LEFT_BOTTOM = Controls::ANCHOR_LEFT | Controls::ANCHOR_BOTTOM;
constexpr std::uint32_t RIGHT_BOTTOM = Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM;
static_assert(ALL_SIDES == 15 && LEFT_TOP_RIGHT == 7 && LEFT_BOTTOM == 9 && RIGHT_BOTTOM == 12);
constexpr std::uint32_t KIND_NOTES = 6;
constexpr std::uint32_t KIND_SCRIPT = 7;
constexpr std::uint64_t CARET_TIMER = 100004;
constexpr std::uint32_t CARET_INTERVAL_MS = 50;

// The grey of the page captions and the information text: the face colour half way to the text colour.
inline Controls::RGBColor muted_text()
{
    return Controls::Utils::blend_system_colors(1, 1000, 50);
}

template <class T>
void hide(T* control)
{
    if (control != nullptr)
        control->set_visible(false);
}

inline Controls::Bevel* make_separator(Controls::Control* host, double right)
{
    auto* bevel = new Controls::Bevel(host, 1);
    bevel->set_bounds({MARGIN, 0, right, 2});
    bevel->set_anchors(LEFT_TOP_RIGHT);
    bevel->set_visible(false);
    return bevel;
}

inline void move_to(Controls::Control* control, double top)
{
    const Controls::ControlRect bounds = control->get_bounds();
    control->set_bounds({bounds.left, top, bounds.right, top + bounds.height()});
}

inline void paint_group_marker(const Controls::PaintEventArgs& args, Controls::RGBColor frame)
{
    const Controls::ControlRect bounds = args.sender->get_bounds();
    const auto interior = [](std::uint8_t channel) {
        return static_cast<std::uint8_t>(std::nearbyint(channel * 0.75));
    };
    Controls::Utils::fill_rect(*args.context, {0, 0, bounds.width(), bounds.height()}, frame);
    Controls::Utils::fill_rect(*args.context, {1, 1, bounds.width() - 1, bounds.height() - 1},
                               {interior(frame.red), interior(frame.green), interior(frame.blue)});
}

} // namespace ComponentSettingsLayout
} // namespace PVN
