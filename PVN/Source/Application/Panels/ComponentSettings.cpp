#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/ComponentSettingsLayout.h"

#include "Application/Documents/Rendering/ControlThumbnailsRenderingStorage.h"
#include "Application/Panels/ComponentInfoText.h"
#include "Application/Panels/DroppedControl.h"
#include "Application/Panels/PropertyEditorRow.h"
#include "Application/Panels/SettingsScrollBox.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Workspace/FilterItemInfo.h"
#include "Controls/Form.h"
#include "Controls/Lists/ScrollBox.h"
#include "Controls/OwnerDrawControl.h"
#include "Controls/SystemColors.h"
#include "Controls/TimerWrapper.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/MappableControl.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/TabHeader.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace PVN
{

namespace
{

using Zelk::Events::make_invoke_adapter;
using Zelk::Strings::format;
using namespace ComponentSettingsLayout;

// A property's note shown flag: a note row whose flag is off has nothing to show.
bool is_hidden_note(const PVNLib::Property& property)
{
    return property.get_kind() == KIND_NOTES && property.get_type() == PVNLib::PROPERTY_FLAGGED_STRING &&
           !property.get_string_flag();
}

// True when one of the groups that hold the component is an instance of a class with more than one instance in
// the filter: such a component exists once per instance and cannot be detached on its own.
bool lies_in_shared_group(const PVNLib::FilterComponent& component)
{
    const PVNLib::ComponentManager* manager = component.get_component_manager();
    if (manager == nullptr)
        return false;
    std::wstring group_name = component.get_group_name();
    // Each step goes one group up; the bound keeps a malformed graph from looping.
    for (std::size_t steps = manager->get_components().size(); !group_name.empty() && steps > 0; --steps)
    {
        const PVNLib::FilterComponent* group = manager->find_component(group_name);
        if (group == nullptr)
            return false;
        if (manager->count_components_of_class(group->get_class_info().get_class_name()) > 1)
            return true;
        group_name = group->get_group_name();
    }
    return false;
}

} // namespace

ComponentSettings::ComponentSettings(Controls::Form* owner, CurvePresetsRenderer* curve_presets_renderer,
                                     ServicesHost* services, ApplicationResources* resources)
    : m_owner(owner), m_curve_presets_renderer(curve_presets_renderer), m_services(services), m_resources(resources)
{
    create_thumbnail_renderer();
}

ComponentSettings::~ComponentSettings() = default;

void ComponentSettings::drop_event_handlers()
{
    for (Controls::ControlEvent* event : {&m_check_box_change,
                                          &m_value_control_change,
                                          &m_spin_edit_change,
                                          &m_color_click,
                                          &m_color_change,
                                          &m_color_paste,
                                          &m_map_image_menu,
                                          &m_map_change,
                                          &m_map_live_change,
                                          &m_map_placement,
                                          &m_map_image_paste,
                                          &m_color_map_change,
                                          &m_color_map_color_paste,
                                          &m_color_map_color_change,
                                          &m_grayscale_map_change,
                                          &m_list_change,
                                          &m_localized_text_change,
                                          &m_localized_edit_change,
                                          &m_script_text_change,
                                          &m_real_spin_change,
                                          &m_curve_change,
                                          &m_curve_paste,
                                          &m_curve_commit,
                                          &m_marker_paint,
                                          &m_connection_link_click,
                                          &m_link_label_refresh,
                                          &m_warning_label_refresh,
                                          &m_note_label_refresh,
                                          &m_text_label_refresh,
                                          &m_note_caption_refresh,
                                          &m_custom_class_change,
                                          &m_script_settings_change,
                                          &m_input_cache_settings_click,
                                          &m_help_click,
                                          &m_locate_click,
                                          &m_detach_click,
                                          &m_add_component_click})
        event->delete_handler();
}

void ComponentSettings::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { drop_event_handlers(); });
    deferred.run([&] {
        if (std::unique_ptr<Controls::TimerWrapper> timer = std::move(m_caret_timer))
            timer->release();
    });
    deferred.run([&] { clear_rows(); });
    deferred.run([&] { destroy_section_controls(); });
    deferred.run([&] { release_thumbnail_renderer(); });
    deferred.run([&] { Zelk::Object::release(); });
    deferred.raise_if_any();
}

void ComponentSettings::dispose()
{
    drop_event_handlers();
}

void ComponentSettings::set_parent_control(Controls::Control* parent)
{
    if (m_parent != nullptr)
        throw Zelk::StateError(
            format(L"Parent control already assigned in component settings %p.", static_cast<const void*>(this)));
    m_parent = parent;
}

