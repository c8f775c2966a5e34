#include "Application/Panels/FilterControls.h"

#include "Application/Browser/FilterStorageVisual.h"
#include "Application/Editors/MapControlValueConversion.h"
#include "Application/Panels/FilterControlsLayout.h"
#include "Application/Panels/MapRows.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/EditCommands.h"
#include "Controls/Lists/ScrollBox.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorMapControl.h"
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

namespace
{

using Zelk::Events::make_invoke_adapter;
using Zelk::Strings::format;

constexpr std::uint32_t ALL_SIDES = 15;
constexpr std::uint32_t LEFT_TOP = 3;
constexpr std::uint32_t LEFT_TOP_RIGHT = 7;
constexpr double ROW_WIDTH = 362;
constexpr double ROW_PITCH = 23;
constexpr double RIGHT_EDGE = 327;
constexpr std::int32_t CAPTION_COLOR = 1000;
constexpr std::uint32_t ROW_TAB_ORDER = 1000000;

// Control types.
enum : std::uint32_t
{
    COLOR_MAP = 0,
    GRAYSCALE_MAP = 1,
    COLOR = 2,
    REAL = 3,
    ANGLE = 4,
    INTEGER = 5,
    NUMERIC = 6,
    CHECK_BOX = 7,
    CURVE = 8,
};

void copy_slot(const Controls::ControlEvent& slot, Controls::ControlEvent& event)
{
    if (&slot == &event)
        return;
    event.set_handler(slot.get_handler() != nullptr ? slot.get_handler()->clone() : nullptr);
    event.set_suppressed(false);
}

template <class T>
void drop(T*& control)
{
    if (control == nullptr)
        return;
    T* held = control;
    control = nullptr;
    Zelk::DeferredException deferred;
    deferred.run([&] { held->release(); });
    delete held;
    deferred.raise_if_any();
}

// Runs the load with the event muted, so that no owner handler hears it.
template <class Load>
void muted(Controls::ControlEvent& event, const Load& load)
{
    const bool was = event.is_suppressed();
    event.set_suppressed(true);
    try
    {
        load();
    }
    catch (...)
    {
        event.set_suppressed(was);
        throw;
    }
    event.set_suppressed(was);
}

void move_top(Controls::ChildControl* control, double top)
{
    if (control == nullptr)
        return;
    const Controls::ControlRect bounds = control->get_bounds();
    control->set_bounds({bounds.left, top, bounds.right, top + bounds.height()});
}

Controls::Bevel* make_separator(Controls::Panel* content)
{
    auto* bevel = new Controls::Bevel(content, 1);
    const double width = content->get_client_rect().width();
    bevel->set_bounds({7, 0, 7 + (width - 10), 2});
    bevel->set_anchors(LEFT_TOP_RIGHT);
    bevel->set_visible(true);
    return bevel;
}

Controls::ValueControl* make_value_control(Controls::Control* parent, std::int32_t kind)
{
    auto* control = new Controls::ValueControl(parent, kind);
    control->set_bounds({138, 1, RIGHT_EDGE, 22});
    control->set_anchors(LEFT_TOP);
    control->set_layout_metrics(141, 0);
    return control;
}

// Copies of the panel's handlers of the map events into a map control.
void forward_map_events(Controls::MappableControl& control, FilterControls& panel)
{
    copy_slot(panel.on_image_menu_requested, control.button_click);
    copy_slot(panel.on_input_image_changed, control.image_change);
    copy_slot(panel.on_image_settings_changed, control.placement_change);
    copy_slot(panel.on_preview_clicked, control.preview_click);
    copy_slot(panel.on_image_pasted, control.image_paste);
}

} // namespace

// Rows ------------------------------------------------------------------------------------------------------------

