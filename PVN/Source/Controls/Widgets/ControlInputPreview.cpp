/*
 * Shows a picture stretched to the control's own bitmap, with an outline blended over its edge.
 * The source is kept apart from the displayed image, so update_picture can redraw from it whenever
 * the size, outline strength, enabled state or focus changes. Nothing is drawn until both bitmaps
 * exist, which lets set_image_size and set_source_image come in either order. clear drops the
 * source and paints plain grey instead.
 */
#include "Controls/Widgets/ControlInputPreview.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/DrawingOperations.h"
#include "Controls/SystemColors.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Controls
{

namespace
{

// Read anew for each drawing, with bytes scaled to 0..1; the alpha is opaque because the strength
// is passed separately.
RealColor text_color()
{
    const RGBColor c = Utils::get_system_color(Utils::COLOR_TEXT);
    return {c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1.0};
}

} // namespace

ControlInputPreview::ControlInputPreview(Control* parent) : ImageControl(parent)
{
}

ControlInputPreview::~ControlInputPreview()
{
    prepare_destruction();
}

void ControlInputPreview::release()
{
    // Both releases run even if the first one throws; the error is raised only after the base
    // class has been released.
    Zelk::DeferredException deferred;
    if (m_source)
    {
        deferred.run([&] { m_source->release(); });
        m_source.reset();
    }
    deferred.run([&] { ImageControl::release(); });
    deferred.raise_if_any();
}

void ControlInputPreview::set_outline_strength(double strength)
{
    // NaN would pass the clamp and never equal the stored value, so it is turned into 0.
    const double clamped = std::isnan(strength) ? 0.0 : std::clamp(strength, 0.0, 1.0);
    if (clamped == m_outline_strength)
        return;
    m_outline_strength = clamped;
    update_picture();
}

void ControlInputPreview::set_image_size(double width, double height)
{
    get_image().create({width, height}, 1);
    update_picture();
}

void ControlInputPreview::set_source_image(const BitmapWrapper::PixelBitmap& bitmap)
{
    if (!m_source)
        m_source = std::make_unique<BitmapWrapper>(bitmap);
    else
        m_source->assign(bitmap);
    update_picture();
}

void ControlInputPreview::update_picture()
{
    BitmapWrapper& own = get_image();
    if (!m_source || !m_source->is_initialized() || !own.is_initialized())
        return;
    const auto& source = m_source->get_bitmap();
    // Sizes are divided by the scale to get points: 400 pixels at scale 2 are 200. The minimum of
    // 1 rules out a division by zero.
    const int source_scale = std::max(1, source.get_display_scale());
    const auto& target = own.get_bitmap();
    const int scale = std::max(1, target.get_display_scale());
    const double w = double(target.get_width()) / scale;
    const double h = double(target.get_height()) / scale;
    m_source->stretch_draw(
        own.get_context(), {0, 0, w, h},
        {0, 0, double(source.get_width()) / source_scale, double(source.get_height()) / source_scale});
    // Must follow the stretch, which would otherwise cover the outline. At scale 1 a width of 100
    // puts the right edge on column 99, the last one.
    const Zelk::Graphics::IntRect outline = Zelk::Graphics::scale_rect_to_pixels({0, 0, w - 1, h - 1}, float(scale));
    Utils::blend_rect_outline(own.get_bitmap(), outline, text_color(), m_outline_strength);
    invalidate();
}

void ControlInputPreview::clear()
{
    // With the source gone update_picture returns early, so the grey remains through focus and
    // enabled changes until a new source is set.
    if (m_source)
    {
        m_source->release();
        m_source.reset();
    }
    auto& bitmap = get_image().get_bitmap();
    // The first row is written, then copied to every other row.
    const std::size_t row_bytes = static_cast<std::size_t>(bitmap.get_width()) * 4;
    std::uint8_t* first = bitmap.get_row_data(0);
    for (std::size_t offset = 0; offset < row_bytes; offset += 4)
    {
        first[offset] = 196;
        first[offset + 1] = 196;
        first[offset + 2] = 196;
        first[offset + 3] = 0;
    }
    for (int row = 1; row < bitmap.get_height(); ++row)
        std::memcpy(bitmap.get_row_data(row), first, row_bytes);
    Utils::blend_rect_outline(bitmap, {0, 0, bitmap.get_width() - 1, bitmap.get_height() - 1}, text_color(),
                              m_outline_strength);
    invalidate();
}

void ControlInputPreview::on_mouse_down(MouseEvent& event)
{
    // A focus order of 0 keeps a click from taking the focus.
    if (get_focus_order() != 0)
        set_focus();
    ImageControl::on_mouse_down(event);
}

void ControlInputPreview::on_enabled_changed(bool enabled)
{
    update_picture();
    ImageControl::on_enabled_changed(enabled);
}

void ControlInputPreview::on_focus_changed(FocusEvent& event)
{
    update_picture();
    ImageControl::on_focus_changed(event);
}

void ControlInputPreview::on_after_render(Zelk::GraphicsContext& context, const Region&)
{
    if (is_focused())
    {
        // The focus frame goes to the render context and not into the bitmap, so losing focus
        // leaves no trace in the picture.
        const ControlRect bounds = get_bounds();
        Utils::draw_focus_rect(context, {0, 0, bounds.width(), bounds.height()});
    }
}

} // namespace Controls
