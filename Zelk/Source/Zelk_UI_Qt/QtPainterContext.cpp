/*
 * Draws rectangle and path operations through a QPainter. Paths become Qt paths figure by figure,
 * for clipping and stroking alike. The colours and the line width are kept beside the painter and
 * handed over with each fill or stroke, not set on it. The painter's saved states and the saved
 * copies of those values therefore have to move together, so saves and restores should go through
 * this context.
 */
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <QPainter>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace Zelk::QtPlatform
{

namespace
{

QRectF to_qt_rect(const NativeRect& rect)
{
    const NativeRect r = rect.standardized();
    return QRectF(r.x, r.y, r.width, r.height);
}

QColor color_of(double red, double green, double blue, double alpha)
{
    // Qt gives an invalid colour for an alpha outside 0 to 1, so components are limited first: 1.2
    // becomes 1.0.
    return QColor::fromRgbF(
        static_cast<float>(std::clamp(red, 0.0, 1.0)), static_cast<float>(std::clamp(green, 0.0, 1.0)),
        static_cast<float>(std::clamp(blue, 0.0, 1.0)), static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
}

// Qt's arcs run counter-clockwise on the screen, the path's clockwise (y down).
void add_outline(QPainterPath& result, const NativePath::Figure& figure)
{
    result.moveTo(figure.start.x, figure.start.y);
    for (const NativePath::OutlineStep& step : figure.steps)
    {
        if (step.arc)
        {
            const QRectF circle(step.center.x - step.radius, step.center.y - step.radius, 2 * step.radius,
                                2 * step.radius);
            // Both angles change sign: a step from 0 to 90 degrees becomes a start of 0 and a
            // sweep of -90, from three o'clock down to six. arcTo draws a line to the arc's start
            // if the current point is elsewhere.
            result.arcTo(circle, -step.start_degrees, -(step.end_degrees - step.start_degrees));
        }
        else
        {
            result.lineTo(step.to.x, step.to.y);
        }
    }
    result.closeSubpath();
}

} // namespace

QPainterPath to_qt_path(const NativePath& path)
{
    QPainterPath result;
    // Figures add up (their union), as overlapping rectangles of a region do.
    result.setFillRule(Qt::WindingFill);
    for (const NativePath::Figure& figure : path.get_figures())
        result.addPath(to_qt_path(figure));
    return result;
}

QPainterPath to_qt_path(const NativePath::Figure& figure)
{
    QPainterPath result;
    result.setFillRule(Qt::WindingFill);
    // The check covers outlines too: a figure with a null rectangle gives an empty path, whatever
    // its steps.
    if (!figure.rect.is_null())
    {
        switch (figure.kind)
        {
        case NativePath::FigureKind::rectangle:
            result.addRect(to_qt_rect(figure.rect));
            break;
        case NativePath::FigureKind::rounded_rectangle:
            result.addRoundedRect(to_qt_rect(figure.rect), figure.radius_x, figure.radius_y);
            break;
        case NativePath::FigureKind::ellipse:
            result.addEllipse(to_qt_rect(figure.rect));
            break;
        case NativePath::FigureKind::outline:
            add_outline(result, figure);
            break;
        }
    }
    return result;
}

QtPainterContext::QtPainterContext(QPainter& painter) : m_painter(painter)
{
}

void QtPainterContext::save_state()
{
    m_painter.save();
    m_saved.push_back(m_state);
}

void QtPainterContext::restore_state()
{
    // A restore without a matching save does nothing, which keeps both stacks the same depth.
    if (m_saved.empty())
        return;
    m_painter.restore();
    m_state = m_saved.back();
    m_saved.pop_back();
}

void QtPainterContext::clip_to_path(const NativePath& path)
{
    // Intersecting means a clip can shrink but not grow; a larger area comes back through
    // restore_state.
    m_painter.setClipPath(to_qt_path(path), Qt::IntersectClip);
}

NativeRect QtPainterContext::get_clip_bounding_box() const
{
    if (m_painter.hasClipping())
    {
        const QRectF box = m_painter.clipBoundingRect();
        return {box.x(), box.y(), box.width(), box.height()};
    }
    const QPaintDevice* device = m_painter.device();
    if (device == nullptr)
        return {};
    // Without a clip the whole device is drawn: its size in the painter's coordinates.
    const QRectF box = m_painter.transform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
    return {box.x(), box.y(), box.width(), box.height()};
}

void QtPainterContext::fill_rects(const std::vector<NativeRect>& rects)
{
    // Rectangles are painted one by one, so a translucent fill builds up where they overlap: under
    // Qt's default blending, alpha 0.5 twice covers 0.75.
    for (const NativeRect& rect : rects)
        if (!rect.is_empty())
            m_painter.fillRect(to_qt_rect(rect), m_state.fill);
}

void QtPainterContext::stroke_path(const NativePath& path)
{
    QPen pen(m_state.stroke);
    // The width is in the painter's coordinates and scales with its transform, but Qt draws a
    // width of 0 one device pixel wide at any scale.
    pen.setWidthF(m_state.line_width);
    pen.setJoinStyle(Qt::MiterJoin);
    m_painter.strokePath(to_qt_path(path), pen);
}

void QtPainterContext::set_fill_color(double red, double green, double blue, double alpha)
{
    m_state.fill = color_of(red, green, blue, alpha);
}

void QtPainterContext::set_stroke_color(double red, double green, double blue, double alpha)
{
    m_state.stroke = color_of(red, green, blue, alpha);
}

void QtPainterContext::set_line_width(double width)
{
    m_state.line_width = width;
}

} // namespace Zelk::QtPlatform
