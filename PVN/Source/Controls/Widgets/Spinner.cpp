#include "Controls/Widgets/Spinner.h"

#include "Controls/CursorWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/SystemColors.h"
#include "Controls/SystemServices.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Controls
{

namespace
{

constexpr double WHEEL_INSET = 4;

struct Color
{
    double r, g, b;
};

Color operator+(Color a, Color b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

Color operator-(Color a, Color b)
{
    return {a.r - b.r, a.g - b.g, a.b - b.b};
}

Color operator*(Color a, double k)
{
    return {a.r * k, a.g * k, a.b * k};
}

Color system_color(std::uint32_t index)
{
    const RGBColor c = Utils::get_system_color(index);
    return {c.red / 255.0, c.green / 255.0, c.blue / 255.0};
}

std::uint8_t to_byte(double v)
{
    return static_cast<std::uint8_t>(std::clamp(Zelk::Math::round_to_int(v * 255.0), 0, 255));
}

} // namespace

Spinner::Spinner(Control* parent) : CustomDrawControl(parent, 0)
{
    construct_or_release([&] {
        create_view(false, false);
        set_capture_buttons(CAPTURE_LEFT | CAPTURE_RIGHT | CAPTURE_OTHER);
    });
}

Spinner::~Spinner()
{
    prepare_destruction();
}

void Spinner::delete_spinner_handlers()
{
    change_event.delete_handler();
    mouse_down_event.delete_handler();
    mouse_up_event.delete_handler();
    focus_event.delete_handler();
    need_update_event.delete_handler();
}

void Spinner::release()
{
    delete_spinner_handlers();
    Zelk::DeferredException deferred;
    deferred.run([&] { m_picture.release(); });
    deferred.run([&] { CustomDrawControl::release(); });
    deferred.raise_if_any();
}

void Spinner::dispose()
{
    delete_spinner_handlers();
    CustomDrawControl::dispose();
}

void Spinner::set_pixels_per_tick(std::int32_t pixels)
{
    if (pixels == 0)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid pixels per tick value = %d in spinner %p.", pixels,
                                                        static_cast<const void*>(this)));
    m_pixels_per_tick = pixels;
}

void Spinner::set_shift_acceleration(std::int32_t acceleration)
{
    if (acceleration == 0)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid shift key acceleration value = %d in spinner %p.",
                                                        acceleration, static_cast<const void*>(this)));
    m_shift_acceleration = acceleration;
}

double Spinner::get_value() const
{
    return std::ceil(m_total / m_pixels_per_tick) * m_step;
}

ControlStyle Spinner::get_style() const
{
    ControlStyle style = CustomDrawControl::get_style();
    style.inherits_font = 0;
    return style;
}

void Spinner::set_bounds(const ControlRect& rect)
{
    const double width = rect.right - rect.left;
    const double height = rect.bottom - rect.top;
    if (!(height >= 2 * WHEEL_INSET + 3) || !(width >= 3))
        throw Zelk::ArgumentError(Zelk::Strings::format(
            L"Invalid rectangle %u %u for spinner %p", static_cast<unsigned>(Zelk::Math::to_int64_saturated(width)),
            static_cast<unsigned>(Zelk::Math::to_int64_saturated(height)), static_cast<const void*>(this)));
    m_wheel_rect = {0, WHEEL_INSET, width, height - 2 * WHEEL_INSET};
    m_picture.create({width, height - 2 * WHEEL_INSET}, 1);
    CustomDrawControl::set_bounds(rect);
    render();
}

