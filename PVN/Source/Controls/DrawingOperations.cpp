#include "Controls/DrawingOperations.h"

#include "Controls/MaskedBitmap.h"

#include "Controls/Private/PainterAccess.h"
#include "Controls/Region.h"
#include "Zelk_Core/Math.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <QPainter>
#include <QPainterPath>

namespace Controls::Utils
{

namespace
{

Zelk::NativeRect native_rect(const Zelk::Graphics::Rect& rect)
{
    return Zelk::NativeRect::from_corners(rect.left.get_value(), rect.top.get_value(), rect.right.get_value(),
                                          rect.bottom.get_value());
}

float component(std::uint8_t byte)
{
    return static_cast<float>(byte) * (1.0f / 255.0f);
}

void set_fill(Zelk::GraphicsContext& context, RGBColor color)
{
    context.set_fill_color(component(color.red), component(color.green), component(color.blue), 1.0);
}

void set_stroke(Zelk::GraphicsContext& context, RGBColor color)
{
    context.set_stroke_color(component(color.red), component(color.green), component(color.blue), 1.0);
}

void fill_native_rect(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect)
{
    context.fill_rects({native_rect(rect)});
}

void fill_native_region(Zelk::GraphicsContext& context, const Region& region)
{
    if (const Zelk::CGPath_Wrapper* native = region.get_native_region())
        native->fill(context);
}

void fill_current_path(Zelk::GraphicsContext& context, const Zelk::NativePath& path)
{
    Zelk::QtPlatform::QtPainterContext& painter_context = painter_context_of(context);
    painter_context.get_painter().fillPath(Zelk::QtPlatform::to_qt_path(path), painter_context.get_fill_color());
}

// The plain or theme fill of the index, then the fill step, within a saved state.
template <class Fill>
void fill_syscolor(Zelk::GraphicsContext& context, std::uint32_t index, Fill&& fill)
{
    if (get_system_color_type(index) != SYSTEM_COLOR_THEME)
    {
        const RGBColor color = get_system_color(index);
        StateSaver saver(context);
        set_fill(context, color);
        fill();
        return;
    }
    StateSaver saver(context);
    set_theme_fill(context, index);
    fill();
}

Zelk::NativeRect region_area(const Region& region)
{
    const Zelk::CGPath_Wrapper* native = region.get_native_region();
    return native ? native->get_bounds() : Zelk::NativeRect::null_rect();
}

} // namespace

void draw_masked_bitmap(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& destination,
                        const MaskedBitmap& masked)
{
    // Bytes blue, green, red and alpha are Qt's premultiplied 32-bit pixels on this byte order.
    const QImage image(masked.get_data(), masked.get_width(), masked.get_height(), masked.get_pitch(),
                       QImage::Format_ARGB32_Premultiplied);
    StateSaver saver(context);
    QPainter& painter = painter_of(context);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(destination.left.get_value(), destination.top.get_value(),
                             destination.get_width().get_value(), destination.get_height().get_value()),
                      image);
}

void fill_rect(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect, RGBColor color)
{
    StateSaver saver(context);
    set_fill(context, color);
    fill_native_rect(context, rect);
}

void fill_region(Zelk::GraphicsContext& context, const Region& region, RGBColor color)
{
    StateSaver saver(context);
    set_fill(context, color);
    fill_native_region(context, region);
}

void fill_path(Zelk::GraphicsContext& context, const Zelk::NativePath& path, RGBColor color)
{
    StateSaver saver(context);
    set_fill(context, color);
    fill_current_path(context, path);
}

void frame_rect(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect, RGBColor color)
{
    StateSaver saver(context);
    set_stroke(context, color);
    context.set_line_width(2.0);
    context.stroke_path(Zelk::NativePath::rectangle(native_rect(rect)));
}

void frame_region(Zelk::GraphicsContext& context, const Region& region, RGBColor color, int thickness)
{
    StateSaver saver(context);
    set_stroke(context, color);
    context.set_line_width(2.0 * thickness);
    if (const Zelk::CGPath_Wrapper* native = region.get_native_region())
        native->stroke(context);
}

void fill_rect_syscolor(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect, std::uint32_t index)
{
    fill_syscolor(context, index, [&] { fill_native_rect(context, rect); });
}

void fill_region_syscolor(Zelk::GraphicsContext& context, const Region& region, std::uint32_t index)
{
    fill_syscolor(context, index, [&] { fill_native_region(context, region); });
}

void fill_path_syscolor(Zelk::GraphicsContext& context, const Zelk::NativePath& path, std::uint32_t index)
{
    fill_syscolor(context, index, [&] { fill_current_path(context, path); });
}

void frame_rect_syscolor(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect, std::uint32_t index)
{
    frame_rect(context, rect, get_system_color(index));
}

void frame_region_syscolor(Zelk::GraphicsContext& context, const Region& region, std::uint32_t index, int thickness)
{
    frame_region(context, region, get_system_color(index), thickness);
}

void draw_framed_rect(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect, RGBColor fill, RGBColor frame)
{
    frame_rect(context, rect, frame);
    fill_rect(context, {rect.left + 1.0, rect.top + 1.0, rect.right - 1.0, rect.bottom - 1.0}, fill);
}

void frame_rect_tinted(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect, RGBColor color, double factor)
{
    const int percent = Zelk::Math::truncate_to_int(factor * 100.0);
    frame_rect(context, rect, blend_colors(get_system_color(0), color, percent));
}

void fill_rect_alpha(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect, std::uint8_t opacity,
                     RGBColor color)
{
    StateSaver saver(context);
    TransparencyLayer layer(context, static_cast<float>(opacity) / 255.0f, native_rect(rect));
    fill_region(layer.context(), Region(rect), color);
}

void fill_rect_syscolor_alpha(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect, std::uint32_t index,
                              float alpha)
{
    get_system_color_type(index);
    StateSaver saver(context);
    TransparencyLayer layer(context, alpha, native_rect(rect));
    fill_rect_syscolor(layer.context(), rect, index);
}

void draw_corner_mark(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect)
{
    using Zelk::Graphics::UserInt;
    const double left = rect.left.get_value();
    const double top = rect.top.get_value();
    const double right = rect.right.get_value();
    const double bottom = rect.bottom.get_value();
    const UserInt width = rect.right - rect.left;
    {
        Region edges(left + 1, top, right, top + 1);
        edges.unite(Region(right - 1, top + 1, right, bottom - 1));
        TransparencyLayer layer(context, 0.5, region_area(edges));
        fill_region_syscolor(layer.context(), edges, 0);
    }
    Region diagonal;
    Region triangle;
    for (UserInt i = 1.0; i < width - 1.0; ++i)
    {
        const double d = i.get_value();
        diagonal.unite(Region(left + d, top + d, left + d + 1, top + d + 1));
        triangle.unite(Region(left + 1 + d, top + d, right - 1, top + d + 1));
    }
    {
        TransparencyLayer layer(context, 0.3f, region_area(diagonal));
        fill_region_syscolor(layer.context(), diagonal, COLOR_TEXT);
    }
    fill_region_syscolor(context, triangle, 0);
}

void draw_focus_rect(Zelk::GraphicsContext&, const Zelk::Graphics::Rect&)
{
}

} // namespace Controls::Utils
