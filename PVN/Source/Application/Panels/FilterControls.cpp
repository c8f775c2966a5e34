#include "Application/Panels/FilterControls.h"

#include "Application/Services/CurveDefinitionValue.h"
#include "Application/Documents/Rendering/ControlThumbnailsRenderingStorage.h"
#include "Application/Panels/FilterControlsParts.h"
#include "Application/Editors/MapControlValueConversion.h"
#include "Application/Panels/FilterControlsLayout.h"
#include "Application/Panels/MapRows.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Panels/SettingsScrollBox.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"
#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "Controls/EditCommands.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/ScrollBox.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/CurveControl.h"
#include "Controls/Widgets/GrayscaleMapControl.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/LockedControl.h"
#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SpinNumericEdit.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

using namespace FilterControlsParts;
using Zelk::Events::make_invoke_adapter;
using Zelk::Strings::format;

namespace
{

// The row's control as the class its control type requires: a control of another class fails with the
// framework's cast error.
Controls::ChildControl* typed_control(const PVNLib::ControlComponent& component, Controls::ChildControl* control)
{
    switch (component.get_control_type())
    {
    case PVNLib::CONTROL_COLOR_MAP:
        return Zelk::checked_cast<Controls::ColorMapControl>(control);
    case PVNLib::CONTROL_GRAYSCALE_MAP:
        return Zelk::checked_cast<Controls::GrayscaleMapControl>(control);
    case PVNLib::CONTROL_COLOR:
        return Zelk::checked_cast<Controls::ColorControl>(control);
    case PVNLib::CONTROL_SLIDER:
    case PVNLib::CONTROL_ANGLE:
    case PVNLib::CONTROL_INT_SLIDER:
        return Zelk::checked_cast<Controls::ValueControl>(control);
    case PVNLib::CONTROL_VALUE:
        return Zelk::checked_cast<Controls::SpinNumericEdit>(control);
    case PVNLib::CONTROL_CHECKBOX:
        return Zelk::checked_cast<Controls::CheckBox>(control);
    case PVNLib::CONTROL_CURVE:
        return Zelk::checked_cast<Controls::CurveControl>(control);
    default:
        return control;
    }
}

} // namespace

// The panel -------------------------------------------------------------------------------------------------------

FilterControls::FilterControls(Controls::Control* owner, const void* owner_context, ServicesHost& services,
                               ApplicationResources& resources)
    : m_owner(owner), m_owner_context(owner_context), m_services(services), m_resources(resources)
{
}

FilterControls::~FilterControls() = default;

void FilterControls::drop_event_handlers()
{
    for (Controls::ControlEvent* event :
         {&on_check_box_changed,   &on_value_changed,          &on_numeric_edit_changed, &on_image_menu_requested,
          &on_input_image_changed, &on_image_settings_changed, &on_preview_clicked,      &on_image_pasted,
          &on_map_color_clicked,   &on_map_color_pasted,       &on_map_color_changed,    &on_map_value_changed,
          &on_color_clicked,       &on_color_changed,          &on_color_pasted,         &on_curve_changed,
          &on_curve_pasted,        &on_curve_edit_requested,   &on_label_notification,   &on_size_changed,
          &on_variation_changed,   &on_apply_randomize_preset, &on_unlock_all,           &on_reset_locks,
          &on_seamless_changed,    &on_control_lock_changed,   &on_size_lock_changed,    &on_variation_lock_changed})
        event->delete_handler();
}

void FilterControls::destroy_fixed_controls()
{
    Zelk::DeferredException deferred;
    if (m_randomize_panel != nullptr)
        deferred.run([&] { m_randomize_panel->clear_history(false); });
    deferred.run([&] { drop(m_randomize_panel); });
    deferred.run([&] { drop(m_size_lock); });
    deferred.run([&] { drop(m_variation_lock); });
    deferred.run([&] { drop(m_seamless_label); });
    deferred.run([&] { drop(m_variation_control); });
    deferred.run([&] { drop(m_size_control); });
    deferred.run([&] { drop(m_seamless_check_box); });
    deferred.run([&] { drop(m_upper_separator); });
    deferred.run([&] { drop(m_lower_separator); });
    deferred.raise_if_any();
}

