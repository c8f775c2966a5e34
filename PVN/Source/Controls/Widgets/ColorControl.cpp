#include "Controls/Widgets/ColorControl.h"

#include "Controls/DrawingOperations.h"
#include "Controls/EditCommands.h"
#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Zelk_Core/Math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Controls
{

namespace
{

constexpr double FOCUS_HIGHLIGHT = 1.75;
constexpr double CELL_SIZE = 6;

struct ColorClipboard
{
    bool holds = false;
    RealColor color;
};

ColorClipboard& clipboard()
{
    static ColorClipboard instance;
    return instance;
}

bool same_bytes(const RealColor& a, const RealColor& b)
{
    return std::memcmp(&a, &b, sizeof(RealColor)) == 0;
}

double clamp_component(double value)
{
    return value > 1 ? 1 : (value > 0 ? value : 0);
}

bool in_range(const RealColor& color)
{
    for (double c : {color.red, color.green, color.blue})
        if (c > 1 || c < 0)
            return false;
    return true;
}

} // namespace

ColorControl::ColorControl(Control* parent, bool alpha_allowed, bool hdr_allowed)
    : CustomDrawControl(parent, 1), m_alpha_allowed(alpha_allowed), m_hdr_allowed(hdr_allowed)
{
    construct_or_release([&] {
        create_view(false, true);
        set_capture_buttons(0);
    });
}

ColorControl::~ColorControl()
{
    prepare_destruction();
}

void ColorControl::delete_color_handlers()
{
    change_event.delete_handler();
    click_event.delete_handler();
    paste_event.delete_handler();
    focus_event.delete_handler();
}

void ColorControl::release()
{
    delete_color_handlers();
    Zelk::DeferredException deferred;
    deferred.run([&] { m_swatch.release(); });
    deferred.run([&] { CustomDrawControl::release(); });
    deferred.raise_if_any();
}

void ColorControl::dispose()
{
    delete_color_handlers();
    CustomDrawControl::dispose();
}

void ColorControl::dirty()
{
    m_swatch_dirty = true;
    invalidate();
}

void ColorControl::set_color(const RealColor& color)
{
    RealColor applied = color;
    if (!m_hdr_allowed)
    {
        applied.red = clamp_component(applied.red);
        applied.green = clamp_component(applied.green);
        applied.blue = clamp_component(applied.blue);
    }
    if (!m_alpha_allowed)
        applied.alpha = 1;
    if (same_bytes(applied, m_color))
        return;
    m_color = applied;
    dirty();
    ControlNotificationEventArgs arguments(this);
    change_event.raise(arguments);
}

void ColorControl::set_alpha_allowed(bool allowed)
{
    if (allowed == m_alpha_allowed)
        return;
    m_alpha_allowed = allowed;
    set_color(m_color);
}

void ColorControl::set_hdr_allowed(bool allowed)
{
    if (allowed == m_hdr_allowed)
        return;
    m_hdr_allowed = allowed;
    set_color(m_color);
}

void ColorControl::set_highlight_level(double level)
{
    const double clamped = std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0);
    if (clamped == m_highlight_level)
        return;
    m_highlight_level = clamped;
    dirty();
}

bool ColorControl::is_clipboard_empty()
{
    return !clipboard().holds;
}

RealColor ColorControl::get_clipboard_color()
{
    if (!clipboard().holds)
        throw Zelk::StateError(L"Unable to get color control clipboard content because the clipboard is empty.");
    return clipboard().color;
}

void ColorControl::set_clipboard_color(const RealColor& color)
{
    clipboard().color = color;
    clipboard().holds = true;
}

void ColorControl::on_mouse_down(MouseEvent& event)
{
    if (get_focus_order() != 0)
        set_focus();
    CustomDrawControl::on_mouse_down(event);
}

void ColorControl::on_mouse_up(MouseEvent& event)
{
    if (event.button == MOUSE_BUTTON_LEFT)
    {
        ControlNotificationEventArgs arguments(this);
        click_event.raise(arguments);
        event.set_handled();
    }
    CustomDrawControl::on_mouse_up(event);
}