FilterControls::Row::Row(FilterControls& panel, PVNLib::ControlComponent& component, Controls::Control* parent)
    : m_component(&component), m_value(PVNLib::ControlComponent::get_control_value_property(component))
{
    try
    {
        m_row_panel = new Controls::Panel(parent, Controls::PANEL_PLAIN);
        m_row_panel->set_bounds({0, 0, ROW_WIDTH, ROW_PITCH});
        m_row_panel->set_anchors(LEFT_TOP);
        m_row_panel->set_transparent(true);
        m_row_panel->set_visible(true);
        m_lock = panel.make_lock(m_row_panel);
        m_lock->set_locked(component.is_locked());
        copy_slot(panel.on_control_lock_changed, m_lock->change_event);
        m_lock->m_context_menu_event.set_handler(make_invoke_adapter(&panel, &FilterControls::on_row_lock_context_menu));
        m_lock->command_click_event.set_handler(make_invoke_adapter(&panel, &FilterControls::on_row_lock_randomize));
        panel.set_row_name(*this);
        build_control(panel);
    }
    catch (...)
    {
        destroy();
        throw;
    }
}

FilterControls::Row::~Row()
{
    destroy();
}

void FilterControls::Row::destroy() noexcept
{
    const auto release = [](auto*& control) {
        try
        {
            drop(control);
        }
        catch (...)
        {
        }
    };
    release(m_control);
    release(m_lock);
    release(m_row_panel);
}

void FilterControls::Row::build_control(FilterControls& panel)
{
    const auto focus = [&](Controls::ControlEvent& event) {
        event.set_handler(make_invoke_adapter(&panel, &FilterControls::on_control_focus));
    };
    switch (m_component->get_control_type())
    {
    case COLOR_MAP:
    {
        auto* control = new Controls::ColorMapControl(m_row_panel, application_swatch_markers());
        m_control = control;
        control->set_bounds({144, 2, RIGHT_EDGE, 23});
        control->set_anchors(LEFT_TOP);
        set_map_button_images(*control);
        control->get_color_control().set_highlight_level(0.5);
        control->get_color_control().set_bounds({0, 0, 38, 19});
        control->set_preview_bounds({0, 0, 38, 19});
        const PVNLib::ColorMapControlValue& value = m_value.get_color_map_value();
        control->set_value(to_control_value(value), true);
        control->clear_preview();
        set_map_source_caption(*control, value.get_settings().get_input_image());
        forward_map_events(*control, panel);
        copy_slot(panel.on_map_color_clicked, control->swatch_click);
        copy_slot(panel.on_map_color_pasted, control->color_paste);
        copy_slot(panel.on_map_color_changed, control->color_change);
        focus(control->focus_change);
        break;
    }
    case GRAYSCALE_MAP:
    {
        auto* control = new Controls::GrayscaleMapControl(m_row_panel);
        m_control = control;
        control->set_bounds({138, 1, RIGHT_EDGE, 22});
        control->set_anchors(LEFT_TOP);
        fit_grayscale_parts(*control);
        set_map_button_images(*control);
        control->get_numeric_edit().set_magnitude_steps(true);
        control->get_numeric_edit().set_step(0.01);
        control->get_numeric_edit().set_shift_acceleration(10);
        control->set_preview_bounds({6, 1, 44, 20});
        const PVNLib::GrayscaleMapControlValue& value = m_value.get_grayscale_map_value();
        control->set_value(to_control_value(value), true);
        control->clear_preview();
        set_map_source_caption(*control, value.get_settings().get_input_image());
        forward_map_events(*control, panel);
        copy_slot(panel.on_map_value_changed, control->value_change);
        focus(control->focus_change);
        break;
    }
    case COLOR:
    {
        auto* control = new Controls::ColorControl(m_row_panel, false, false);
        m_control = control;
        control->set_bounds({144, 2, 182, 21});
        const PVNLib::RGBAColor& color = m_value.get_color();
        control->set_color({color.r, color.g, color.b, color.a});
        control->set_highlight_level(0.5);
        copy_slot(panel.on_color_clicked, control->click_event);
        copy_slot(panel.on_color_changed, control->change_event);
        copy_slot(panel.on_color_pasted, control->paste_event);
        focus(control->focus_event);
        break;
    }
    case REAL:
    {
        auto* control = make_value_control(m_row_panel, Controls::VALUE_REAL);
        m_control = control;
        control->set_real_range(0, 1, 1, 100);
        control->set_real_value(m_value.get_real());
        copy_slot(panel.on_value_changed, control->change_event);
        focus(control->focus_event);
        break;
    }
    case ANGLE:
    {
        auto* control = make_value_control(m_row_panel, Controls::VALUE_ANGLE);
        m_control = control;
        control->set_angle_value(m_value.get_angle());
        copy_slot(panel.on_value_changed, control->change_event);
        focus(control->focus_event);
        break;
    }
    case INTEGER:
    {
        auto* control = make_value_control(m_row_panel, Controls::VALUE_INTEGER);
        m_control = control;
        std::uint32_t minimum = 0;
        std::uint32_t maximum = 0;
        m_value.get_unsigned_range(minimum, maximum);
        control->set_integer_range(minimum, maximum);
        control->set_value(m_value.get_unsigned());
        copy_slot(panel.on_value_changed, control->change_event);
        focus(control->focus_event);
        break;
    }
    case NUMERIC:
    {
        auto* edit = new Controls::SpinNumericEdit(m_row_panel, Controls::NUMERIC_REAL);
        m_control = edit;
        edit->set_bounds({144, 1, RIGHT_EDGE, 22});
        edit->set_anchors(LEFT_TOP);
        edit->set_layout_metrics(129, 6);
        edit->set_magnitude_steps(true);
        edit->set_step(0.01);
        edit->set_shift_acceleration(10);
        edit->set_real_value(m_value.get_value());
        edit->set_enabled(m_value.is_enabled());
        copy_slot(panel.on_numeric_edit_changed, edit->change_event);
        focus(edit->focus_event);
        break;
    }
    case CHECK_BOX:
    {
        auto* box = new Controls::CheckBox(m_row_panel);
        m_control = box;
        box->set_bounds({142, 4, 159, 21});
        box->set_checked(m_value.get_bool());
        copy_slot(panel.on_check_box_changed, box->click_event);
        focus(box->focus_event);
        break;
    }
    default:
        // The curve control is not offered here yet: the row shows its name and lock.
        break;
    }
    if (m_control != nullptr)
        m_control->set_visible(true);
}