void ComponentSettings::set_help_text(const std::wstring& text)
{
    m_help_text = text;
    if (m_help_link != nullptr)
        m_help_link->set_text(text);
    if (m_script_help_link != nullptr)
        m_script_help_link->set_text(text);
}

PropertyEditorRow& ComponentSettings::find_row(const Controls::Control* control) const
{
    for (const auto& row : m_rows)
        if (row->owns(control))
            return *row;
    throw Zelk::ArgumentError(format(L"Control %ls not found in component settings %p.",
                                     Zelk::describe_object(control).c_str(), static_cast<const void*>(this)));
}

bool ComponentSettings::is_alpha_editable() const
{
    if (m_filter_item == nullptr)
        throw Zelk::StateError(L"Missing filter item in the component settings panel.");
    if (const auto* control = dynamic_cast<const PVNLib::ControlComponent*>(m_filter_item))
        return control->is_alpha_enabled();
    return true;
}

void ComponentSettings::assign_map_control_events(Controls::MappableControl& control) const
{
    PropertyEditorRow::copy_slot(m_map_placement, control.preview_click);
    PropertyEditorRow::copy_slot(m_map_image_menu, control.button_click);
    PropertyEditorRow::copy_slot(m_map_change, control.image_change);
    PropertyEditorRow::copy_slot(m_map_live_change, control.placement_change);
    PropertyEditorRow::copy_slot(m_map_image_paste, control.image_paste);
}

void ComponentSettings::clear_rows()
{
    // A field still being edited commits its value first, as it would on losing the focus, so that no undo list is
    // left held by a control about to be deleted.
    for (const std::unique_ptr<PropertyEditorRow>& row : m_rows)
        for (Controls::ChildControl* control : {row->m_editor, row->m_extra})
            if (control != nullptr)
                control->finish_editing();
    // No completion may refer to a deleted row.
    stop_thumbnails();
    m_rows.clear();
    m_filter_item = nullptr;
}

PropertyEditorRow& ComponentSettings::add_row(const PVNLib::Property& property, Controls::Control* host)
{
    if (m_scroll_content == nullptr)
        throw Zelk::StateError(
            format(L"Parent control not assigned in component settings %p.", static_cast<const void*>(this)));
    m_rows.push_back(std::make_unique<PropertyEditorRow>(*this, property, host,
                                                         static_cast<std::uint32_t>(m_rows.size()), m_layout_y));
    return *m_rows.back();
}