void FilterControls::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { clear_rows(); });
    deferred.run([&] { drop_event_handlers(); });
    deferred.run([&] { destroy_fixed_controls(); });
    deferred.run([&] { drop(m_bottom_spacer); });
    deferred.run([&] { drop(m_content); });
    deferred.run([&] { drop(m_scroll_box); });
    deferred.run([&] { drop(m_main_panel); });
    deferred.run([&] { drop(m_message_label); });
    deferred.run([&] { drop(m_message_panel); });
    deferred.run([&] { release_thumbnail_renderer(); });
    deferred.run([&] { Zelk::Object::release(); });
    deferred.raise_if_any();
}

void FilterControls::dispose()
{
    drop_event_handlers();
}

void FilterControls::attach(Controls::Control* parent)
{
    if (m_parent != nullptr)
        throw Zelk::StateError(
            format(L"Parent control already assigned in filter controls %p.", static_cast<const void*>(this)));
    m_parent = parent;
    const Controls::ControlRect area = parent->get_client_rect();
    m_main_panel = new Controls::Panel(parent, Controls::PANEL_SOFT_FRAME);
    m_main_panel->set_bounds({10, 3, 10 + area.width() - 20, 3 + area.height() - 48});
    m_main_panel->set_anchors(ALL_SIDES);
    m_main_panel->set_visible(false);
    m_message_panel = new Controls::Panel(parent, Controls::PANEL_PLAIN);
    m_message_panel->set_bounds({10, 3, 10 + area.width() - 20, 3 + area.height() - 42});
    m_message_panel->set_anchors(ALL_SIDES);
    m_message_panel->set_transparent(true);
    m_message_panel->set_visible(!m_controls_visible);
    m_message_label = new Controls::Label(m_message_panel);
    Controls::FontInfo font;
    font.size = 14;
    m_message_label->set_font(font);
    m_message_label->set_bounds({0, 6, m_message_panel->get_client_rect().width(), 7});
    m_message_label->set_alignment(Controls::LABEL_ALIGN_CENTER);
    m_message_label->set_word_wrap(true);
    m_message_label->set_auto_size(true);
    m_message_label->set_text_color(Controls::Utils::blend_system_colors(1, 1000, 50));
    m_message_label->set_visible(true);
    // The vertical scroll bar always, the horizontal one only for content wider than the box.
    m_scroll_box = new Controls::ScrollBox(m_main_panel, true, false);
    m_scroll_box->set_bounds(m_main_panel->get_client_rect());
    m_scroll_box->set_anchors(ALL_SIDES);
    m_scroll_box->set_scroll_step({1, 60});
    m_scroll_box->m_mouse_wheel_event.set_handler(make_invoke_adapter(this, &FilterControls::on_scroll_wheel));
    m_scroll_box->m_layout_event.set_handler(make_invoke_adapter(this, &FilterControls::on_scroll_layout));
    m_scroll_box->set_visible(true);
    m_content = new Controls::Panel(m_scroll_box, Controls::PANEL_FIT_CHILDREN);
    m_content->set_bounds(m_scroll_box->get_client_rect());
    m_content->set_anchors(LEFT_TOP_RIGHT);
    m_content->set_visible(true);
    m_scroll_box->set_panel(m_content);
    m_bottom_spacer = new Controls::Panel(m_content, Controls::PANEL_PLAIN);
    m_bottom_spacer->set_bounds({0, 0, 1, 16});
    m_bottom_spacer->set_transparent(true);
    m_bottom_spacer->set_visible(true);
}

void FilterControls::set_message(const std::wstring& text)
{
    if (m_message_label != nullptr)
        m_message_label->set_text(text);
}

void FilterControls::set_controls_visible(bool visible)
{
    if (visible == m_controls_visible)
        return;
    m_controls_visible = visible;
    if (m_main_panel != nullptr)
        m_main_panel->set_visible(visible);
    if (m_message_panel != nullptr)
        m_message_panel->set_visible(!visible);
}

void FilterControls::check_loaded() const
{
    // Only before the first load_filter: once the panel's thumbnail renderer exists, a reset (which unloads its
    // filter) leaves no rows to refresh, and what needs the filter's components fails with the renderer's own
    // error.
    if (!m_thumbnail_manager || !m_thumbnail_storage)
        throw Zelk::StateError(L"Filter controls have no filter loaded.");
}

