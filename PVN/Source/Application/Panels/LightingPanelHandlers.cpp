// The lighting panel's handlers of its controls: editing sessions, values and colours, occlusion and its
// dialogs, the light rows, the locks and the scroll box's wheel.
#include "Application/Panels/LightingSettingsPanel.h"

#include "Application/Dialogs/ColorPickerForm.h"
#include "Application/Dialogs/OcclusionAdjustmentsForm.h"
#include "Application/Dialogs/OcclusionPresets.h"
#include "Application/Dialogs/OcclusionSettingsForm.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/LightingPanelRules.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Panels/SettingsScrollBox.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Form.h"
#include "Controls/Lists/ScrollBox.h"
#include "Controls/Menu.h"
#include "Controls/SystemServices.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/LockedControl.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SuppressedEvent.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNCommon/Preferences/Options.h"

#include "Zelk_Core/CheckAtCaller.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

using Zelk::Strings::format;

namespace
{

// Randomisation item kinds of the lock captions, in their order.
constexpr std::uint32_t LOCK_KINDS[LightingSettingsPanel::LOCK_COUNT] = {3, 4, 6, 5, 7, 8};

std::wstring reference_of(const Controls::Control* control)
{
    return control != nullptr ? control->get_text() : std::wstring(L"<null pointer>");
}

// The check's line is the handler's that asks.
void check_light(const PVNLib::AreaLight* light, const wchar_t* message, const char* operation,
                 Zelk::Helpers::CallerPlace where = Zelk::Helpers::CallerPlace::current())
{
    if (light == nullptr)
        Zelk::Helpers::raise_check_failed_at("selected_light != 0", message, operation, "LightingSettingsPanel", where);
}

} // namespace

// Editing sessions --------------------------------------------------------------------------------------------

void LightingSettingsPanel::finish_changes()
{
    if (m_session != nullptr && m_session != this)
    {
        if (auto* child = dynamic_cast<Controls::ChildControl*>(m_session))
            child->commit_input();
    }
}

void LightingSettingsPanel::take_session(Controls::Control* control)
{
    if (m_session == control)
        return;
    finish_changes();
    m_session = control;
}

void LightingSettingsPanel::end_session(Controls::Control* control)
{
    if (m_session != control)
        throw Zelk::StateError(format(
            L"Unable to end session for control %p('%ls') because session for control %p('%ls') is still in progress.",
            static_cast<const void*>(control), reference_of(control).c_str(), static_cast<const void*>(m_session),
            reference_of(m_session).c_str()));
    m_session = nullptr;
    raise_change();
}

// Scroll box and locks ----------------------------------------------------------------------------------------

void LightingSettingsPanel::scroll_box_mouse_wheel(const Controls::MouseWheelEventArgs& arguments)
{
    if (m_services.get_options().get_mouse_wheel_scrolling_in_scrollbox())
        return;
    // The wheel record's point is on the screen.
    const Zelk::NativePoint point = m_scroll_box->screen_to_client(arguments.event.point);
    // Handled exactly over the column of the value sliders.
    if (is_in_wheel_column(point.x))
        arguments.event.set_handled();
    else
        arguments.event.handled = false;
}

void LightingSettingsPanel::scroll_box_notification(const Controls::ControlNotificationEventArgs&)
{
    if (m_outer != nullptr && m_scroll_box != nullptr)
        show_scroll_bar_state(*m_outer, *m_scroll_box);
}

void LightingSettingsPanel::section_lock_change(const Controls::ControlNotificationEventArgs&)
{
    Controls::ControlNotificationEventArgs arguments(this);
    m_on_locks_change.raise(arguments);
}

void LightingSettingsPanel::section_randomize(const Controls::ControlNotificationEventArgs& arguments)
{
    for (int i = 0; i < LOCK_COUNT; ++i)
        if (arguments.sender == m_locks[std::size_t(i)])
        {
            if (m_locks[std::size_t(i)]->is_locked() || m_randomize_source == nullptr || *m_randomize_source == nullptr)
                return;
            (*m_randomize_source)->get_randomize_control().randomize_item(LOCK_KINDS[i], L"");
            return;
        }
}

void LightingSettingsPanel::section_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    for (int i = 0; i < LOCK_COUNT; ++i)
    {
        Controls::LockedControl* lock = m_locks[std::size_t(i)];
        if (arguments.sender != lock)
            continue;
        Controls::PopupMenu menu;
        Zelk::ReleaseGuard guard(menu);
        menu.add_item(L"Lock Randomization", L"Click", 1)->set_checked(lock->is_locked());
        menu.add_item(L"Randomize", L"Ctrl+Click", 2)->set_enabled(!lock->is_locked());
        const Controls::MenuItem* chosen = menu.popup(arguments.point.x, arguments.point.y);
        if (chosen == nullptr)
            return;
        if (chosen->get_identifier() == 1)
        {
            lock->set_locked(!lock->is_locked());
        }
        else if (chosen->get_identifier() == 2)
        {
            Controls::ControlNotificationEventArgs request(lock);
            section_randomize(request);
        }
        return;
    }
}

