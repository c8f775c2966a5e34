#include "Zelk_UI/Path.h"

#include <algorithm>

namespace Zelk
{

NativePath NativePath::rectangle(const NativeRect& rect)
{
    NativePath path;
    path.add_rect(rect);
    return path;
}

NativePath NativePath::rounded_rectangle(const NativeRect& rect, double radius_x, double radius_y)
{
    const NativeRect r = rect.standardized();
    NativePath path;
    path.m_figures.push_back({FigureKind::rounded_rectangle, r, std::clamp(radius_x, 0.0, r.width / 2.0),
                              std::clamp(radius_y, 0.0, r.height / 2.0)});
    return path;
}

NativePath NativePath::ellipse(const NativeRect& rect)
{
    NativePath path;
    path.m_figures.push_back({FigureKind::ellipse, rect.standardized(), 0.0, 0.0});
    return path;
}

void NativePath::add_rect(const NativeRect& rect)
{
    m_figures.push_back({FigureKind::rectangle, rect.standardized(), 0.0, 0.0});
}

void NativePath::add_path(const NativePath& other)
{
    m_figures.insert(m_figures.end(), other.m_figures.begin(), other.m_figures.end());
}

NativeRect NativePath::get_bounding_box() const
{
    NativeRect box = NativeRect::null_rect();
    for (const Figure& figure : m_figures)
        box = box.united(figure.rect);
    return box;
}

} // namespace Zelk