void ColorControl::on_key_down(KeyboardEvent& event)
{
    if (event.key == 32)
    {
        ControlNotificationEventArgs arguments(this);
        click_event.raise(arguments);
        event.set_handled();
    }
    CustomDrawControl::on_key_down(event);
}

void ColorControl::on_focus_changed(FocusEvent& event)
{
    dirty();
    FocusEventArgs arguments(this, event);
    focus_event.raise(arguments);
    CustomDrawControl::on_focus_changed(event);
}

void ColorControl::on_bounds_changed(ResizeMoveEvent& event)
{
    if (event.moved)
        m_swatch_dirty = true;
    CustomDrawControl::on_bounds_changed(event);
}

void ColorControl::on_scale_changed(double scale_x, double scale_y)
{
    m_swatch_dirty = true;
    CustomDrawControl::on_scale_changed(scale_x, scale_y);
}

void ColorControl::on_enabled_changed(bool)
{
    dirty();
}

void ColorControl::on_context_menu(const Zelk::NativePoint& screen_point)
{
    if (m_context_menu_event.get_handler() != nullptr)
    {
        CustomDrawControl::on_context_menu(screen_point);
        return;
    }
    PopupMenu menu;
    Zelk::ReleaseGuard guard(menu);
    menu.add_item(L"Copy Color", 1);
    menu.add_item(L"Paste Color", 2)->set_enabled(!is_clipboard_empty());
    const ContextMenuEventArgs request(this, screen_point);
    const Zelk::NativePoint at = context_menu_position(request, *this);
    const MenuItem* chosen = menu.popup(at.x, at.y);
    if (chosen == nullptr)
        return;
    if (chosen->get_identifier() == 1)
    {
        set_clipboard_color(m_color);
        return;
    }
    RealColor pasted = get_clipboard_color();
    if (!m_alpha_allowed)
        pasted.alpha = 1;
    if (same_bytes(pasted, m_color))
        return;
    const RealColor previous = m_color;
    set_color(pasted);
    ColorPasteEventArgs arguments(this, previous, m_color);
    paste_event.raise(arguments);
}

void ColorControl::render_swatch()
{
    const int scale = get_form()->get_scale_factor();
    const ControlRect bounds = get_bounds();
    const double w = bounds.width();
    const double h = bounds.height();
    m_swatch.create({w, h}, static_cast<unsigned>(scale));
    const RGBColor background = Utils::get_system_color(1);
    const RGBColor border = Utils::get_system_color(Utils::COLOR_TEXT);
    if (!is_enabled())
    {
        auto& bitmap = m_swatch.get_bitmap();
        Utils::fill_bitmap_rect(bitmap, {0, 0, bitmap.get_width(), bitmap.get_height()},
                                Utils::make_pixel(background.red, background.green, background.blue, 0));
        Utils::blend_rect_outline(
            bitmap,
            {0, 0, Zelk::Math::to_int32_saturated((w - 1) * scale), Zelk::Math::to_int32_saturated((h - 1) * scale)},
            {border.red / 255.0, border.green / 255.0, border.blue / 255.0, 1.0}, 0.2);
        return;
    }
    const double level = m_highlight_level * (is_focused() ? FOCUS_HIGHLIGHT : 1.0);
    if (in_range(m_color))
        Utils::draw_color_swatch(m_swatch, m_color, {0, 0, w, h}, background, border, level, CELL_SIZE);
    else
        Utils::draw_hdr_color_swatch(m_swatch, m_color, {0, 0, w, h}, background, border, m_markers, level, CELL_SIZE);
}

bool ColorControl::on_render(Zelk::GraphicsContext& context, const Region&)
{
    if (m_swatch_dirty)
    {
        render_swatch();
        m_swatch_dirty = false;
    }
    const ControlRect bounds = get_bounds();
    m_swatch.draw(context, {0, 0, bounds.width(), bounds.height()}, {0, 0});
    return true;
}

void ColorControl::on_after_render(Zelk::GraphicsContext& context, const Region&)
{
    if (is_focused())
    {
        const ControlRect bounds = get_bounds();
        Utils::draw_focus_rect(context, {0, 0, bounds.width(), bounds.height()});
    }
}

} // namespace Controls