// Values and colours ------------------------------------------------------------------------------------------

void LightingSettingsPanel::environment_list_selection_change(const Controls::ControlNotificationEventArgs&)
{
    const std::int32_t index = m_environment_list->get_selected_index();
    if (index < 0 || std::size_t(index) >= m_environment_ids.size())
        return;
    select_environment(m_environment_ids[std::size_t(index)]);
    raise_change();
    redraw_preview();
}

void LightingSettingsPanel::value_control_change(const Controls::ControlNotificationEventArgs& arguments)
{
    auto* control = dynamic_cast<Controls::ValueControl*>(arguments.sender);
    if (control != nullptr)
    {
        if (control->is_changing())
            take_session(control);
        else if (m_session == control)
            end_session(control);
    }
    m_preview->set_environment_adjustments(m_brightness->get_real_value(), m_saturation->get_real_value());
    raise_change();
    rebuild_preview();
}

void LightingSettingsPanel::color_control_change(const Controls::ControlNotificationEventArgs& arguments)
{
    if (arguments.sender == m_light_color)
    {
        if (PVNLib::AreaLight* light = selected_light())
        {
            const Controls::RealColor& color = m_light_color->get_color();
            light->m_color = {color.red, color.green, color.blue};
        }
    }
    else
    {
        const Controls::RealColor& color = m_ambient->get_color();
        m_preview->set_ambient_color(color.red, color.green, color.blue);
    }
    raise_change();
    rebuild_preview();
}

void LightingSettingsPanel::place_dialog(Controls::Form& dialog, DialogPlacement& placement,
                                         const Controls::Control& clicked, double gap, double above)
{
    Controls::Control* parent = get_parent();
    const Controls::Form* window = get_form();
    if (parent == nullptr || window == nullptr)
        return;
    const Controls::ControlRect frame = dialog.get_bounds();
    Controls::ControlRect place = frame;
    if (placement.first_time)
    {
        const Controls::ControlRect clicked_bounds = clicked.get_bounds();
        const Zelk::NativePoint right = clicked.get_parent() != nullptr
                                            ? clicked.get_parent()->client_to_screen({clicked_bounds.right, 0})
                                            : Zelk::NativePoint{clicked_bounds.right, 0};
        const Zelk::NativePoint bottom = parent->client_to_screen({0, parent->get_client_rect().bottom});
        place = first_dialog_place(frame, right.x, bottom.y, gap, above);
    }
    else
        // Where the user left it relative to the window's left and bottom edges: it follows the window.
        place = later_dialog_place(frame, window->get_bounds(), placement.offset_x, placement.offset_y);
    // Also the first place: a dialog below the display's bottom would hide its buttons.
    dialog.set_bounds(clamp_into_display(place, Controls::Utils::get_display_bounds(place)));
}

void LightingSettingsPanel::remember_dialog(Controls::Form& dialog, DialogPlacement& placement)
{
    const Controls::Form* window = get_form();
    if (window == nullptr)
        return;
    const Controls::ControlRect frame = dialog.get_bounds();
    const Controls::ControlRect owner = window->get_bounds();
    placement.offset_x = frame.left - owner.left;
    placement.offset_y = frame.bottom - owner.bottom;
    placement.first_time = false;
}

void LightingSettingsPanel::color_control_click(const Controls::ControlNotificationEventArgs& arguments)
{
    auto* swatch = dynamic_cast<Controls::ColorControl*>(arguments.sender);
    if (swatch == nullptr)
        return;
    // The dialogs are owned by the panel's window: the panel's parent is a page of that window, and a modal form
    // needs a window as its parent.
    ColorPickerForm picker(get_form(), false, true);
    Zelk::ReleaseGuard guard(picker);
    take_session(swatch);
    place_dialog(picker.get_form(), m_color_placement, *swatch, 12, 129);
    const Controls::RealColor before = swatch->get_color();
    if (!picker.execute(*swatch))
        swatch->set_color(before);
    remember_dialog(picker.get_form(), m_color_placement);
    end_session(swatch);
}

// Occlusion ---------------------------------------------------------------------------------------------------

void LightingSettingsPanel::occlusion_checkbox_click(const Controls::ControlNotificationEventArgs&)
{
    const std::int32_t mode =
        shadowing_mode(m_ambient_occlusion->is_checked(), m_reflective_occlusion->is_checked(), m_filter_type);
    m_occlusion_enabled = mode > 0;
    update_occlusion_enabling();
    const bool changed = mode != m_shadowing_mode;
    if (changed)
    {
        m_shadowing_mode = mode;
        raise_change();
    }
    redraw_preview();
    if (changed && m_filter_type == 0)
        update_lighting_elements();
}

