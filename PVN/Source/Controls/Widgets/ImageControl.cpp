#include "Controls/Widgets/ImageControl.h"

#include "Controls/DrawingOperations.h"

namespace Controls
{

ImageControl::ImageControl(Control* parent) : CustomDrawControl(parent, 0)
{
    construct_or_release([&] {
        create_view(false, false);
        set_capture_buttons(CAPTURE_LEFT | CAPTURE_RIGHT | CAPTURE_OTHER);
        m_image.change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ImageControl::on_image_changed));
    });
}

ImageControl::~ImageControl()
{
    prepare_destruction();
}

void ImageControl::delete_image_handlers()
{
    mouse_down_event.delete_handler();
    double_click_event.delete_handler();
    mouse_move_event.delete_handler();
    mouse_up_event.delete_handler();
    bounds_changed_event.delete_handler();
    focus_event.delete_handler();
}

void ImageControl::release()
{
    delete_image_handlers();
    Zelk::DeferredException deferred;
    deferred.run([&] { m_image.release(); });
    deferred.run([&] { CustomDrawControl::release(); });
    deferred.raise_if_any();
}

void ImageControl::dispose()
{
    delete_image_handlers();
    CustomDrawControl::dispose();
}

void ImageControl::on_image_changed(const BitmapChangeEventArgs&)
{
    fit_to_image();
    invalidate();
}

void ImageControl::set_auto_size(bool auto_size)
{
    if (auto_size == m_auto_size)
        return;
    m_auto_size = auto_size;
    fit_to_image();
}

void ImageControl::fit_to_image()
{
    if (!m_auto_size || !m_image.is_initialized())
        return;
    const auto& bitmap = m_image.get_bitmap();
    const int scale = std::max(1, bitmap.get_display_scale());
    const ControlRect bounds = get_bounds();
    set_bounds({bounds.left, bounds.top, bounds.left + double(bitmap.get_width()) / scale,
                bounds.top + double(bitmap.get_height()) / scale});
}

void ImageControl::set_stretched(bool stretched)
{
    if (stretched == m_stretched)
        return;
    m_stretched = stretched;
    invalidate();
}

void ImageControl::set_background_color(RGBColor color)
{
    if (color == m_background)
        return;
    m_background = color;
    invalidate();
}

void ImageControl::on_mouse_down(MouseEvent& event)
{
    if (is_mouse_over())
    {
        MouseEventArgs arguments(this, event);
        mouse_down_event.raise(arguments);
    }
    CustomDrawControl::on_mouse_down(event);
}

void ImageControl::on_double_click(MouseEvent& event)
{
    if (is_mouse_over())
    {
        MouseEventArgs arguments(this, event);
        double_click_event.raise(arguments);
    }
    CustomDrawControl::on_double_click(event);
}

void ImageControl::on_mouse_up(MouseEvent& event)
{
    if (is_mouse_over())
    {
        MouseEventArgs arguments(this, event);
        mouse_up_event.raise(arguments);
    }
    CustomDrawControl::on_mouse_up(event);
}

void ImageControl::on_mouse_move(MouseEvent& event)
{
    MouseEventArgs arguments(this, event);
    mouse_move_event.raise(arguments);
    CustomDrawControl::on_mouse_move(event);
}

void ImageControl::on_bounds_changed(ResizeMoveEvent& event)
{
    ControlNotificationEventArgs arguments(this);
    bounds_changed_event.raise(arguments);
    CustomDrawControl::on_bounds_changed(event);
}

void ImageControl::on_focus_changed(FocusEvent& event)
{
    FocusEventArgs arguments(this, event);
    focus_event.raise(arguments);
    CustomDrawControl::on_focus_changed(event);
}

bool ImageControl::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    if (!m_image.is_initialized())
    {
        Utils::fill_region(context, update_region, m_background);
        return true;
    }
    const ControlRect bounds = get_bounds();
    const double w = bounds.width();
    const double h = bounds.height();
    const auto& bitmap = m_image.get_bitmap();
    const int scale = std::max(1, bitmap.get_display_scale());
    const double iw = double(bitmap.get_width()) / scale;
    const double ih = double(bitmap.get_height()) / scale;
    if (m_stretched && !m_auto_size)
    {
        m_image.stretch_draw(context, {0, 0, w, h}, {0, 0, iw, ih});
        return true;
    }
    m_image.draw(context, {0, 0, iw, ih}, {0, 0});
    if (!m_auto_size)
    {
        Region rest(0, 0, w, h);
        if (rest.exclude(Region(0, 0, iw, ih)))
            Utils::fill_region(context, rest, m_background);
    }
    return true;
}

} // namespace Controls
