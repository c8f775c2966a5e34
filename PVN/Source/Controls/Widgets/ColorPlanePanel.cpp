#include "Controls/Widgets/ColorPlanePanel.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/Form.h"
#include "Controls/SystemColors.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Graphics/HueColors.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

namespace
{

std::uint8_t unit_byte(double value)
{
    const double v = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    return static_cast<std::uint8_t>(Zelk::Math::round_to_int(v * 255.0));
}

// 0 at the first, 1 at the last of n positions, the ones between spread evenly from the second.
double spread(int index, int count)
{
    if (index == 0)
        return 0;
    if (index == count - 1)
        return 1;
    return double(index - 1) / double(count - 2);
}

} // namespace

ColorPlanePanel::ColorPlanePanel(Control* parent) : CustomDrawControl(parent, 0)
{
    construct_or_release([&] { create_view(false, false); });
}

ColorPlanePanel::~ColorPlanePanel()
{
    prepare_destruction();
}

void ColorPlanePanel::release()
{
    change_event.delete_handler();
    Zelk::DeferredException deferred;
    deferred.run([&] { m_plane.release(); });
    deferred.run([&] { m_composition.release(); });
    deferred.run([&] { CustomDrawControl::release(); });
    deferred.raise_if_any();
}

void ColorPlanePanel::dispose()
{
    change_event.delete_handler();
    CustomDrawControl::dispose();
}