FilterControls::Row& FilterControls::add_row(PVNLib::ControlComponent& component)
{
    if (m_content == nullptr)
        throw Zelk::StateError(
            format(L"Parent control not assigned in filter controls %p.", static_cast<const void*>(this)));
    m_rows.push_back(std::make_unique<Row>(*this, component, m_content));
    return *m_rows.back();
}

FilterControls::Row& FilterControls::find_row(const Controls::Control* control) const
{
    for (const auto& row : m_rows)
        if (control != nullptr && (row->m_control == control || row->m_lock == control))
            return *row;
    throw Zelk::ArgumentError(format(L"Control %ls not found in filter controls %p.",
                                     Zelk::describe_object(control).c_str(), static_cast<const void*>(this)));
}

FilterControls::Row& FilterControls::find_row_by_component(const PVNLib::ControlComponent* component) const
{
    for (const auto& row : m_rows)
        if (row->m_component == component)
            return *row;
    throw Zelk::ArgumentError(format(L"Control associated with component %ls not found in filter controls %p.",
                                     component != nullptr ? component->get_name().c_str() : L"(none)",
                                     static_cast<const void*>(this)));
}

void FilterControls::rebuild(PVNLib::RenderingManager* const& main_rendering_manager, PVNLib::FilterInfo* info)
{
    if (m_parent == nullptr)
        throw Zelk::StateError(L"Parent control not assigned to filter controls");
    check_loaded();
    clear_rows();
    m_scroll_box->set_visible(false);
    const Zelk::NativePoint scrolled = m_scroll_box->get_scroll_point();
    m_scroll_box->scroll_to({0, 0});
    m_scroll_box->begin_update();
    try
    {
        PVNLib::ComponentManager& manager = m_thumbnail_manager->get_component_manager();
        const PVNLib::Map& root = manager.get_root_map();
        for (const auto& [name, component] : manager.get_components())
            if (auto* control = dynamic_cast<PVNLib::ControlComponent*>(component);
                control != nullptr && control->is_connected_to(&root, false))
                add_row(*control);
        request_thumbnails(true);
        // Each fixed control replaces its predecessor, which is released first.
        drop(m_size_lock);
        m_size_lock = make_lock(m_content);
        m_size_lock->set_text(L"Size, pixels");
        copy_slot(on_size_lock_changed, m_size_lock->change_event);
        m_size_lock->command_click_event.set_handler(
            make_invoke_adapter(this, &FilterControls::on_size_lock_randomize));
        m_size_lock->m_context_menu_event.set_handler(
            make_invoke_adapter(this, &FilterControls::on_size_lock_context_menu));
        drop(m_size_control);
        m_size_control = make_value_control(m_content, Controls::VALUE_QUADRATIC);
        m_size_control->set_bounds({138, 0, RIGHT_EDGE, 21});
        m_size_control->set_focus_order(3000001);
        copy_slot(on_size_changed, m_size_control->change_event);
        m_size_control->focus_event.set_handler(make_invoke_adapter(this, &FilterControls::on_control_focus));
        m_size_control->set_visible(true);
        drop(m_variation_lock);
        m_variation_lock = make_lock(m_content);
        m_variation_lock->set_text(L"Variation");
        copy_slot(on_variation_lock_changed, m_variation_lock->change_event);
        m_variation_lock->command_click_event.set_handler(
            make_invoke_adapter(this, &FilterControls::on_variation_lock_randomize));
        m_variation_lock->m_context_menu_event.set_handler(
            make_invoke_adapter(this, &FilterControls::on_variation_lock_context_menu));
        drop(m_variation_control);
        m_variation_control = make_value_control(m_content, Controls::VALUE_INTEGER);
        m_variation_control->set_bounds({138, 0, RIGHT_EDGE, 21});
        m_variation_control->set_integer_range(1, 30000);
        m_variation_control->set_focus_order(3000002);
        copy_slot(on_variation_changed, m_variation_control->change_event);
        m_variation_control->focus_event.set_handler(make_invoke_adapter(this, &FilterControls::on_control_focus));
        m_variation_control->set_visible(true);
        drop(m_seamless_label);
        m_seamless_label = new Controls::Label(m_content);
        m_seamless_label->set_bounds({0, 0, 136, 21});
        m_seamless_label->set_text(L"Seamless Tiling");
        m_seamless_label->set_alignment(Controls::LABEL_ALIGN_RIGHT);
        m_seamless_label->set_visible(true);
        drop(m_seamless_check_box);
        m_seamless_check_box = new Controls::CheckBox(m_content);
        m_seamless_check_box->set_bounds({142, 0, 159, 17});
        m_seamless_check_box->set_focus_order(3000003);
        copy_slot(on_seamless_changed, m_seamless_check_box->click_event);
        m_seamless_check_box->focus_event.set_handler(make_invoke_adapter(this, &FilterControls::on_control_focus));
        m_seamless_check_box->m_enabled_changed_event.set_handler(
            make_invoke_adapter(this, &FilterControls::on_seamless_enabled_changed));
        m_seamless_label->set_enabled(m_seamless_check_box->is_enabled());
        m_seamless_check_box->set_visible(true);
        drop(m_upper_separator);
        m_upper_separator = make_separator(m_content);
        drop(m_randomize_panel);
        m_randomize_panel = new RandomizePanel(m_content, m_owner, main_rendering_manager, info, m_services,
                                               m_services.get_preferences(), m_owner_context);
        m_randomize_panel->arrange({0, 0, 328, ROW_PITCH}, 136);
        m_randomize_panel->set_anchors(LEFT_TOP);
        m_randomize_panel->set_visible(true);
        copy_slot(on_apply_randomize_preset, m_randomize_panel->on_apply_randomize_preset);
        copy_slot(on_unlock_all, m_randomize_panel->on_unlock_all);
        copy_slot(on_reset_locks, m_randomize_panel->on_reset_locks);
        m_randomize_panel->on_focus.set_handler(make_invoke_adapter(this, &FilterControls::on_control_focus));
        drop(m_lower_separator);
        m_lower_separator = make_separator(m_content);
        layout_fixed_controls();
        m_main_panel->set_visible(m_controls_visible);
        if (m_controls_visible)
        {
            m_scroll_box->set_visible(true);
            m_scroll_box->scroll_to(scrolled);
        }
        if (main_rendering_manager != nullptr)
            m_randomize_panel->validate_randomize_preset(true);
    }
    catch (...)
    {
        // The box stays hidden until a rebuild succeeds.
        m_scroll_box->end_update();
        throw;
    }
    m_scroll_box->end_update();
    m_scroll_box->set_visible(true);
}