// The panel -------------------------------------------------------------------------------------------------------

FilterControls::FilterControls(Controls::Control* owner, const void* owner_context)
    : m_owner(owner), m_owner_context(owner_context)
{
}

FilterControls::~FilterControls() = default;

void FilterControls::drop_event_handlers()
{
    for (Controls::ControlEvent* event :
         {&on_check_box_changed, &on_value_changed, &on_numeric_edit_changed, &on_image_menu_requested,
          &on_input_image_changed, &on_image_settings_changed, &on_preview_clicked, &on_image_pasted,
          &on_map_color_clicked, &on_map_color_pasted, &on_map_color_changed, &on_map_value_changed,
          &on_color_clicked, &on_color_changed, &on_color_pasted, &on_curve_changed, &on_curve_pasted,
          &on_curve_edit_requested, &on_label_notification, &on_size_changed, &on_variation_changed,
          &on_apply_randomize_preset, &on_unlock_all, &on_reset_locks, &on_seamless_changed,
          &on_control_lock_changed, &on_size_lock_changed, &on_variation_lock_changed})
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
    deferred.run([&] {
        if (m_thumbnail_manager)
        {
            stop_thumbnails();
            m_thumbnail_manager->release();
            m_thumbnail_manager.reset();
        }
    });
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
    m_message_label->set_visible(true);
    m_scroll_box = new Controls::ScrollBox(m_main_panel, true, true);
    m_scroll_box->set_bounds(m_main_panel->get_client_rect());
    m_scroll_box->set_anchors(ALL_SIDES);
    m_scroll_box->set_scroll_step({1, 60});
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

void FilterControls::load_filter(PVNLib::FilterInfo& info, PVNLib::DataExchangeStorageBase& storage)
{
    stop_thumbnails();
    if (m_thumbnail_manager)
    {
        m_thumbnail_manager->release();
        m_thumbnail_manager.reset();
    }
    LocalApplication& application = LocalApplication::get_instance();
    m_thumbnail_manager = application.create_rendering_manager(application.get_data_exchange(), storage, true, true);
    m_thumbnail_manager->reload_filter(&info);
}

void FilterControls::stop_thumbnails()
{
    if (m_thumbnail_manager && m_thumbnail_manager->has_rendering_storage())
        m_thumbnail_manager->stop_rendering();
}

bool FilterControls::resume_thumbnails()
{
    return true;
}

void FilterControls::request_thumbnails(bool /*force*/)
{
    check_loaded();
}

void FilterControls::check_loaded() const
{
    if (!m_thumbnail_manager || !m_thumbnail_manager->has_filter())
        throw Zelk::StateError(L"Filter controls have no filter loaded.");
}

Controls::LockedControl* FilterControls::make_lock(Controls::Control* parent)
{
    using Picture = Controls::LockedControl::Picture;
    const Picture* pictures[8] = {};
    LocalApplication& application = LocalApplication::get_instance();
    if (application.has_filter_storage_visual())
    {
        const FilterStorageVisual& visual = application.get_filter_storage_visual();
        const Controls::BitmapWrapper* wrappers[8] = {
            &visual.get_lock_icon(1),        &visual.get_lock_icon(2),        &visual.get_lock_over_icon(1),
            &visual.get_lock_over_icon(2),   &visual.get_unlock_over_icon(1), &visual.get_unlock_over_icon(2),
            &visual.get_dice_over_icon(1),   &visual.get_dice_over_icon(2)};
        for (int i = 0; i < 8; ++i)
            pictures[i] = wrappers[i]->is_initialized() ? &wrappers[i]->get_bitmap() : nullptr;
    }
    auto* lock = new Controls::LockedControl(parent, pictures[0], pictures[1], pictures[2], pictures[3], pictures[4],
                                             pictures[5], pictures[6], pictures[7]);
    lock->set_bounds({4, 0, 142, ROW_PITCH});
    lock->set_text_offset({6, 6});
    lock->set_visible(true);
    return lock;
}

void FilterControls::set_row_name(Row& row)
{
    const std::wstring name =
        PVNLib::ControlComponent::get_name_property(*row.m_component).get_localized_string().get_value();
    if (name.empty())
    {
        // Three quarters of the way from the caption colour to red.
        const Controls::RGBColor caption = Controls::Utils::get_system_color(CAPTION_COLOR);
        const auto toward = [](std::uint8_t from, std::uint8_t to) {
            return static_cast<std::uint8_t>(std::lround(from + (to - from) * 0.75));
        };
        row.m_lock->set_text_color({toward(caption.red, 255), toward(caption.green, 0), toward(caption.blue, 0)});
        row.m_lock->set_text(L"Untitled");
    }
    else
    {
        row.m_lock->set_text_color_id(CAPTION_COLOR);
        row.m_lock->set_text(name);
    }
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
    PVNLib::ComponentManager& manager = m_thumbnail_manager->get_component_manager();
    const PVNLib::Map& root = manager.get_root_map();
    clear_rows();
    m_scroll_box->set_visible(false);
    const Zelk::NativePoint scrolled = m_scroll_box->get_scroll_point();
    m_scroll_box->scroll_to({0, 0});
    try
    {
        for (const auto& [name, component] : manager.get_components())
            if (auto* control = dynamic_cast<PVNLib::ControlComponent*>(component);
                control != nullptr && control->is_connected_to(&root, false))
                add_row(*control);
        destroy_fixed_controls();
        m_size_lock = make_lock(m_content);
        m_size_lock->set_text(L"Size, pixels");
        copy_slot(on_size_lock_changed, m_size_lock->change_event);
        m_size_lock->command_click_event.set_handler(make_invoke_adapter(this, &FilterControls::on_size_lock_randomize));
        m_size_lock->m_context_menu_event.set_handler(
            make_invoke_adapter(this, &FilterControls::on_size_lock_context_menu));
        m_size_control = make_value_control(m_content, Controls::VALUE_QUADRATIC);
        m_size_control->set_bounds({138, 0, RIGHT_EDGE, 21});
        m_size_control->set_focus_order(3000001);
        copy_slot(on_size_changed, m_size_control->change_event);
        m_size_control->focus_event.set_handler(make_invoke_adapter(this, &FilterControls::on_control_focus));
        m_size_control->set_visible(true);
        m_variation_lock = make_lock(m_content);
        m_variation_lock->set_text(L"Variation");
        copy_slot(on_variation_lock_changed, m_variation_lock->change_event);
        m_variation_lock->command_click_event.set_handler(
            make_invoke_adapter(this, &FilterControls::on_variation_lock_randomize));
        m_variation_lock->m_context_menu_event.set_handler(
            make_invoke_adapter(this, &FilterControls::on_variation_lock_context_menu));
        m_variation_control = make_value_control(m_content, Controls::VALUE_INTEGER);
        m_variation_control->set_bounds({138, 0, RIGHT_EDGE, 21});
        m_variation_control->set_integer_range(1, 30000);
        m_variation_control->set_focus_order(3000002);
        copy_slot(on_variation_changed, m_variation_control->change_event);
        m_variation_control->focus_event.set_handler(make_invoke_adapter(this, &FilterControls::on_control_focus));
        m_variation_control->set_visible(true);
        m_seamless_label = new Controls::Label(m_content);
        m_seamless_label->set_bounds({0, 0, 136, 21});
        m_seamless_label->set_text(L"Seamless Tiling");
        m_seamless_label->set_alignment(Controls::LABEL_ALIGN_RIGHT);
        m_seamless_label->set_visible(true);
        m_seamless_check_box = new Controls::CheckBox(m_content);
        m_seamless_check_box->set_bounds({142, 0, 159, 17});
        m_seamless_check_box->set_focus_order(3000003);
        copy_slot(on_seamless_changed, m_seamless_check_box->click_event);
        m_seamless_check_box->focus_event.set_handler(make_invoke_adapter(this, &FilterControls::on_control_focus));
        m_seamless_check_box->set_visible(true);
        m_upper_separator = make_separator(m_content);
        m_randomize_panel = new RandomizePanel(m_content, m_owner, main_rendering_manager, info, m_owner_context);
        m_randomize_panel->arrange({0, 0, 328, ROW_PITCH}, 136);
        m_randomize_panel->set_anchors(LEFT_TOP);
        m_randomize_panel->set_visible(true);
        copy_slot(on_apply_randomize_preset, m_randomize_panel->on_apply_randomize_preset);
        copy_slot(on_unlock_all, m_randomize_panel->on_unlock_all);
        copy_slot(on_reset_locks, m_randomize_panel->on_reset_locks);
        m_randomize_panel->on_focus.set_handler(make_invoke_adapter(this, &FilterControls::on_control_focus));
        m_lower_separator = make_separator(m_content);
        layout_fixed_controls();
        m_main_panel->set_visible(m_controls_visible);
        if (m_controls_visible)
            m_scroll_box->scroll_to(scrolled);
        if (main_rendering_manager != nullptr)
            m_randomize_panel->validate_randomize_preset(true);
    }
    catch (...)
    {
        m_scroll_box->set_visible(true);
        throw;
    }
    m_scroll_box->set_visible(true);
}

void FilterControls::arrange_rows(const PVNLib::FilterInfo& info)
{
    if (m_rows.empty())
        return;
    std::vector<std::wstring> names;
    for (const auto& row : m_rows)
    {
        names.push_back(row->m_component->get_name());
        if (row->m_control != nullptr)
            row->m_control->set_focus_order(0);
    }
    const std::vector<std::uint32_t> indices = order_indices(names, info.get_controls_order());
    const std::vector<std::size_t> order = arrange_order(indices);
    std::vector<std::unique_ptr<Row>> arranged;
    for (std::size_t position = 0; position < order.size(); ++position)
    {
        std::unique_ptr<Row>& row = m_rows[order[position]];
        row->m_order_index = indices[order[position]];
        move_top(row->m_row_panel, row_top(position));
        if (row->m_control != nullptr)
            row->m_control->set_focus_order(ROW_TAB_ORDER + static_cast<std::uint32_t>(position));
        arranged.push_back(std::move(row));
    }
    m_rows = std::move(arranged);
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
    m_rows.clear();
    if (m_size_lock != nullptr)
        layout_fixed_controls();
    if (m_main_panel != nullptr)
        m_main_panel->invalidate();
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
        case COLOR_MAP:
        {
            auto* control = Zelk::checked_cast<Controls::ColorMapControl>(row->m_control);
            const PVNLib::ColorMapControlValue& map = value.get_color_map_value();
            muted(control->color_change, [&] { control->set_value(to_control_value(map), true); });
            set_map_source_caption(*control, map.get_settings().get_input_image());
            break;
        }
        case GRAYSCALE_MAP:
        {
            auto* control = Zelk::checked_cast<Controls::GrayscaleMapControl>(row->m_control);
            const PVNLib::GrayscaleMapControlValue& map = value.get_grayscale_map_value();
            control->set_value(to_control_value(map), true);
            set_map_source_caption(*control, map.get_settings().get_input_image());
            break;
        }
        case COLOR:
        {
            auto* control = Zelk::checked_cast<Controls::ColorControl>(row->m_control);
            const PVNLib::RGBAColor& color = value.get_color();
            muted(control->change_event, [&] { control->set_color({color.r, color.g, color.b, color.a}); });
            break;
        }
        case REAL:
        case ANGLE:
        {
            auto* control = Zelk::checked_cast<Controls::ValueControl>(row->m_control);
            double minimum = 0;
            double maximum = 0;
            value.get_real_range(minimum, maximum);
            muted(control->change_event, [&] {
                control->set_real_range(minimum, maximum);
                if (row->m_component->get_control_type() == REAL)
                    control->set_real_value(value.get_real());
                else
                    control->set_angle_value(value.get_angle());
            });
            break;
        }
        case INTEGER:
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
        case NUMERIC:
        {
            auto* edit = Zelk::checked_cast<Controls::SpinNumericEdit>(row->m_control);
            muted(edit->change_event, [&] { edit->set_real_value(value.get_value()); });
            break;
        }
        case CHECK_BOX:
        {
            auto* box = Zelk::checked_cast<Controls::CheckBox>(row->m_control);
            muted(box->click_event, [&] { box->set_checked(value.get_bool()); });
            break;
        }
        default:
            break;
        }
    }
    request_thumbnails(force);
}