void Spinner::render()
{
    auto& bitmap = m_picture.get_bitmap();
    const int w = bitmap.get_width();
    const int h = bitmap.get_height();
    const Color text = system_color(Utils::COLOR_TEXT);
    const Color background = system_color(1);
    const Color face = system_color(0);
    const Color mid = background + (face - background) * 0.6;
    const Color rib = text + (background - text) * 0.7;
    const Color mark = text + (background - text) * 0.85;
    const auto u = [w](int x) { return std::fabs((x + 0.5 - w / 2.0) / (w / 2.0)); };

    std::vector<Color> pixels(std::size_t(w) * std::size_t(h), background);
    const auto at = [&](int x, int y) -> Color& { return pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)]; };
    const auto put = [&](int x, int y, Color c) {
        if (x >= 0 && x < w && y >= 0 && y < h)
            at(x, y) = c;
    };

    if (h > 4)
        for (int y = 2; y <= h - 3; ++y)
        {
            for (int x = 1; x <= w - 2; ++x)
                at(x, y) = mid + (text - mid) * (0.27 * std::pow(u(x), 3));
            put(0, y, rib);
            put(w - 1, y, rib);
        }
    if (h >= 9)
    {
        const double t = std::trunc(m_wheel_position * bitmap.get_display_scale());
        for (int i = 0; i <= 10; ++i)
        {
            const double phase = Zelk::Math::positive_fraction((i + 0.5) / 11 + t / (double(m_pixels_per_tick) * w));
            const double v = std::clamp(std::sin((phase - 0.5) * Zelk::Math::PI) * 0.5 + 0.5, 0.0, 1.0);
            const double x = v * (w - 2) + 1;
            const int c = static_cast<int>(std::floor(x - 0.5));
            for (int y = 4; y <= h - 5; ++y)
            {
                const double intensity = (y == 4 || y == h - 5) ? 0.25 : 0.5;
                if (c > 0 && c < w)
                {
                    Color& p = at(c, y);
                    p = p + (rib - p) * (intensity * (c + 1.5 - x));
                }
                if (c + 1 < w - 1 && c + 1 >= 0)
                {
                    Color& p = at(c + 1, y);
                    p = p + (rib - p) * (intensity * (x - c - 0.5));
                }
            }
        }
    }
    if (w >= 3)
    {
        for (int x = 1; x <= w - 2; ++x)
        {
            put(x, 1, text + (mid - text) * (0.6 + 0.20000000000000007 * std::pow(u(x), 3)));
            put(x, h - 2, text + (mid - text) * (0.3 + 0.39999999999999997 * std::pow(u(x), 3)));
        }
    }
    const Color corner = text + (background - text) * 0.9;
    for (int y : {1, h - 2})
    {
        put(0, y, corner);
        put(w - 1, y, corner);
    }
    const int c = (w - 1) / 2;
    for (int y : {0, h - 1})
    {
        put(c, y, rib);
        put(c + 1, y, rib);
        put(c + 2, y, mark);
        if (w % 2 == 1)
        {
            put(c - 1, y, rib);
            put(c - 2, y, mark);
        }
        else
        {
            put(c - 1, y, mark);
        }
    }
    for (int y = 0; y < h; ++y)
    {
        std::uint8_t* row = bitmap.get_row_data(y);
        for (int x = 0; x < w; ++x)
        {
            const Color& p = at(x, y);
            row[x * 4] = to_byte(p.r);
            row[x * 4 + 1] = to_byte(p.g);
            row[x * 4 + 2] = to_byte(p.b);
            row[x * 4 + 3] = 0;
        }
    }
    invalidate();
    update();
}

bool Spinner::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    if (!m_picture.is_initialized())
    {
        Utils::fill_region_syscolor(context, update_region, 1);
        return true;
    }
    const Zelk::NativeRect& r = m_wheel_rect;
    m_picture.draw(context, {r.x, r.y, r.x + r.width, r.y + r.height}, {0, 0});
    const ControlRect bounds = get_bounds();
    Region rest(0, 0, bounds.width(), bounds.height());
    if (rest.exclude(Region(r.x, r.y, r.x + r.width, r.y + r.height)))
        Utils::fill_region_syscolor(context, rest, 1);
    return true;
}

void Spinner::on_mouse_down(MouseEvent& event)
{
    if (!is_focused())
        set_focus();
    if (!m_dragging && event.button == MOUSE_BUTTON_LEFT)
    {
        m_last_x = client_to_screen(event.point).x;
        m_total = 0;
        m_dragging = true;
        MouseEventArgs arguments(this, event);
        mouse_down_event.raise(arguments);
    }
    CustomDrawControl::on_mouse_down(event);
}

void Spinner::on_double_click(MouseEvent& event)
{
    if (event.button == MOUSE_BUTTON_LEFT)
    {
        MouseEventArgs arguments(this, event);
        mouse_down_event.raise(arguments);
    }
    CustomDrawControl::on_double_click(event);
}

void Spinner::on_mouse_up(MouseEvent& event)
{
    if (event.button == MOUSE_BUTTON_LEFT)
    {
        m_dragging = false;
        MouseEventArgs arguments(this, event);
        mouse_up_event.raise(arguments);
    }
    CustomDrawControl::on_mouse_up(event);
}

void Spinner::on_focus_changed(FocusEvent& event)
{
    if (!event.focused)
        m_dragging = false;
    FocusEventArgs arguments(this, event);
    focus_event.raise(arguments);
    CustomDrawControl::on_focus_changed(event);
}

void Spinner::on_mouse_move(MouseEvent& event)
{
    set_cursor(Utils::get_system_cursor(Utils::CURSOR_INDEX_HORIZONTAL_RESIZE));
    if (m_dragging)
    {
        const Zelk::NativePoint p = client_to_screen(event.point);
        const ControlRect display = Utils::get_display_bounds(*this);
        // At an edge of the display the pointer jumps to the other side; that move counts no distance.
        if (p.x == display.left)
        {
            Utils::set_cursor_position({display.right - 2, p.y});
            m_last_x = display.right - 2;
        }
        else if (p.x == display.right - 1)
        {
            Utils::set_cursor_position({display.left + 1, p.y});
            m_last_x = display.left + 1;
        }
        else
        {
            double delta = p.x - m_last_x;
            if (delta != 0)
            {
                m_wheel_position += delta;
                if (Utils::is_shift_key_down())
                    delta = std::trunc(delta) * m_shift_acceleration;
                const double previous = m_total;
                m_total += delta;
                if (Zelk::Math::to_int64_saturated(std::ceil(m_total / m_pixels_per_tick)) !=
                    Zelk::Math::to_int64_saturated(std::ceil(previous / m_pixels_per_tick)))
                {
                    ControlNotificationEventArgs arguments(this);
                    change_event.raise(arguments);
                }
                NeedUpdateEventArgs update(this);
                need_update_event.raise(update);
                if (update.update)
                    render();
            }
            m_last_x = p.x;
        }
    }
    CustomDrawControl::on_mouse_move(event);
}

} // namespace Controls