template <class Work>
void FilterControls::with_layout_suspended(const Work& work)
{
    if (m_scroll_box == nullptr)
    {
        work();
        return;
    }
    m_scroll_box->begin_update();
    try
    {
        work();
    }
    catch (...)
    {
        m_scroll_box->end_update();
        throw;
    }
    m_scroll_box->end_update();
}

void FilterControls::arrange_rows(const PVNLib::FilterInfo& info)
{
    if (m_rows.empty())
        return;
    with_layout_suspended([&] { place_rows(info); });
}

void FilterControls::place_rows(const PVNLib::FilterInfo& info)
{
    std::vector<std::wstring> names;
    for (const auto& row : m_rows)
    {
        names.push_back(row->m_component->get_name());
        if (Controls::ChildControl* control = typed_control(*row->m_component, row->m_control))
            control->set_focus_order(0);
    }
    const std::vector<std::uint32_t> indices = order_indices(names, info.get_controls_order());
    const std::vector<std::size_t> order = arrange_order(indices);
    std::vector<std::unique_ptr<Row>> arranged;
    for (std::size_t position = 0; position < order.size(); ++position)
    {
        std::unique_ptr<Row>& row = m_rows[order[position]];
        row->m_order_index = indices[order[position]];
        move_top(row->m_row_panel, row_top(position));
        if (Controls::ChildControl* control = typed_control(*row->m_component, row->m_control))
            control->set_focus_order(ROW_TAB_ORDER + static_cast<std::uint32_t>(position));
        arranged.push_back(std::move(row));
    }
    // In place: a walk over the rows that a change of one of them re-sorts keeps its iterators.
    for (std::size_t position = 0; position < arranged.size(); ++position)
        m_rows[position] = std::move(arranged[position]);
}

double FilterControls::get_rows_height() const
{
    return rows_height(m_rows.size());
}

