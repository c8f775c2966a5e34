#include "Controls/Widgets/HueSlider.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/SystemColors.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/HueColors.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <cmath>

namespace Controls
{

namespace Utils
{

void draw_arrow(BitmapWrapper& wrapper, int kind, const Zelk::Graphics::Point& tip)
{
    double a = 0;
    if (kind == 1)
        a = 1;
    else if (kind == 0)
        a = -1;
    else
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected kind %i.", kind));
    const double b = std::floor(7 * a);
    const double e = std::floor(6.5 * a);
    const double px = tip.x.get_value(), py = tip.y.get_value();
    auto& bitmap = wrapper.get_bitmap();
    const std::uint32_t grey = make_pixel(128, 128, 128, 0);
    const std::uint32_t white = make_pixel(255, 255, 255, 0);
    draw_scaled_opaque_line(bitmap, {px + b, py - 7}, {px + b, py + 7}, grey, false);
    draw_scaled_opaque_line(bitmap, {px + b, py - 7}, {px, py}, grey, false);
    draw_scaled_opaque_line(bitmap, {px, py}, {px + b, py + 7}, grey, false);
    draw_scaled_opaque_line(bitmap, {px + a, py}, {px + e, py}, white, false);
    for (int i = 1; i <= 5; ++i)
    {
        draw_scaled_opaque_line(bitmap, {px + a * (i + 1), py + i}, {px + e, py + i}, white, false);
        draw_scaled_opaque_line(bitmap, {px + a * (i + 1), py - i}, {px + e, py - i}, white, false);
    }
}

} // namespace Utils

HueSlider::HueSlider(Control* parent) : CustomDrawControl(parent, 0)
{
    construct_or_release([&] {
        create_view(false, false);
        m_strip.create({1, 360}, 1);
        auto& bitmap = m_strip.get_bitmap();
        for (int r = 0; r < 360; ++r)
        {
            double rgb[3], alpha = 0;
            Zelk::Graphics::hsb_to_rgb(360 - r, 1, 1, rgb[0], rgb[1], rgb[2], alpha);
            std::uint8_t* pixel = bitmap.get_row_data(r);
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<std::uint8_t>(Zelk::Math::round_to_int(rgb[c] * 255.0));
            pixel[3] = 0;
        }
    });
}

HueSlider::~HueSlider()
{
    prepare_destruction();
}

void HueSlider::release()
{
    change_event.delete_handler();
    Zelk::DeferredException deferred;
    deferred.run([&] { m_strip.release(); });
    deferred.run([&] { CustomDrawControl::release(); });
    deferred.raise_if_any();
}

void HueSlider::dispose()
{
    change_event.delete_handler();
    CustomDrawControl::dispose();
}

void HueSlider::set_hue(double degrees)
{
    const double hue = Zelk::Graphics::normalize_hue(degrees);
    if (hue == m_hue)
        return;
    m_hue = hue;
    invalidate();
    update();
    ControlNotificationEventArgs arguments(this);
    change_event.raise(arguments);
}

Zelk::Graphics::BaseRect<double> HueSlider::get_strip_rect() const
{
    const double s = get_form()->get_scale_factor();
    const ControlRect bounds = get_bounds();
    return {std::ceil(s), std::ceil(6 * s), bounds.width() - std::ceil(9 * s), bounds.height() - std::ceil(6 * s)};
}

double HueSlider::hue_at(double y) const
{
    const auto strip = get_strip_rect();
    const double c1 = std::ceil(double(get_form()->get_scale_factor()));
    return (strip.bottom - y - c1) / (strip.bottom - strip.top - c1) * 360;
}

bool HueSlider::on_render(Zelk::GraphicsContext& context, const Region&)
{
    const ControlRect bounds = get_bounds();
    const double w = bounds.width();
    const double h = bounds.height();
    const auto strip = get_strip_rect();
    const double c1 = std::ceil(double(get_form()->get_scale_factor()));
    BitmapWrapper picture({w, h}, 1);
    Zelk::ReleaseGuard guard(picture);
    Utils::fill_rect_syscolor(picture.get_context(), {0, 0, w, h}, 1);
    m_strip.stretch_draw(picture.get_context(), {strip.left - 1, strip.top - 1, strip.right + 1, strip.bottom + 1},
                         {0, 0, 1, 360});
    const RGBColor text = Utils::get_system_color(Utils::COLOR_TEXT);
    Utils::blend_rect_outline(picture.get_bitmap(),
                              {int(strip.left) - 1, int(strip.top) - 1, int(strip.right), int(strip.bottom)},
                              {text.red / 255.0, text.green / 255.0, text.blue / 255.0, 1.0}, 0.6);
    Utils::draw_arrow(
        picture, 1, {strip.right + c1, std::floor(strip.bottom - c1 - (strip.bottom - strip.top - c1) * m_hue / 360)});
    picture.draw(context, {0, 0, w, h}, {0, 0});
    return true;
}

void HueSlider::on_mouse_down(MouseEvent& event)
{
    if (event.button == MOUSE_BUTTON_LEFT)
    {
        const auto strip = get_strip_rect();
        const double x = event.point.x, y = event.point.y;
        if (x >= strip.left && y >= strip.top && x < strip.right && y < strip.bottom)
            set_hue(hue_at(y));
        m_dragging = true;
    }
    CustomDrawControl::on_mouse_down(event);
}

void HueSlider::on_mouse_move(MouseEvent& event)
{
    if (event.is_left_button_down() && m_dragging)
    {
        const auto strip = get_strip_rect();
        const double c1 = std::ceil(double(get_form()->get_scale_factor()));
        const double y = event.point.y;
        if (y <= strip.top)
            set_hue(360);
        else if (y >= strip.bottom - c1)
            set_hue(0);
        else
            set_hue(hue_at(y));
    }
    CustomDrawControl::on_mouse_move(event);
}

void HueSlider::on_mouse_up(MouseEvent& event)
{
    if (event.button == MOUSE_BUTTON_LEFT)
        m_dragging = false;
    CustomDrawControl::on_mouse_up(event);
}

} // namespace Controls
