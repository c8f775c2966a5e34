/*
 * Makes records holding the options, a copy of the rectangle and a plain pointer to the view,
 * which does not keep the view alive.
 */
#include "Zelk_UI_Qt/TrackingArea.h"

namespace Zelk
{

TrackingArea::TrackingArea(std::uint32_t options, const NSView_Wrapper& owner, const NativeRect& rect)
    : m_options(options), m_owner(&owner), m_rect(rect)
{
}

std::unique_ptr<TrackingArea> create_tracking_area(std::uint32_t options, const NSView_Wrapper& view,
                                                   const NativeRect& rect)
{
    return std::make_unique<TrackingArea>(options, view, rect);
}

} // namespace Zelk
