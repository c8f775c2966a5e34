// The Settings tab's filter controls and the window's other panel sources: the size and variation controls as
// one undo step per gesture (live while dragging), the seamless check box and the locks, the help links, and the
// undo list's lock, whose release resets the paste offset a paste run moved.
#include "Application/Editor/EditorPanelEvents.h"

#include "Application/Actions/UndoRedoList.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorComponentCommands.h"
#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorHelpTopics.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorMapImages.h"
#include "Application/Editor/EditorPanelSession.h"
#include "Application/Editor/EditorPasteCascade.h"
#include "Application/Editor/EditorSelectionQueries.h"
#include "Application/Editor/EditorSelectionView.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Actions/Workspace/FilterEditorSelection.h"
#include "Application/Workspace/FilterEditorOperations.h"
#include "Controls/Form.h"
#include "Controls/Workspace/FilterEditor.h"

#include "Application/Actions/Workspace/PasteOffsetChangeAction.h"
#include "Application/Editor/EditorMenuRules.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterControlsParts.h"
#include "Application/Panels/LightingSettingsPanel.h"

#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/LockedControl.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ValueControl.h"
#include "Controls/Widgets/ValueModel.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

namespace
{

double value_of(const Controls::ValueControl& control)
{
    return control.get_type() == Controls::VALUE_LIST ? control.get_list_value() : control.get_real_value();
}

} // namespace

void EditorPanelEvents::show_settings_values()
{
    PVNLib::RenderingManager& preview = m_session.rendering_preview();
    const PVNLib::RenderingSettings settings = preview.get_settings(true);
    auto* root = dynamic_cast<PVNLib::RootComponent*>(&preview.get_component_manager().get_root_map());
    if (root == nullptr)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Unexpected root component type %ls in rendering manager %p.",
                                  Zelk::describe_object(&preview.get_component_manager().get_root_map()).c_str(),
                                  static_cast<const void*>(&preview)));
    FilterControls& controls = *m_session.filter_controls();
    Controls::ValueControl& size = controls.get_size_control();
    Controls::ValueControl& variation = controls.get_variation_control();
    Controls::CheckBox& seamless = controls.get_seamless_control();
    // What the filter and its overrides let the user change.
    variation.set_enabled(preview.has_variation());
    controls.get_variation_lock_control().set_enabled(preview.has_variation());
    size.set_enabled(preview.has_size());
    controls.get_size_lock_control().set_enabled(preview.has_size());
    seamless.set_enabled(preview.can_be_seamless());
    FilterControlsParts::muted(variation.change_event, [&] {
        variation.set_value(static_cast<std::uint32_t>(std::clamp(settings.variation, 1, 30000)));
    });
    FilterControlsParts::muted(seamless.click_event, [&] { seamless.set_checked(settings.seamless); });
    // The border shows while seamless tiling is on and the user left it checked.
    Controls::MenuItem* border = m_session.menu_item(FilterEditorMenuIds::SHOW_BORDER);
    if (border != nullptr)
        border->set_enabled(settings.seamless);
    m_controls.preview->set_border_visible(settings.seamless && border != nullptr && border->is_checked());
    show_size_value();
    if (m_state.lighting != nullptr && !root->is_simple_filter())
        FilterControlsParts::muted(m_state.lighting->m_on_change, [&] {
            m_state.lighting->set_lighting_settings(root->get_lighting_settings(), m_session.is_project_category());
        });
    m_session.check_menu_item(antialiasing_level_item(static_cast<std::int32_t>(settings.supersampling_kernel)));
    m_session.check_menu_item(settings.full_antialiasing ? FilterEditorMenuIds::ALL_PIXELS
                                                         : FilterEditorMenuIds::EDGES_ONLY);
    if (Controls::MenuItem* clip = m_session.menu_item(FilterEditorMenuIds::CLIP_HDR))
        clip->set_checked(settings.clip_hdr_for_result);
}

void EditorPanelEvents::show_size_value()
{
    PVNLib::RenderingManager& preview = m_session.rendering_preview();
    const PVNLib::RenderingSettings settings = preview.get_settings(true);
    Controls::ValueControl& size = m_session.filter_controls()->get_size_control();
    // The size: the discrete sizes of a seamless filter with discrete components, else the size range.
    FilterControlsParts::muted(size.change_event, [&] {
        const std::vector<double> discrete =
            settings.seamless && preview.get_component_manager().has_discrete_components()
                ? preview.get_discrete_sizes()
                : std::vector<double>();
        if (!discrete.empty())
        {
            size.set_type(Controls::VALUE_LIST);
            size.set_values_list(discrete);
            size.set_list_value(discrete[size.snap_to_list(settings.size)]);
        }
        else
        {
            const PVNLib::RenderingContext::SizeRange range = preview.get_size_range();
            const double maximum = std::max<double>(range.maximum, range.minimum);
            size.set_type(Controls::VALUE_QUADRATIC);
            size.set_real_range(range.minimum, maximum, 10, 1);
            size.set_real_value(std::clamp(settings.size, range.minimum, maximum));
        }
    });
}