void FilterControls::layout_fixed_controls()
{
    const FixedControlTops tops = PVN::layout_fixed_controls(m_rows.size());
    move_top(m_upper_separator, tops.upper_separator);
    if (m_upper_separator != nullptr)
        m_upper_separator->set_visible(tops.upper_separator_shown);
    move_top(m_size_lock, tops.size_lock);
    move_top(m_size_control, tops.size_control);
    move_top(m_variation_lock, tops.variation_lock);
    move_top(m_variation_control, tops.variation_control);
    move_top(m_seamless_label, tops.seamless_label);
    move_top(m_seamless_check_box, tops.seamless_check_box);
    move_top(m_lower_separator, tops.lower_separator);
    move_top(m_randomize_panel, tops.randomize_panel);
    move_top(m_bottom_spacer, tops.bottom_spacer);
    if (m_parent != nullptr)
        m_parent->invalidate();
}

void FilterControls::clear_rows()
{
    stop_thumbnails();
    with_layout_suspended([&] {
        m_rows.clear();
        if (m_size_lock != nullptr)
            layout_fixed_controls();
    });
    if (m_main_panel != nullptr)
    {
        m_main_panel->invalidate();
        m_main_panel->update();
    }
}

void FilterControls::reset()
{
    clear_rows();
    if (m_thumbnail_manager)
        m_thumbnail_manager->unload_filter();
    if (m_randomize_panel != nullptr)
        m_randomize_panel->clear_filter_info();
}

void FilterControls::refresh_values(bool force)
{
    check_loaded();
    stop_thumbnails();
    for (const auto& row : m_rows)
    {
        row->m_value = PVNLib::ControlComponent::get_control_value_property(*row->m_component);
        muted(row->m_lock->change_event, [&] { row->m_lock->set_locked(row->m_component->is_locked()); });
        set_row_name(*row);
        const PVNLib::Property& value = row->m_value;
        switch (row->m_component->get_control_type())
        {
        case PVNLib::CONTROL_COLOR_MAP:
        {
            auto* control = Zelk::checked_cast<Controls::ColorMapControl>(row->m_control);
            const PVNLib::ColorMapControlValue& map = value.get_color_map_value();
            muted(control->color_change, [&] { control->set_value(to_control_value(map), true); });
            set_map_source_caption(*control, map.get_settings().get_input_image(), &m_resources);
            break;
        }
        case PVNLib::CONTROL_GRAYSCALE_MAP:
        {
            auto* control = Zelk::checked_cast<Controls::GrayscaleMapControl>(row->m_control);
            const PVNLib::GrayscaleMapControlValue& map = value.get_grayscale_map_value();
            control->set_value(to_control_value(map), true);
            set_map_source_caption(*control, map.get_settings().get_input_image(), &m_resources);
            break;
        }
        case PVNLib::CONTROL_COLOR:
        {
            auto* control = Zelk::checked_cast<Controls::ColorControl>(row->m_control);
            const PVNLib::RGBAColor& color = value.get_color();
            muted(control->change_event, [&] { control->set_color({color.r, color.g, color.b, color.a}); });
            break;
        }
        case PVNLib::CONTROL_SLIDER:
        case PVNLib::CONTROL_ANGLE:
        {
            auto* control = Zelk::checked_cast<Controls::ValueControl>(row->m_control);
            double minimum = 0;
            double maximum = 0;
            value.get_real_range(minimum, maximum);
            muted(control->change_event, [&] {
                control->set_real_range(minimum, maximum);
                if (row->m_component->get_control_type() == PVNLib::CONTROL_SLIDER)
                    control->set_real_value(value.get_real());
                else
                    control->set_angle_value(value.get_angle());
            });
            break;
        }
        case PVNLib::CONTROL_INT_SLIDER:
        {
            auto* control = Zelk::checked_cast<Controls::ValueControl>(row->m_control);
            std::uint32_t minimum = 0;
            std::uint32_t maximum = 0;
            value.get_unsigned_range(minimum, maximum);
            muted(control->change_event, [&] {
                control->set_integer_range(minimum, maximum);
                control->set_value(value.get_unsigned());
            });
            break;
        }
        case PVNLib::CONTROL_VALUE:
        {
            auto* edit = Zelk::checked_cast<Controls::SpinNumericEdit>(row->m_control);
            muted(edit->change_event, [&] { edit->set_real_value(value.get_value()); });
            break;
        }
        case PVNLib::CONTROL_CHECKBOX:
        {
            auto* box = Zelk::checked_cast<Controls::CheckBox>(row->m_control);
            muted(box->click_event, [&] { box->set_checked(value.get_bool()); });
            break;
        }
        case PVNLib::CONTROL_CURVE:
        {
            auto* control = Zelk::checked_cast<Controls::CurveControl>(row->m_control);
            muted(control->change_event, [&] { control->set_curve(CurveDefinitionValue(value.get_curve())); });
            break;
        }
        default:
            break;
        }
    }
    request_thumbnails(force);
}

