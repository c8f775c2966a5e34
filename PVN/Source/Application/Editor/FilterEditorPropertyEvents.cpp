// The component settings' value editors as property changes of the selected item: a check box is one step; a
// value slider changes the item live while it is dragged and records one step from the value before the drag
// when it ends; a script edit commits each change, its text stored as UTF-8 bytes.
#include "Application/Editor/FilterEditorForm.h"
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

#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/PropertyEditorRow.h"
#include "Application/Panels/ScriptText.h"

#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScintillaEdit.h"
#include "Controls/Widgets/ValueControl.h"
#include "Controls/Widgets/ValueModel.h"

#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

// The editor control that sent a change, of the class the event stands for.
template <class Editor>
Editor& sender_of(const Zelk::Events::BaseEventArgs& arguments, const wchar_t* expected)
{
    const auto* notification = dynamic_cast<const Controls::ControlNotificationEventArgs*>(&arguments);
    auto* editor = notification != nullptr ? dynamic_cast<Editor*>(notification->sender) : nullptr;
    if (editor == nullptr)
        throw Zelk::TypeCastError(Zelk::Strings::format(L"The changed control is not a %ls.", expected));
    return *editor;
}

} // namespace

void FilterEditorForm::change_item_property(PVNLib::FilterItem& item, const PVNLib::Property& value,
                                            bool affects_presets)
{
    const auto renderable = [](const PVNLib::FilterComponent& component) {
        return dynamic_cast<const PVNLib::NonRenderableComponent*>(&component) == nullptr;
    };
    if (auto* component = dynamic_cast<PVNLib::FilterComponent*>(&item))
    {
        const GroupSet groups = get_group_instances(component->get_group_name(), 1);
        set_component_property(component->get_name(), value, affects_presets && renderable(*component), false, &groups);
        return;
    }
    if (auto* point = dynamic_cast<PVNLib::ConnectionPoint*>(&item))
    {
        PVNLib::RenderableComponent& owner = *point->get_component();
        const GroupSet groups = get_group_instances(owner.get_group_name(), 1);
        set_connection_point_property(owner.get_name(), point->get_name(), value, affects_presets && renderable(owner),
                                      false, &groups);
        return;
    }
    throw Zelk::RuntimeError(
        Zelk::Strings::format(L"Unexpected filter item type %ls.", Zelk::describe_object(&item).c_str()));
}

void EditorPanelEvents::bind_component_settings_events()
{
    using Zelk::Events::make_invoke_adapter;
    ComponentSettings& settings = *m_session.component_settings();
    settings.m_check_box_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_check_box));
    settings.m_value_control_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_value_control));
    settings.m_spin_edit_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_spin_edit));
    settings.m_real_spin_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_spin_edit));
    settings.m_color_click.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_color_click));
    settings.m_color_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_color_change));
    settings.m_color_paste.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_color_paste));
    settings.m_map_image_menu.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_map_image_menu));
    settings.m_map_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_map_commit));
    settings.m_map_live_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_map_live));
    settings.m_map_image_paste.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_map_commit));
    settings.m_map_placement.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_map_placement));
    settings.m_color_map_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_color_click));
    settings.m_color_map_color_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_color_change));
    settings.m_color_map_color_paste.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_color_paste));
    settings.m_grayscale_map_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_grayscale_map));
    settings.m_list_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_list_change));
    settings.m_localized_text_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_localized_string));
    settings.m_localized_edit_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_localized_text));
    settings.m_script_text_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_settings_script_text));
    settings.m_curve_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_curve_change));
    settings.m_curve_paste.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_curve_paste));
    settings.m_curve_commit.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_curve_edit));
    settings.m_input_cache_settings_click.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_input_cache_settings));
    bind_component_settings_requests();
}

PVNLib::FilterItem& EditorPanelEvents::settings_item() const
{
    PVNLib::FilterItem* item = m_session.component_settings()->get_filter_item();
    if (item == nullptr)
        throw Zelk::StateError(L"Missing filter item in the component settings panel.");
    return *item;
}

void EditorPanelEvents::on_settings_script_text(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        auto& edit = sender_of<Controls::ScintillaEdit>(arguments, L"Controls::ScintillaEdit");
        if (edit.is_changing())
            return;
        PVNLib::FilterItem& item = settings_item();
        const PVNLib::Property& descriptor = m_session.component_settings()->find_row(&edit).m_property;
        const PVNLib::Property current = item.get_property(descriptor.get_name(), descriptor.get_interface());
        const PVNLib::Property old_value = m_state.start_value ? *m_state.start_value : current;
        m_state.start_value.reset();
        PVNLib::Property new_value = current;
        // The script as UTF-8, as the panel shows it: no character outside Latin-1 is lost on the way.
        new_value.set_bytes(script_text_to_bytes(edit.get_text()));
        m_session.set_filter_item_property(item, old_value, new_value, true);
    });
}

} // namespace PVN
