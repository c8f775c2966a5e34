// The lighting panel's lights and preview input: adding and deleting lights, the preview's keys, presses and
// drags, its context menu and menu button, and the lighting menu with the clipboard's copy and paste.
#include "Application/Panels/LightingSettingsPanel.h"

#include "Application/Panels/LightingClipboard.h"
#include "Application/Panels/LightingPanelRules.h"

#include "Controls/Form.h"
#include "Controls/Menu.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

using Zelk::Strings::format;

namespace
{

constexpr std::int32_t KEY_INSERT = 0xF727;
constexpr std::int32_t KEY_DELETE = 0xF728;

} // namespace

void LightingSettingsPanel::add_light(const PVNLib::AreaLight* light_template, const Zelk::NativePoint* screen_point)
{
    PVNLib::AreaLight light;
    if (light_template != nullptr)
        light = *light_template;
    else
    {
        light.m_direction[0] = light.m_direction[1] = light.m_direction[2] = 0;
        light.m_color = {1, 1, 1};
        light.m_angular_width_index = 1;
        light.m_affects_diffuse = light.m_affects_specular = true;
    }
    PVNLib::LightingSettings before;
    get_lighting_settings(before);
    if (screen_point != nullptr)
    {
        const Zelk::NativePoint point = m_preview->screen_to_client(*screen_point);
        m_preview->add_light(light, &point);
    }
    else
    {
        if (light_template == nullptr)
            random_light_direction(m_random_state, light.m_direction);
        m_preview->add_light(light);
    }
    PVNLib::LightingSettings after;
    get_lighting_settings(after);
    const SelectionInfo selection_before = m_preview->get_selection_info();
    set_selection({Controls::LIGHTING_HIT_LIGHT, std::int32_t(m_preview->get_lights().size()) - 1});
    AddDeleteLightEventArgs arguments(this, selection_before, before, m_preview->get_selection_info(), after, 1);
    m_on_add_delete_light.raise(arguments);
    raise_change();
}

void LightingSettingsPanel::delete_light()
{
    if (m_preview->get_selected_light() == nullptr)
        return;
    PVNLib::LightingSettings before;
    get_lighting_settings(before);
    const SelectionInfo selection_before = m_preview->get_selection_info();
    m_preview->delete_selected_light();
    PVNLib::LightingSettings after;
    get_lighting_settings(after);
    const SelectionInfo selection_after = m_preview->get_selection_info();
    rebuild_preview();
    update_lighting_elements();
    AddDeleteLightEventArgs arguments(this, selection_before, before, selection_after, after, 0);
    m_on_add_delete_light.raise(arguments);
    raise_change();
}

// Preview input -----------------------------------------------------------------------------------------------

void LightingSettingsPanel::preview_key_down(const Controls::KeyboardEventArgs& arguments)
{
    if (is_editing())
        return;
    if (arguments.event.key == KEY_INSERT)
        add_light(nullptr, nullptr);
    else if (arguments.event.key == KEY_DELETE)
        delete_light();
}

void LightingSettingsPanel::preview_mouse_down(const Controls::MouseEventArgs& arguments)
{
    if (arguments.event.button == 1)
        take_session(m_preview);
}

void LightingSettingsPanel::preview_mouse_move(const Controls::MouseEventArgs&)
{
    if (m_session == m_preview)
        raise_change();
}

void LightingSettingsPanel::preview_mouse_up(const Controls::MouseEventArgs&)
{
    if (m_session == m_preview)
        end_session(m_preview);
}

void LightingSettingsPanel::preview_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    Zelk::NativePoint point = arguments.point;
    if (point.x == -1 && point.y == -1)
    {
        const Controls::ControlRect bounds = m_preview->get_client_rect();
        point = m_preview->client_to_screen({double(int(bounds.width() / 2)), double(int(bounds.height() / 2))});
    }
    // The event's own point is tested: a menu asked for from the keyboard is never over the button.
    const Zelk::NativePoint local = m_preview->screen_to_client(arguments.point);
    if (m_preview->get_menu_button_rect().contains(local.x, local.y))
        return;
    show_lighting_menu(arguments.sender, true, point);
}

void LightingSettingsPanel::lighting_menu_button_click(const Controls::ControlNotificationEventArgs& arguments)
{
    const Controls::PreviewRect button = m_preview->get_menu_button_rect();
    show_lighting_menu(dynamic_cast<Controls::Control*>(arguments.sender), false,
                       m_preview->client_to_screen({button.left, button.bottom}));
}