void ComponentSettings::show_filter_item(PVNLib::FilterItem* item, bool show_info, std::uint32_t info_type)
{
    if (m_parent == nullptr)
        throw Zelk::StateError(
            format(L"Parent control was not iniatialized in component settings %p.", static_cast<const void*>(this)));
    hide_sections();
    if (m_filter_item != nullptr)
        clear_rows();
    m_filter_item = item;
    PVNLib::PropertiesList properties;
    if (item != nullptr)
        item->get_properties(properties, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    const auto* component = dynamic_cast<const PVNLib::FilterComponent*>(item);
    m_script_inputs = component != nullptr && component->is_scriptable_component();
    destroy_section_controls();
    create_pages();
    // The box lays its content out once, when everything is in place, not after every row.
    const Zelk::NativePoint scroll_point =
        m_scroll_box != nullptr ? m_scroll_box->get_scroll_point() : Zelk::NativePoint{0, 0};
    m_scroll_box->set_visible(false);
    m_scroll_box->begin_update();
    m_scroll_content->lock_resize(false);
    try
    {
        m_scroll_content->set_bounds({0, 0, CONTENT_WIDTH, m_scroll_content->get_bounds().height()});
        build_sections(item, show_info, info_type, component, std::move(properties));
    }
    catch (...)
    {
        resume_scroll_box(scroll_point);
        throw;
    }
    resume_scroll_box(scroll_point);
    if (item != nullptr)
        request_thumbnails();
}

void ComponentSettings::resume_scroll_box(const Zelk::NativePoint& scroll_point)
{
    Zelk::DeferredException deferred;
    deferred.run([&] { m_scroll_box->scroll_to(scroll_point); });
    deferred.run([&] { m_scroll_content->lock_resize(true); });
    deferred.run([&] { m_scroll_box->end_update(); });
    deferred.run([&] { m_scroll_box->set_visible(true); });
    deferred.raise_if_any();
}

void ComponentSettings::build_sections(PVNLib::FilterItem* item, bool show_info, std::uint32_t info_type,
                                       const PVNLib::FilterComponent* component, PVNLib::PropertiesList properties)
{
    create_section_controls();
    m_show_info = show_info ? 1 : 0;
    m_info_type = info_type;
    if (item == nullptr)
    {
        // No item shows the empty list of rows.
        m_script_inputs = false;
        build_rows({});
        return;
    }
    m_title->set_visible(true);
    if (!show_info)
    {
        std::wstring title = item->get_display_name();
        if (component != nullptr && component->get_class_info().is_obsolete())
            title += L" (Obsolete)";
        m_title->set_text(title);
    }
    const auto shown = std::count_if(properties.begin(), properties.end(),
                                     [](const PVNLib::Property& property) { return !is_hidden_note(property); });
    if (shown == 0 || show_info)
        build_info_area(properties);
    else
        build_rows(std::move(properties));
}

void ComponentSettings::build_info_area(const std::vector<PVNLib::Property>& /*properties*/)
{
    m_layout_y = 7;
    move_to(m_info_separator, double(m_layout_y) + 14);
    m_layout_y = double(m_layout_y) + ROW_HEIGHT + 1;
    m_info_separator->set_visible(true);
    m_info_text->set_auto_size(false);
    ComponentInfoText info;
    bool info_button_enabled = true;
    if (dynamic_cast<PVNLib::FilterComponent*>(m_filter_item) != nullptr)
    {
        if (m_show_info != 0)
        {
            info = component_info_text(m_info_type);
            info_button_enabled = m_info_type != Controls::INFO_INSTANCED_GROUP ||
                                  !lies_in_shared_group(*static_cast<PVNLib::FilterComponent*>(m_filter_item));
        }
        else
            info = {L"", NO_COMPONENT_SETTINGS, L"", true};
    }
    else if (auto* point = dynamic_cast<PVNLib::ConnectionPoint*>(m_filter_item))
    {
        if (m_show_info != 0)
        {
            info = connection_info_text(m_info_type);
            const auto warning = [&](const wchar_t* name) {
                const std::unique_ptr<PVNLib::Property> property =
                    point->try_get_property(name, PVNLib::PROPERTY_INTERFACE_ALL);
                return property ? property->get_text() : std::wstring();
            };
            switch (m_info_type)
            {
            case Controls::INFO_CONTROL_CLASS_WARNING:
            case Controls::INFO_RANGE_WARNING:
                info.text = remapper_warning(*point, m_info_type);
                break;
            case Controls::INFO_DIRECT_SLAVE_WARNING:
                info.text = warning(L"DirectSlaveConnectWarning");
                break;
            case Controls::INFO_MISSING_REQUIRED_SLAVE_WARNING:
                info.text = warning(L"MissingRequiredSlaveWarning");
                break;
            case Controls::INFO_METADATA_SUPPRESSORS_WARNING:
                info.text = warning(L"MetadataSuppressorsWarning");
                break;
            case Controls::INFO_SLAVE_IN_ACCUMULATED_WARNING:
                info.text = warning(L"SlaveInAccumulatedWarning");
                break;
            default:
                break;
            }
            m_title->set_text(CONNECTION_WARNING);
        }
        else
            info = {L"", NO_REMAPPER_SETTINGS, L"", true};
    }
    else
        throw Zelk::RuntimeError(
            format(L"Unexpected filter item type %ls.", Zelk::describe_object(m_filter_item).c_str()));
    if (!info.title.empty())
        m_title->set_text(info.title);
    m_info_text->set_alignment(info.centred ? Controls::LABEL_ALIGN_CENTER : Controls::LABEL_ALIGN_LEFT);
    const double top = double(m_layout_y) + 6;
    m_info_text->set_bounds({MARGIN, top, MARGIN + 352, top + 15});
    m_info_text->set_text(info.text);
    m_info_text->set_auto_size(true);
    m_info_text->set_visible(true);
    if (!info.button.empty())
    {
        const double button_top = m_info_text->get_bounds().bottom + 8;
        m_info_button->set_text(info.button);
        m_info_button->set_bounds({MARGIN, button_top, MARGIN + 75, button_top + 24});
        m_info_button->set_enabled(info_button_enabled);
        m_info_button->set_visible(true);
    }
    m_scroll_frame->set_visible(false);
}

std::wstring ComponentSettings::remapper_warning(const PVNLib::ConnectionPoint& point, std::uint32_t type) const
{
    if (!point.is_controlled())
        throw Zelk::StateError(format(L"Cannot display remapper warning for uncontrolled connnection point '%ls'(%ls)",
                                      point.get_name().c_str(), Zelk::describe_object(&point).c_str()));
    const PVNLib::ControlComponent& control = point.get_source_control_component();
    if (type == Controls::INFO_CONTROL_CLASS_WARNING)
    {
        const std::wstring control_class = control.get_class_info().get_display_name();
        const PVNLib::ClassInfo& preferred = PVNLib::ControlComponent::get_control_class_info(
            static_cast<std::uint32_t>(point.get_preferred_connection()));
        return control_class_warning(control_class, point.get_remapper_target_name(), preferred.get_display_name());
    }
    std::uint32_t incoming_low = 0;
    std::uint32_t incoming_high = 0;
    point.get_input_range(incoming_low, incoming_high);
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    point.get_unsigned_range(low, high);
    return range_warning(incoming_low, incoming_high, low, high);
}

void ComponentSettings::build_rows(std::vector<PVNLib::Property> properties)
{
    m_scroll_frame->set_visible(true);
    std::stable_sort(properties.begin(), properties.end(),
                     [](const PVNLib::Property& a, const PVNLib::Property& b) { return a.get_kind() < b.get_kind(); });
    m_layout_y = 7;
    bool first_group = true;
    bool note_shown = false;
    std::uint32_t previous_kind = ~0u;
    Controls::Bevel* separators[] = {nullptr,
                                     m_settings_separator,
                                     m_map_inputs_separator,
                                     m_numeric_inputs_separator,
                                     m_curve_inputs_separator,
                                     m_extra_separator};
    Controls::OwnerDrawControl* markers[] = {
        nullptr, nullptr, m_map_inputs_marker, m_numeric_inputs_marker, m_curve_inputs_marker, nullptr};
    for (const PVNLib::Property& property : properties)
    {
        const std::uint32_t kind = property.get_kind();
        if (kind == KIND_NOTES && !is_hidden_note(property))
            note_shown = true;
        if (kind != previous_kind)
        {
            previous_kind = kind;
            const double offset = first_group ? 0 : 14;
            const double step = first_group ? 12 : 26;
            // A group of any kind, also one without a separator, is the first group.
            first_group = false;
            if (kind >= 1 && kind <= 5)
            {
                move_to(separators[kind], double(m_layout_y) + offset);
                separators[kind]->set_visible(true);
                if (markers[kind] != nullptr)
                {
                    move_to(markers[kind], double(m_layout_y) + offset + 5);
                    markers[kind]->set_visible(true);
                }
                m_layout_y = double(m_layout_y) + step;
            }
            else if (kind == KIND_NOTES)
            {
                move_to(m_notes_separator, double(m_layout_y) + offset);
                m_layout_y = double(m_layout_y) + ROW_HEIGHT;
            }
        }
        m_notes_separator->set_visible(note_shown);
        if (property.get_type() == PVNLib::PROPERTY_OBJECT)
            continue;
        Controls::Control* host = kind == KIND_SCRIPT && m_script_page != nullptr
                                      ? static_cast<Controls::Control*>(m_script_page)
                                      : static_cast<Controls::Control*>(m_scroll_content);
        PropertyEditorRow& row = add_row(property, host);
        m_layout_y = double(m_layout_y) + double(row.m_height);
    }
    move_to(m_bottom_spacer, double(m_layout_y));
}

void ComponentSettings::refresh(bool rebuild)
{
    if (m_filter_item == nullptr)
        return;
    stop_thumbnails();
    if (!rebuild && reload_values())
        return;
    show_filter_item(m_filter_item, m_show_info != 0, m_info_type);
}

bool ComponentSettings::reload_values()
{
    if (m_filter_item == nullptr)
        return true;
    // The item's values are read once; each row takes the property of its own name and interface, wherever the
    // item now lists it.
    PVNLib::PropertiesList properties;
    m_filter_item->get_properties(properties, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    const auto current = [&](const PVNLib::Property& shown) {
        for (const PVNLib::Property& property : properties)
            if (property.get_name() == shown.get_name() && property.get_interface() == shown.get_interface())
                return property;
        // Not listed: the item answers for the name itself, or tells that it has no such property.
        return m_filter_item->get_property(shown.get_name(), shown.get_interface());
    };
    // An information area (also the one that tells that the item has no settings) has no rows: its controls stay
    // as they are.
    if (m_show_info != 0 || m_rows.empty())
        return true;
    stop_thumbnails();
    // A row whose editor has the keyboard focus keeps what the user is typing.
    const Controls::Control* focused = m_owner != nullptr ? m_owner->get_focused_control(false) : nullptr;
    bool note_shown = false;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
    {
        const PVNLib::Property property = current(m_rows[i]->m_property);
        // A property whose type changed needs another editor: the panel is built again.
        if (property.get_type() != m_rows[i]->m_property.get_type())
            return false;
        const double height = double(m_rows[i]->m_height);
        m_rows[i]->reload(property, focused);
        // A comment or a note whose new text wraps to another height moves what lies below it.
        if (double(m_rows[i]->m_height) != height)
            move_below(i, height);
        if (property.get_kind() == KIND_NOTES && !is_hidden_note(property))
            note_shown = true;
    }
    if (m_notes_separator != nullptr)
        m_notes_separator->set_visible(note_shown);
    request_thumbnails();
    return true;
}

void ComponentSettings::move_below(std::size_t index, double old_height)
{
    const PropertyEditorRow& row = *m_rows[index];
    if (row.m_row_panel == nullptr)
        return;
    const double shift = double(row.m_height) - old_height;
    const double old_bottom = row.m_row_panel->get_bounds().top + old_height;
    const Controls::Control* host = row.m_row_panel->get_parent();
    for (std::size_t next = index + 1; next < m_rows.size(); ++next)
        if (Controls::Panel* below = m_rows[next]->m_row_panel; below != nullptr && below->get_parent() == host)
            move_to(below, below->get_bounds().top + shift);
    if (host != m_scroll_content)
        return;
    for (Controls::Control* control : std::initializer_list<Controls::Control*>{
             m_settings_separator, m_map_inputs_separator, m_numeric_inputs_separator, m_curve_inputs_separator,
             m_extra_separator, m_notes_separator, m_map_inputs_marker, m_numeric_inputs_marker, m_curve_inputs_marker,
             m_bottom_spacer})
        if (control != nullptr && control->get_bounds().top >= old_bottom)
            move_to(control, control->get_bounds().top + shift);
    m_layout_y = double(m_layout_y) + shift;
}

void ComponentSettings::on_editor_focus(const Controls::FocusEventArgs& args)
{
    if (!args.event.focused || m_scroll_content == nullptr || m_scroll_box == nullptr)
        return;
    Controls::Control* control = args.sender;
    // A control outside the content (the top of its chain has no parent) scrolls nothing.
    while (control != nullptr && control->has_parent() && control->get_parent() != m_scroll_content)
        control = control->get_parent();
    if (control != nullptr && !control->has_parent())
        control = nullptr;
    if (control == nullptr)
        return;
    const Controls::ControlRect bounds = control->get_bounds();
    const double y = m_scroll_box->get_scroll_point().y;
    const double height = m_scroll_box->get_client_rect().height();
    if (bounds.top < y)
        m_scroll_box->scroll_to({0, bounds.top - 16});
    else if (bounds.bottom - y > height)
        m_scroll_box->scroll_to({0, bounds.bottom - height + 16});
}

void ComponentSettings::on_script_notification(const Controls::ControlNotificationEventArgs& args)
{
    m_script_text_change.raise(args);
}

void ComponentSettings::on_scroll_wheel(const Controls::MouseWheelEventArgs& args)
{
    if (m_scroll_box != nullptr)
        take_wheel_in_column(m_services != nullptr ? &m_services->get_options() : nullptr, *m_scroll_box, args,
                             is_in_value_column);
}

void ComponentSettings::on_scroll_box_change(const Controls::ControlNotificationEventArgs&)
{
    if (m_scroll_frame != nullptr && m_scroll_box != nullptr)
        show_scroll_bar_state(*m_scroll_frame, *m_scroll_box);
}

void ComponentSettings::on_help_link_click(const Controls::ControlNotificationEventArgs& args)
{
    m_help_click.raise(args);
}

void ComponentSettings::on_info_button_click(const Controls::MouseEventArgs& args)
{
    // A handler may rebuild the panel and drop the button; the press record is the dispatch's and stays valid.
    Controls::ControlNotificationEventArgs notification(args.sender);
    if (m_info_type == Controls::INFO_WARNINGS_INSIDE)
        m_locate_click.raise(notification);
    else if (m_info_type == Controls::INFO_INSTANCED_GROUP)
        m_detach_click.raise(notification);
    args.event.handled = true;
}

} // namespace PVN