void FilterControls::apply_locks(const PVNLib::LocksInfo& locks)
{
    check_loaded();
    if (m_size_lock == nullptr)
        throw Zelk::StateError(L"Size lock control not initialized in FilterControls");
    muted(m_size_lock->change_event, [&] { m_size_lock->set_locked(locks.is_size_locked()); });
    muted(m_variation_lock->change_event, [&] { m_variation_lock->set_locked(locks.is_variation_locked()); });
    locks.apply_locks(m_thumbnail_manager->get_component_manager());
    for (const auto& row : m_rows)
        muted(row->m_lock->change_event, [&] { row->m_lock->set_locked(row->m_component->is_locked()); });
    // What is left to randomize depends on the locks.
    if (m_randomize_panel != nullptr)
        m_randomize_panel->update_buttons();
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

void FilterControls::on_control_focus(Controls::FocusEventArgs& args)
{
    if (!args.event.focused || m_content == nullptr)
        return;
    Controls::Control* control = args.sender;
    while (control != nullptr && control->get_parent() != m_content)
        control = control->get_parent();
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

void FilterControls::show_lock_menu(const Controls::ContextMenuEventArgs& args, std::uint32_t kind,
                                    const std::wstring& name)
{
    if (m_randomize_panel == nullptr)
        return;
    Controls::LockedControl* lock = nullptr;
    if (kind == 2)
        lock = find_row(args.sender).m_lock;
    else if (kind == 1)
        lock = m_variation_lock;
    else if (kind == 0)
        lock = m_size_lock;
    else
        return;
    m_randomize_panel->show_menu(Controls::context_menu_position(args, *lock), lock, name, kind);
}

void FilterControls::on_row_lock_context_menu(Controls::ContextMenuEventArgs& args)
{
    show_lock_menu(args, 2, find_row(args.sender).m_component->get_name());
}

void FilterControls::on_size_lock_context_menu(Controls::ContextMenuEventArgs& args)
{
    show_lock_menu(args, 0, L"");
}

void FilterControls::on_variation_lock_context_menu(Controls::ContextMenuEventArgs& args)
{
    show_lock_menu(args, 1, L"");
}

void FilterControls::on_row_lock_randomize(Controls::ControlNotificationEventArgs& args)
{
    if (m_randomize_panel != nullptr)
        m_randomize_panel->randomize_item(2, find_row(args.sender).m_component->get_name());
}

void FilterControls::on_size_lock_randomize(Controls::ControlNotificationEventArgs&)
{
    if (m_randomize_panel != nullptr)
        m_randomize_panel->randomize_item(0, L"");
}

void FilterControls::on_variation_lock_randomize(Controls::ControlNotificationEventArgs&)
{
    if (m_randomize_panel != nullptr)
        m_randomize_panel->randomize_item(1, L"");
}

} // namespace PVN