void EditorPanelEvents::bind_filter_controls_events()
{
    using Zelk::Events::make_invoke_adapter;
    FilterControls& controls = *m_session.filter_controls();
    controls.on_check_box_changed.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_check_box));
    controls.on_value_changed.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_value_control));
    controls.on_numeric_edit_changed.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_spin_edit));
    controls.on_color_clicked.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_color_click));
    controls.on_color_changed.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_color_change));
    controls.on_color_pasted.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_color_paste));
    controls.on_map_color_clicked.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_color_click));
    controls.on_map_color_changed.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_color_change));
    controls.on_map_color_pasted.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_color_paste));
    controls.on_map_value_changed.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_grayscale_map));
    controls.on_image_menu_requested.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_map_image_menu));
    controls.on_input_image_changed.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_map_commit));
    controls.on_image_settings_changed.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_map_live));
    controls.on_image_pasted.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_map_commit));
    controls.on_preview_clicked.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_map_placement));
    controls.on_curve_changed.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_curve_change));
    controls.on_curve_pasted.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_curve_paste));
    controls.on_curve_edit_requested.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_curve_edit));
    controls.on_label_notification.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_control_label));
    controls.on_size_changed.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_size_control_change));
    controls.on_variation_changed.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_variation_control_change));
    controls.on_seamless_changed.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_seamless_toggle));
    controls.on_unlock_all.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_unlock_all));
    controls.on_size_lock_changed.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_size_lock_toggle));
    controls.on_variation_lock_changed.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_variation_lock_toggle));
    controls.on_control_lock_changed.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_control_lock_toggle));
    controls.on_apply_randomize_preset.set_handler(
        make_invoke_adapter(&m_session, &EditorPanelSession::on_apply_randomize_preset));
}

void EditorPanelEvents::bind_undo_lock()
{
    using Zelk::Events::make_invoke_adapter;
    m_undo.on_lock_change().set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_undo_lock_change));
}

void EditorPanelEvents::on_size_control_change(const Zelk::Events::BaseEventArgs&)
{
    m_session.reporting([this] {
        Controls::ValueControl& control = m_session.filter_controls()->get_size_control();
        PVNLib::RenderingManager& preview = m_session.rendering_preview();
        m_undo.begin_editing_session(&control);
        const double value = value_of(control);
        if (control.is_changing())
        {
            if (!m_state.m_size_drag_active)
            {
                m_state.m_size_drag_start = preview.get_settings(true).size;
                m_state.m_size_drag_active = true;
            }
            m_operations.set_global_size(value);
            return;
        }
        m_undo.end_editing_session(&control);
        const double before = m_state.m_size_drag_active ? m_state.m_size_drag_start : preview.get_settings(true).size;
        m_state.m_size_drag_active = false;
        m_session.change_global_size(before, value);
    });
}

void EditorPanelEvents::on_variation_control_change(const Zelk::Events::BaseEventArgs&)
{
    m_session.reporting([this] {
        Controls::ValueControl& control = m_session.filter_controls()->get_variation_control();
        PVNLib::RenderingManager& preview = m_session.rendering_preview();
        // A drag starts where the control holds no editing session yet.
        const bool drag_starts = control.is_changing() && m_undo.get_locking_control() != &control;
        if (drag_starts && m_state.m_variation_drag_active)
            throw Zelk::StateError(L"Cannot get value because of value storage is already valid.");
        m_undo.begin_editing_session(&control);
        const auto value = static_cast<std::int32_t>(control.get_value());
        if (control.is_changing())
        {
            if (!m_state.m_variation_drag_active)
            {
                m_state.m_variation_drag_start = preview.get_settings(true).variation;
                m_state.m_variation_drag_active = true;
            }
            m_operations.set_random_variation(value);
            return;
        }
        m_undo.end_editing_session(&control);
        const std::int32_t before =
            m_state.m_variation_drag_active ? m_state.m_variation_drag_start : preview.get_settings(true).variation;
        m_state.m_variation_drag_active = false;
        m_session.change_random_variation(before, value);
    });
}

