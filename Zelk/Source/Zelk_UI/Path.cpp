#include "Zelk_UI/Path.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Zelk
{

namespace
{

NativePath::Figure make_figure(NativePath::FigureKind kind, const NativeRect& rect, double radius_x, double radius_y)
{
    NativePath::Figure figure;
    figure.kind = kind;
    figure.rect = rect;
    figure.radius_x = radius_x;
    figure.radius_y = radius_y;
    return figure;
}

} // namespace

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
    path.m_figures.push_back(make_figure(FigureKind::rounded_rectangle, r, std::clamp(radius_x, 0.0, r.width / 2.0),
                                         std::clamp(radius_y, 0.0, r.height / 2.0)));
    return path;
}

NativePath NativePath::ellipse(const NativeRect& rect)
{
    NativePath path;
    path.m_figures.push_back(make_figure(FigureKind::ellipse, rect.standardized(), 0.0, 0.0));
    return path;
}

void NativePath::add_rect(const NativeRect& rect)
{
    m_figures.push_back(make_figure(FigureKind::rectangle, rect.standardized(), 0.0, 0.0));
}

void NativePath::add_path(const NativePath& other)
{
    m_figures.insert(m_figures.end(), other.m_figures.begin(), other.m_figures.end());
}

void NativePath::move_to(const NativePoint& point)
{
    Figure figure;
    figure.kind = FigureKind::outline;
    figure.start = point;
    figure.rect = {point.x, point.y, 0.0, 0.0};
    m_figures.push_back(std::move(figure));
}

void NativePath::line_to(const NativePoint& point)
{
    Figure& figure = current_outline();
    OutlineStep step;
    step.to = point;
    figure.steps.push_back(step);
    include_point(figure, point);
}

void NativePath::arc_around(const NativePoint& center, double radius, double start_degrees, double end_degrees)
{
    Figure& figure = current_outline();
    OutlineStep step;
    step.arc = true;
    step.center = center;
    step.radius = radius;
    step.start_degrees = start_degrees;
    step.end_degrees = end_degrees;
    const auto point_at = [&](double degrees) {
        const double radians = degrees * std::numbers::pi / 180.0;
        return NativePoint{center.x + radius * std::cos(radians), center.y + radius * std::sin(radians)};
    };
    step.to = point_at(end_degrees);
    figure.steps.push_back(step);
    // The arc's ends and every quarter of the circle it passes bound it.
    const double low = std::min(start_degrees, end_degrees);
    const double high = std::max(start_degrees, end_degrees);
    include_point(figure, point_at(start_degrees));
    include_point(figure, step.to);
    constexpr double QUARTER = 90.0;
    for (double quarter = std::ceil(low / QUARTER) * QUARTER; quarter < high; quarter += QUARTER)
        include_point(figure, point_at(quarter));
}

NativePath::Figure& NativePath::current_outline()
{
    if (m_figures.empty() || m_figures.back().kind != FigureKind::outline)
        throw StateError(L"The path has no outline to extend.");
    return m_figures.back();
}

void NativePath::include_point(Figure& figure, const NativePoint& point)
{
    const double left = std::min(figure.rect.x, point.x);
    const double top = std::min(figure.rect.y, point.y);
    const double right = std::max(figure.rect.x + figure.rect.width, point.x);
    const double bottom = std::max(figure.rect.y + figure.rect.height, point.y);
    figure.rect = {left, top, right - left, bottom - top};
}

NativeRect NativePath::get_bounding_box() const
{
    NativeRect box = NativeRect::null_rect();
    for (const Figure& figure : m_figures)
        box = box.united(figure.rect);
    return box;
}

} // namespace Zelk
