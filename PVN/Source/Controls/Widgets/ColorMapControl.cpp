#include "Controls/Widgets/ColorMapControl.h"

#include "Controls/EditCommands.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/ControlInputPreview.h"
#include "Controls/Widgets/PushButton.h"
#include "Zelk_Core/Exception.h"

#include <cstring>

namespace Controls
{

namespace
{

// The context menu items.
constexpr std::uint32_t MENU_COPY_COLOR = 1;
constexpr std::uint32_t MENU_PASTE_COLOR = 2;
constexpr std::uint32_t MENU_PASTE_IMAGE = 3;

bool same_bytes(const RealColor& a, const RealColor& b)
{
    return std::memcmp(&a, &b, sizeof(RealColor)) == 0;
}

} // namespace

ColorMapControl::ColorMapControl(Control* parent, const Utils::SwatchMarkers& swatch_parameters)
    : MappableControl(parent)
{
    construct_or_release([&] {
        const ControlRect bounds = get_bounds();
        const double w = bounds.width();
        const double h = bounds.height();
        m_button->set_bounds({w - h, -1, w - 1, h - 2});

        m_swatch = new ColorControl(this, false, false);
        m_swatch->set_swatch_parameters(swatch_parameters);
        m_swatch->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorMapControl::on_swatch_change));
        m_swatch->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorMapControl::on_swatch_click));
        m_swatch->m_context_menu_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ColorMapControl::on_swatch_context_menu));
        m_swatch->focus_event.set_handler(make_focus_relay());

        set_value(ColorMapControlValue{});
        update_controls();
    });
}

ColorMapControl::~ColorMapControl()
{
    prepare_destruction();
}

void ColorMapControl::delete_color_map_handlers()
{
    color_change.delete_handler();
    swatch_click.delete_handler();
    color_paste.delete_handler();
}

void ColorMapControl::release()
{
    delete_color_map_handlers();
    m_swatch = nullptr;
    MappableControl::release();
}

void ColorMapControl::dispose()
{
    delete_color_map_handlers();
    m_swatch = nullptr;
    MappableControl::dispose();
}

void ColorMapControl::on_enabled_changed(bool enabled)
{
    MappableControl::on_enabled_changed(enabled);
    if (m_swatch != nullptr)
        m_swatch->set_enabled(enabled);
}

void ColorMapControl::set_focus_order(std::uint32_t number)
{
    if (m_preview == nullptr || m_swatch == nullptr)
        return;
    if (number == 0)
    {
        m_preview->set_focus_order(0);
        m_swatch->set_focus_order(0);
        return;
    }
    if (has_image())
        m_preview->set_focus_order(number);
    else
        m_swatch->set_focus_order(number);
}

std::uint32_t ColorMapControl::get_focus_order() const
{
    if (m_preview == nullptr || m_swatch == nullptr)
        return 0;
    return has_image() ? m_preview->get_focus_order() : m_swatch->get_focus_order();
}

void ColorMapControl::update_controls()
{
    if (m_button == nullptr || m_source_label == nullptr || m_preview == nullptr || m_swatch == nullptr)
        return;
    m_button->set_visible(is_external_images_mode());
    m_source_label->set_visible(is_external_images_mode());
    arrange_controls();
    // The focus number moves with the part shown; the old holder gives it up first, as a form
    // keeps one control per number.
    if (has_image())
    {
        const std::uint32_t number = m_swatch->get_focus_order();
        if (number != 0)
        {
            m_swatch->set_focus_order(0);
            m_preview->set_focus_order(number);
        }
        m_preview->set_visible(true);
        m_swatch->set_visible(false);
    }
    else
    {
        const std::uint32_t number = m_preview->get_focus_order();
        if (number != 0)
        {
            m_preview->set_focus_order(0);
            m_swatch->set_focus_order(number);
        }
        m_preview->set_visible(false);
        m_swatch->set_visible(true);
    }
}

void ColorMapControl::arrange_controls()
{
    if (m_source_label == nullptr || m_preview == nullptr || m_button == nullptr)
        return;
    const ControlRect preview = m_preview->get_bounds();
    const ControlRect button = m_button->get_bounds();
    m_source_label->set_bounds({preview.right, preview.top - 1, button.left - 5, preview.bottom + 1});
}

void ColorMapControl::set_value(const ColorMapControlValue& value)
{
    set_image_settings(value.settings);
    ColorControl& swatch = get_color_control();
    swatch.set_hdr_allowed(value.settings.hdr);
    swatch.set_alpha_allowed(value.alpha_enabled);
    swatch.set_color(value.color);
    arrange_controls();
}

void ColorMapControl::set_value(const ColorMapControlValue& value, bool quiet)
{
    const SuppressedEvent image(image_change, quiet);
    const SuppressedEvent placement(placement_change, quiet);
    set_value(value);
}

const RealColor& ColorMapControl::get_color() const
{
    return get_color_control().get_color();
}

void ColorMapControl::set_color(const RealColor& color)
{
    get_color_control().set_color(color);
}

ColorControl& ColorMapControl::get_color_control() const
{
    if (m_swatch == nullptr)
        throw Zelk::StateError(L"Color control is not initialized yet");
    return *m_swatch;
}

void ColorMapControl::on_swatch_change(const ControlNotificationEventArgs&)
{
    ControlNotificationEventArgs arguments(this);
    color_change.raise(arguments);
}

void ColorMapControl::on_swatch_click(const ControlNotificationEventArgs&)
{
    ControlNotificationEventArgs arguments(this);
    swatch_click.raise(arguments);
}

void ColorMapControl::on_swatch_context_menu(ContextMenuEventArgs& arguments)
{
    PopupMenu menu;
    Zelk::ReleaseGuard guard(menu);
    menu.add_item(L"Copy Color", MENU_COPY_COLOR);
    menu.add_item(L"Paste Color", MENU_PASTE_COLOR)->set_enabled(!ColorControl::is_clipboard_empty());
    if (is_external_images_mode())
    {
        menu.add_separator();
        menu.add_item(L"Paste Image", MENU_PASTE_IMAGE)->set_enabled(!is_clipboard_empty());
    }
    const ContextMenuEventArgs request(this, arguments.point);
    const Zelk::NativePoint at = context_menu_position(request, *this);
    const MenuItem* chosen = menu.popup(at.x, at.y);
    if (chosen == nullptr)
        return;
    switch (chosen->get_identifier())
    {
    case MENU_COPY_COLOR:
        ColorControl::set_clipboard_color(m_swatch->get_color());
        break;
    case MENU_PASTE_COLOR:
    {
        const RealColor pasted = ColorControl::get_clipboard_color();
        if (same_bytes(pasted, m_swatch->get_color()))
            return;
        const RealColor previous = m_swatch->get_color();
        m_swatch->set_color(pasted);
        ColorControl::ColorPasteEventArgs paste(this, previous, m_swatch->get_color());
        color_paste.raise(paste);
        break;
    }
    case MENU_PASTE_IMAGE:
        paste_image_from_clipboard();
        break;
    default:
        break;
    }
}

} // namespace Controls