void EditorPanelEvents::on_seamless_toggle(const Zelk::Events::BaseEventArgs&)
{
    m_session.reporting(
        [this] { m_session.change_seamless(m_session.filter_controls()->get_seamless_control().is_checked()); });
}

void EditorPanelEvents::change_locks(const std::function<void(PVNLib::LocksInfo& locks)>& change)
{
    if (!m_session.get_filter_info())
        throw Zelk::StateError(L"The filter editor has no filter.");
    // A value being typed holds the undo list: it is taken as its own step first, as a command takes it (a lock
    // toggle takes no focus, so the field's edit does not end by itself).
    m_undo.finish_editing_session();
    const PVNLib::LocksInfo before = m_session.get_filter_info()->get_locks();
    PVNLib::LocksInfo after = before;
    change(after);
    m_session.change_locks_info(before, after);
}

void EditorPanelEvents::on_unlock_all(const Zelk::Events::BaseEventArgs&)
{
    m_session.reporting([this] { change_locks([](PVNLib::LocksInfo& locks) { locks.clear_all(); }); });
}

void EditorPanelEvents::on_size_lock_toggle(const Zelk::Events::BaseEventArgs&)
{
    m_session.reporting([this] {
        const bool locked = m_session.filter_controls()->get_size_lock_control().is_locked();
        change_locks([locked](PVNLib::LocksInfo& locks) {
            if (locks.is_size_locked() != locked)
                locks.set_changed(true);
            locks.set_size_locked(locked);
        });
    });
}

void EditorPanelEvents::on_variation_lock_toggle(const Zelk::Events::BaseEventArgs&)
{
    m_session.reporting([this] {
        const bool locked = m_session.filter_controls()->get_variation_lock_control().is_locked();
        change_locks([locked](PVNLib::LocksInfo& locks) {
            if (locks.is_variation_locked() != locked)
                locks.set_changed(true);
            locks.set_variation_locked(locked);
        });
    });
}

void EditorPanelEvents::on_control_lock_toggle(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        auto& notification = *Zelk::checked_cast<Controls::ControlNotificationEventArgs>(&arguments);
        auto* lock = dynamic_cast<Controls::LockedControl*>(notification.sender);
        if (lock == nullptr)
            throw Zelk::TypeCastError(L"The control lock's sender is not a Controls::LockedControl.");
        const FilterControls::Row& row = m_session.filter_controls()->find_row(lock);
        if (row.m_component == nullptr)
            throw Zelk::TypeCastError(L"The locked item is not a PVNLib::ControlComponent.");
        const std::wstring name = row.m_component->get_name();
        const bool locked = lock->is_locked();
        PVNLib::ComponentManager* master = m_operations.get_workspace().get_component_manager();
        if (master == nullptr)
            throw Zelk::StateError(L"The filter editor has no filter.");
        change_locks([&](PVNLib::LocksInfo& locks) {
            // The control takes the toggle's state in the panel's copy and in the workspace's, whose control
            // components make the list of locked controls anew.
            row.m_component->set_locked(locked);
            if (auto* control = dynamic_cast<PVNLib::ControlComponent*>(master->find_component(name)))
                control->set_locked(locked);
            locks.take_from_components(*master);
        });
    });
}

void EditorPanelEvents::on_undo_lock_change(const Zelk::Events::BaseEventArgs& arguments)
{
    const auto* change = dynamic_cast<const UndoRedoList::LockChangeEventArgs*>(&arguments);
    if (change == nullptr || change->m_is_locked)
        return;
    m_session.reporting([this] { m_session.resume_component_settings(); });
    if (!m_paste.reset_pending)
        return;
    m_session.reporting([this] {
        m_paste.reset_pending = false;
        PasteOffsetChangeAction action(&m_operations, m_paste.offset, 0);
        if (action.redo())
            m_undo.add(action);
    });
}

void EditorPanelEvents::on_help_link(const Zelk::Events::BaseEventArgs& arguments)
{
    const auto* click = dynamic_cast<const Controls::ControlNotificationEventArgs*>(&arguments);
    if (click == nullptr)
        return;
    const auto topic = m_state.help_topics.find(dynamic_cast<const Controls::Control*>(click->sender));
    if (topic != m_state.help_topics.end())
        m_session.reporting([&] { m_help.show_help_topic(topic->second, {}, {}); });
}

void EditorPanelEvents::bind_help_link(Controls::LinkLabel& link, std::int32_t topic)
{
    m_state.help_topics[&link] = topic;
    link.click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &EditorPanelEvents::on_help_link));
}

} // namespace PVN