void FilterControls::invalidate_rows()
{
    for (const auto& row : m_rows)
    {
        row->m_lock->invalidate();
        if (row->m_control != nullptr)
            row->m_control->invalidate();
    }
}

Zelk::NativePoint FilterControls::get_scroll_position() const
{
    return m_scroll_box != nullptr ? m_scroll_box->get_scroll_point() : Zelk::NativePoint{0, 0};
}

void FilterControls::set_scroll_position(const Zelk::NativePoint& point)
{
    if (m_scroll_box != nullptr)
        m_scroll_box->scroll_to(point);
}

Controls::ValueControl& FilterControls::get_size_control() const
{
    if (m_size_control == nullptr)
        throw Zelk::StateError(L"Size control not initialized in FilterControls");
    return *m_size_control;
}

Controls::LockedControl& FilterControls::get_size_lock_control() const
{
    if (m_size_lock == nullptr)
        throw Zelk::StateError(L"Size lock control not initialized in FilterControls");
    return *m_size_lock;
}

Controls::ValueControl& FilterControls::get_variation_control() const
{
    if (m_variation_control == nullptr)
        throw Zelk::StateError(L"Variation control not initialized in FilterControls");
    return *m_variation_control;
}

Controls::LockedControl& FilterControls::get_variation_lock_control() const
{
    if (m_variation_lock == nullptr)
        throw Zelk::StateError(L"Variation lock control not initialized in FilterControls");
    return *m_variation_lock;
}

Controls::CheckBox& FilterControls::get_seamless_control() const
{
    if (m_seamless_check_box == nullptr)
        throw Zelk::StateError(L"Seamless control not initialized in FilterControls");
    return *m_seamless_check_box;
}

RandomizePanel& FilterControls::get_randomize_control() const
{
    if (m_randomize_panel == nullptr)
        throw Zelk::StateError(L"Randomize control not initialized in FilterControls");
    return *m_randomize_panel;
}

void FilterControls::on_scroll_wheel(const Controls::MouseWheelEventArgs& args)
{
    if (m_scroll_box != nullptr)
        take_wheel_in_column(&m_services.get_options(), *m_scroll_box, args, is_in_value_column);
}

void FilterControls::on_scroll_layout(const Controls::ControlNotificationEventArgs&)
{
    if (m_main_panel != nullptr && m_scroll_box != nullptr)
        show_scroll_bar_state(*m_main_panel, *m_scroll_box);
}

void FilterControls::on_seamless_enabled_changed(const Controls::EnableEventArgs& args)
{
    if (m_seamless_label != nullptr)
        m_seamless_label->set_enabled(args.enabled);
}

void FilterControls::on_control_focus(const Controls::FocusEventArgs& args)
{
    if (!args.event.focused || m_content == nullptr)
        return;
    Controls::Control* control = args.sender;
    // A control outside the content (the top of its chain has no parent) scrolls nothing.
    while (control != nullptr && control->has_parent() && control->get_parent() != m_content)
        control = control->get_parent();
    if (control != nullptr && !control->has_parent())
        control = nullptr;
    if (control == nullptr)
        return;
    const Controls::ControlRect bounds = control->get_bounds();
    const double y = m_scroll_box->get_scroll_point().y;
    const double height = m_scroll_box->get_bounds().height();
    if (bounds.top < y)
        m_scroll_box->scroll_to({0, bounds.top - 16});
    else if (bounds.bottom - y > height)
        m_scroll_box->scroll_to({0, bounds.bottom - height + 16});
}

} // namespace PVN
