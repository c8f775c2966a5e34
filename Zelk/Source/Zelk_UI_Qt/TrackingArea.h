// A mouse-tracking area of a view: the options and the rectangle it was made with, owned by the
// view it tracks. Qt widgets follow the pointer themselves (QWidget::setMouseTracking and their
// enter and leave events), so no NSTrackingArea stands behind the record and it is never installed
// on the view: it keeps what was asked for.
#pragma once

#include "Zelk_UI/Geometry.h"

#include <cstdint>
#include <memory>

namespace Zelk
{

class NSView_Wrapper;

// Options of a tracking area.
enum TrackingAreaOption : std::uint32_t
{
    TRACKING_MOUSE_ENTERED_AND_EXITED = 0x1,
    TRACKING_MOUSE_MOVED = 0x2,
    TRACKING_ACTIVE_IN_ACTIVE_APP = 0x40,
    TRACKING_IN_VISIBLE_RECT = 0x200,
    TRACKING_ENABLED_DURING_MOUSE_DRAG = 0x400,
};

class TrackingArea
{
public:
    TrackingArea(std::uint32_t options, const NSView_Wrapper& owner, const NativeRect& rect);

    std::uint32_t get_options() const { return m_options; }
    const NSView_Wrapper* get_owner() const { return m_owner; }
    const NativeRect& get_rect() const { return m_rect; }

private:
    std::uint32_t m_options;
    const NSView_Wrapper* m_owner;
    NativeRect m_rect;
};

// A new tracking area over the rectangle with the options, owned by the view, without user
// information; the caller holds it.
std::unique_ptr<TrackingArea> create_tracking_area(std::uint32_t options, const NSView_Wrapper& view,
                                                   const NativeRect& rect);

} // namespace Zelk