void LightingSettingsPanel::occlusion_quality_list_selection_change(const Controls::ControlNotificationEventArgs&)
{
    const std::int32_t entry = m_quality->get_selected_index();
    if (entry >= 0 && entry < OcclusionPresets::PRESET_COUNT)
        m_current_occlusion = OcclusionPresets::get_preset(entry);
    else if (entry == OcclusionPresets::CUSTOM)
        m_current_occlusion = m_custom_occlusion;
    raise_change();
}

void LightingSettingsPanel::customize_occlusion_button_click(const Controls::ControlNotificationEventArgs&)
{
    OcclusionSettingsForm dialog(get_form());
    Zelk::ReleaseGuard guard(dialog);
    place_dialog(dialog.get_form(), m_occlusion_placement, *m_customize, 32, 131);
    PVNLib::OcclusionSettings edited = m_current_occlusion;
    dialog.execute(edited, m_custom_occlusion, m_filter_type);
    remember_dialog(dialog.get_form(), m_occlusion_placement);
    if (edited == m_current_occlusion)
        return;
    m_current_occlusion = edited;
    const std::int32_t entry = OcclusionPresets::match(edited);
    if (entry == OcclusionPresets::CUSTOM)
        m_custom_occlusion = m_current_occlusion;
    {
        Controls::SuppressedEvent quiet(m_quality->change_event);
        m_quality->set_selected_index(entry);
    }
    raise_change();
}

void LightingSettingsPanel::apply_adjustments(const OcclusionAdjustments& adjustments)
{
    PVNLib::LightingSettings settings;
    get_lighting_settings(settings);
    settings.m_adjustments.m_black_point = adjustments.black_point;
    settings.m_adjustments.m_midtones = adjustments.midtones;
    settings.m_adjustments.m_white_point = adjustments.white_point;
    settings.m_pbr_elevation = std::uint32_t(adjustments.elevation_source);
    settings.m_custom_height_scale = adjustments.custom_height;
    set_lighting_settings(settings, m_factory_only);
    raise_change();
}

void LightingSettingsPanel::adjustments_dialog_change(const Zelk::Events::BaseEventArgs& arguments)
{
    const auto& change = dynamic_cast<const OcclusionAdjustmentsForm::OcclusionAdjustmentsChangeArgs&>(arguments);
    apply_adjustments(change.adjustments);
}

void LightingSettingsPanel::occlusion_adjustments_button_click(const Controls::ControlNotificationEventArgs&)
{
    OcclusionAdjustments before;
    before.black_point = m_black_point;
    before.midtones = m_midtones;
    before.white_point = m_white_point;
    before.elevation_source = m_elevation_mode;
    before.custom_height = m_custom_height;
    OcclusionAdjustmentsForm dialog(get_form(), m_services, before);
    Zelk::ReleaseGuard guard(dialog);
    dialog.m_on_change.set_handler(
        Zelk::Events::make_invoke_adapter(this, &LightingSettingsPanel::adjustments_dialog_change));
    place_dialog(dialog.get_form(), m_adjustments_placement, *m_adjustments_button, 32, 131);
    if (!dialog.run())
        apply_adjustments(before);
    dialog.m_on_change.delete_handler();
    remember_dialog(dialog.get_form(), m_adjustments_placement);
}

// Light rows --------------------------------------------------------------------------------------------------

void LightingSettingsPanel::backlight_checkbox_click(const Controls::ControlNotificationEventArgs&)
{
    PVNLib::AreaLight* light = selected_light();
    check_light(light, L"Back light checkbox state is changing without any selected light", "backlight_checkbox_click");
    light->m_direction[2] = Controls::backlight_z(light->m_direction[2], m_backlight->is_checked());
    raise_change();
    rebuild_preview();
}

void LightingSettingsPanel::light_type_list_selection_change(const Controls::ControlNotificationEventArgs&)
{
    const std::int32_t index = m_angular_width->get_selected_index();
    if (m_filter_type == 1 || index < 0)
        return;
    PVNLib::AreaLight* light = selected_light();
    check_light(light, L"'Light Type' combobox state is changing without any selected light",
                "light_type_list_selection_change");
    if (index <= 4)
        light->m_angular_width_index = std::uint32_t(index);
    rebuild_preview();
    raise_change();
}

void LightingSettingsPanel::affect_diffuse_specular_list_selection_change(const Controls::ControlNotificationEventArgs&)
{
    const std::int32_t index = m_influence->get_selected_index();
    if (m_filter_type == 1 || index < 0)
        return;
    PVNLib::AreaLight* light = selected_light();
    check_light(light, L"'Affect specular/diffuse light' combobox state is changing without any selected light",
                "affect_diffuse_specular_list_selection_change");
    if (index == 0 || index == 1 || index == 2)
    {
        light->m_affects_diffuse = index != 2;
        light->m_affects_specular = index != 1;
    }
    raise_change();
    rebuild_preview();
}

} // namespace PVN