double ColorPlanePanel::clamp_saturation(double value) const
{
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

double ColorPlanePanel::clamp_brightness(double value) const
{
    if (std::isnan(value))
        return m_range;
    return m_range > 0 ? std::clamp(value, 0.0, m_range) : std::clamp(value, m_range, 0.0);
}

void ColorPlanePanel::changed()
{
    invalidate();
    update();
    ControlNotificationEventArgs arguments(this);
    change_event.raise(arguments);
}

void ColorPlanePanel::set_hue(double degrees)
{
    const double hue = Zelk::Graphics::normalize_hue(degrees);
    if (hue == m_hue)
        return;
    m_hue = hue;
    m_plane_dirty = true;
    changed();
}

void ColorPlanePanel::set_saturation(double saturation)
{
    const double value = clamp_saturation(saturation);
    if (value == m_saturation)
        return;
    m_saturation = value;
    changed();
}

void ColorPlanePanel::set_brightness(double brightness)
{
    const double value = clamp_brightness(brightness);
    if (value == m_brightness)
        return;
    m_brightness = value;
    changed();
}

void ColorPlanePanel::set_saturation_and_brightness(double saturation, double brightness)
{
    const double s = clamp_saturation(saturation);
    const double b = clamp_brightness(brightness);
    if (s == m_saturation && b == m_brightness)
        return;
    m_saturation = s;
    m_brightness = b;
    changed();
}

void ColorPlanePanel::set_brightness_range(double range)
{
    double value = range;
    if (range >= 0)
        value = std::max(range, 1.0);
    else if (range < 0)
        value = std::min(range, -1.0);
    if (value == m_range)
        return;
    m_range = value;
    m_brightness = clamp_brightness(m_brightness);
    m_plane_dirty = true;
    changed();
}

void ColorPlanePanel::render_plane()
{
    const ControlRect bounds = get_bounds();
    m_plane.create({bounds.width(), bounds.height()}, 1);
    auto& bitmap = m_plane.get_bitmap();
    const int w = bitmap.get_width();
    const int h = bitmap.get_height();
    const double magnitude = std::fabs(m_range);
    double base[3], alpha = 0;
    Zelk::Graphics::hsb_to_rgb(m_hue, 1, magnitude, base[0], base[1], base[2], alpha);
    std::vector<double> row(std::size_t(w) * 3);
    for (int i = 0; i < w; ++i)
    {
        const double t = spread(i, w);
        for (int c = 0; c < 3; ++c)
            row[std::size_t(i) * 3 + std::size_t(c)] = magnitude + (base[c] - magnitude) * t;
    }
    for (int j = 0; j < h; ++j)
    {
        const double s = spread(j, h);
        const double f = m_range > 0 ? s : 1 - s;
        std::uint8_t* pixel = bitmap.get_row_data(j);
        for (int i = 0; i < w; ++i, pixel += 4)
        {
            for (int c = 0; c < 3; ++c)
                pixel[c] = unit_byte(row[std::size_t(i) * 3 + std::size_t(c)] * (1 - f));
            pixel[3] = 0;
        }
    }
    const RGBColor text = Utils::get_system_color(Utils::COLOR_TEXT);
    Utils::blend_rect_outline(bitmap, {0, 0, w - 1, h - 1},
                              {text.red / 255.0, text.green / 255.0, text.blue / 255.0, 1.0}, 0.6);
    m_plane_dirty = false;
}

bool ColorPlanePanel::on_render(Zelk::GraphicsContext& context, const Region&)
{
    const ControlRect bounds = get_bounds();
    const double w = bounds.width();
    const double h = bounds.height();
    if (m_plane_dirty)
        render_plane();
    if (!m_composition.is_initialized() || m_composition.get_bitmap().get_width() != int(w) ||
        m_composition.get_bitmap().get_height() != int(h))
        m_composition.create({w, h}, 1);
    m_plane.draw(m_composition.get_context(), {0, 0, w, h}, {0, 0});

    const double s = get_form()->get_scale_factor();
    const double c1 = std::ceil(s), c2 = std::ceil(2 * s), c5 = std::ceil(5 * s);
    const double x = std::floor((w - c2) * m_saturation + c1);
    const double q = std::clamp(m_brightness / m_range, 0.0, 1.0);
    const double y = std::floor(m_range > 0 ? (h - c2) * (1 - q) + c1 : (h - c2) * q + c1);
    double rgb[3], alpha = 0;
    Zelk::Graphics::hsb_to_rgb(m_hue, m_saturation, std::fabs(m_brightness), rgb[0], rgb[1], rgb[2], alpha);
    double sum = 0;
    for (double c : rgb)
        sum += std::isnan(c) ? 0.0 : std::clamp(c, 0.0, 1.0);
    const std::uint32_t marker = sum / 3 > 0.7 ? Utils::make_pixel(0, 0, 0, 0) : Utils::make_pixel(255, 255, 255, 0);
    const double corners[8][2] = {{-c5, -c2}, {-c5, c2}, {-c2, c5}, {c2, c5},
                                  {c5, c2},   {c5, -c2}, {c2, -c5}, {-c2, -c5}};
    for (int i = 0; i < 8; ++i)
    {
        const double* a = corners[i];
        const double* b = corners[(i + 1) % 8];
        Utils::draw_scaled_opaque_line(m_composition.get_bitmap(), {x + a[0], y + a[1]}, {x + b[0], y + b[1]}, marker,
                                       false);
    }
    m_composition.draw(context, {0, 0, w, h}, {0, 0});
    return true;
}

void ColorPlanePanel::on_mouse_down(MouseEvent& event)
{
    if (event.button == MOUSE_BUTTON_LEFT)
    {
        const ControlRect bounds = get_bounds();
        const double w = bounds.width(), h = bounds.height();
        const double x = event.point.x, y = event.point.y;
        if (x >= 1 && y >= 1 && x < w - 1 && y < h - 1)
        {
            const double t = (y - 1) / (h - 2);
            set_saturation_and_brightness((x - 1) / (w - 2), m_range > 0 ? (1 - t) * m_range : t * m_range);
        }
        m_dragging = true;
    }
    CustomDrawControl::on_mouse_down(event);
}

void ColorPlanePanel::on_mouse_move(MouseEvent& event)
{
    if (event.is_left_button_down() && m_dragging)
    {
        const ControlRect bounds = get_bounds();
        const double w = bounds.width(), h = bounds.height();
        const double x = event.point.x, y = event.point.y;
        const double c1 = std::ceil(double(get_form()->get_scale_factor()));
        const double saturation = x < 1 ? 0 : (x > w - 1 ? 1 : (x - c1) / (w - 2));
        const double e = y < 1 ? 1 : (y > h - 1 ? 0 : 1 - (y - c1) / (h - 2));
        set_saturation_and_brightness(saturation, m_range > 0 ? e * m_range : (1 - e) * m_range);
    }
    CustomDrawControl::on_mouse_move(event);
}

void ColorPlanePanel::on_mouse_up(MouseEvent& event)
{
    if (event.button == MOUSE_BUTTON_LEFT)
        m_dragging = false;
    CustomDrawControl::on_mouse_up(event);
}

void ColorPlanePanel::on_bounds_changed(ResizeMoveEvent& event)
{
    if (event.moved)
        m_plane_dirty = true;
    CustomDrawControl::on_bounds_changed(event);
}

} // namespace Controls