void LightingSettingsPanel::preview_selection_change(
    const Controls::EnvironmentPreviewControl::LighingSelectionChangeArgs& arguments)
{
    update_lighting_elements();
    m_on_selection_change.raise(arguments);
}

// The lighting menu -------------------------------------------------------------------------------------------

void LightingSettingsPanel::build_lighting_menu(Controls::PopupMenu& menu, bool at_pointer) const
{
    const SelectionInfo selection = m_preview->get_selection_info();
    const bool light_selected = selection.HittestCode == Controls::LIGHTING_HIT_LIGHT;
    menu.add_item(L"Add Light", L"Ins", MENU_ADD_LIGHT)->set_enabled(!light_selected || !at_pointer);
    menu.add_item(L"Delete Light", L"Del", MENU_DELETE_LIGHT)->set_enabled(light_selected);
    menu.add_separator();
    Controls::MenuItem* copy = menu.add_item(L"Copy", MENU_COPY);
    copy->add_item(L"Environment Settings", MENU_COPY_ENVIRONMENT);
    copy->add_item(format(L"Light #%d", light_selected ? selection.SelectedLightIndex + 1 : 1), MENU_COPY_LIGHT)
        ->set_enabled(light_selected);
    copy->add_separator();
    copy->add_item(L"All Lighting Settings", MENU_COPY_ALL);
    Controls::MenuItem* paste = menu.add_item(L"Paste", MENU_PASTE);
    paste->add_item(L"Environment Settings", MENU_PASTE_ENVIRONMENT)->set_enabled(!is_environment_clipboard_empty());
    paste->add_item(L"Light", MENU_PASTE_LIGHT)->set_enabled(!is_light_clipboard_empty());
    paste->add_separator();
    paste->add_item(L"All Lighting Settings", MENU_PASTE_ALL)->set_enabled(!is_lighting_clipboard_empty());
    menu.add_separator();
    menu.add_item(L"Reset Environment Rotation", MENU_RESET_ROTATION)
        ->set_enabled(!at_pointer || selection.HittestCode == Controls::LIGHTING_HIT_ENVIRONMENT);
}

void LightingSettingsPanel::show_lighting_menu(Controls::Control*, bool at_pointer,
                                               const Zelk::NativePoint& screen_point)
{
    Controls::PopupMenu menu;
    Zelk::ReleaseGuard guard(menu);
    build_lighting_menu(menu, at_pointer);
    const Controls::MenuItem* chosen = menu.popup(screen_point.x, screen_point.y);
    if (chosen != nullptr)
        run_lighting_menu_item(chosen->get_identifier(), at_pointer, screen_point);
}

void LightingSettingsPanel::run_lighting_menu_item(std::uint32_t identifier, bool at_pointer,
                                                   const Zelk::NativePoint& screen_point)
{
    switch (identifier)
    {
    case MENU_ADD_LIGHT:
        add_light(nullptr, at_pointer ? &screen_point : nullptr);
        break;
    case MENU_DELETE_LIGHT:
        delete_light();
        break;
    case MENU_COPY_ENVIRONMENT:
    case MENU_COPY_ALL:
    {
        PVNLib::LightingSettings settings;
        get_lighting_settings(settings);
        if (identifier == MENU_COPY_ALL)
            copy_lighting_to_clipboard(settings);
        else
            copy_environment_to_clipboard(settings);
        break;
    }
    case MENU_COPY_LIGHT:
        if (const PVNLib::AreaLight* light = m_preview->get_selected_light())
            copy_light_to_clipboard(*light);
        break;
    case MENU_PASTE_ENVIRONMENT:
    {
        PVNLib::LightingSettings settings;
        get_lighting_settings(settings);
        copy_environment_part(get_environment_clipboard(), settings);
        set_lighting_settings(settings, m_factory_only);
        raise_change();
        break;
    }
    case MENU_PASTE_LIGHT:
    {
        const PVNLib::AreaLight light = get_light_clipboard();
        add_light(&light, nullptr);
        break;
    }
    case MENU_PASTE_ALL:
        set_lighting_settings(get_lighting_clipboard(), m_factory_only);
        raise_change();
        break;
    case MENU_RESET_ROTATION:
        m_preview->set_rotation(PVNLib::Quaternion{});
        rebuild_preview();
        raise_change();
        break;
    default:
        break;
    }
}

} // namespace PVN
