// The makers of child controls that the windows lay out by hand: a control placed at its bounds with its
// anchors, and the panels, push buttons and links made that way.
#pragma once

#include "Controls/Control.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include <cstdint>
#include <string>

namespace PVN::ControlMakers
{

constexpr std::uint32_t L = Controls::ANCHOR_LEFT;
constexpr std::uint32_t T = Controls::ANCHOR_TOP;
constexpr std::uint32_t R = Controls::ANCHOR_RIGHT;
constexpr std::uint32_t B = Controls::ANCHOR_BOTTOM;

template <class Control>
inline Control* place(Control* control, const Controls::ControlRect& bounds, std::uint32_t anchors, bool visible = true)
{
    control->set_bounds(bounds);
    control->set_anchors(anchors);
    control->set_visible(visible);
    return control;
}

inline Controls::Panel* make_panel(Controls::Control* parent, const Controls::ControlRect& bounds,
                                   std::uint32_t anchors, std::uint32_t style = Controls::PANEL_PLAIN)
{
    return place(new Controls::Panel(parent, style), bounds, anchors);
}

inline Controls::PushButton* make_button(Controls::Control* parent, const std::wstring& text,
                                         const Controls::ControlRect& bounds, std::uint32_t anchors,
                                         std::uint32_t focus_order)
{
    auto* button = new Controls::PushButton(parent, false);
    button->set_text(text);
    button->set_focus_order(focus_order);
    return place(button, bounds, anchors);
}

// A link that takes the width of its text.
inline Controls::LinkLabel* make_link(Controls::Control* parent, const std::wstring& text,
                                      const Controls::ControlRect& bounds, std::uint32_t anchors, bool visible = true)
{
    auto* link = new Controls::LinkLabel(parent, 0);
    link->set_text(text);
    link->set_auto_size(true);
    return place(link, bounds, anchors, visible);
}

} // namespace PVN::ControlMakers
