#include "Controls/Region.h"

#include <limits>

namespace Controls
{

Region::Region() : m_native(new Zelk::CGPath_Wrapper())
{
}

Region::Region(Zelk::CGPath_Wrapper&& native) : m_native(new Zelk::CGPath_Wrapper(std::move(native)))
{
}

Region::Region(double left, double top, double right, double bottom)
    : Region(Zelk::CGPath_Wrapper::from_corners(left, top, right, bottom))
{
}

Region::Region(double left, double top, double right, double bottom, double radius_x, double radius_y)
    : Region(Zelk::CGPath_Wrapper::rounded(left, top, right, bottom, radius_x, radius_y))
{
}

Region::Region(const Zelk::Graphics::Rect& rect)
    : Region(rect.left.get_value(), rect.top.get_value(), rect.right.get_value(), rect.bottom.get_value())
{
}

Region::Region(const Zelk::CGPath_Wrapper& native_region, bool copy)
{
    if (copy)
    {
        m_native = new Zelk::CGPath_Wrapper(native_region);
    }
    else
    {
        m_native = const_cast<Zelk::CGPath_Wrapper*>(&native_region);
        m_owns = false;
    }
}

Region::Region(const Region& other)
    : m_native(other.m_native ? new Zelk::CGPath_Wrapper(*other.m_native) : new Zelk::CGPath_Wrapper())
{
}

Region& Region::operator=(const Region& other)
{
    if (this == &other)
        return *this;
    auto* copy = other.m_native ? new Zelk::CGPath_Wrapper(*other.m_native) : new Zelk::CGPath_Wrapper();
    if (m_owns)
        delete m_native;
    m_native = copy;
    m_owns = true;
    return *this;
}

Region::~Region()
{
    if (m_owns)
        delete m_native;
}

Zelk::NativeRect Region::bounding_rect() const
{
    return m_native ? m_native->get_bounds() : Zelk::NativeRect::null_rect();
}

void Region::unite(const Region& other)
{
    const Zelk::NativeRect rect = other.bounding_rect();
    if (!rect.is_null())
        m_native->add_rect(rect);
}

bool Region::intersect(const Region& other)
{
    return m_native->intersect_rect(other.bounding_rect());
}

bool Region::exclude(const Region& other)
{
    const Zelk::NativeRect rect = other.bounding_rect();
    if (rect.is_null())
        return !is_empty();
    return m_native->subtract_rect(rect);
}

Zelk::Graphics::Rect Region::get_bounds() const
{
    const Zelk::NativeRect rect = bounding_rect();
    if (rect.is_null())
    {
        const double infinity = std::numeric_limits<double>::infinity();
        return {infinity, infinity, infinity, infinity};
    }
    return {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
}

bool Region::is_empty() const
{
    return !m_native || m_native->is_empty();
}

} // namespace Controls
