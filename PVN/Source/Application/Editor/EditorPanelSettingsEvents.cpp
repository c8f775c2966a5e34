// The component settings panel's requests beside its value editors: a script's or group's class edited in the
// input editor, a script's settings, the link to a connected component, the show and detach buttons, the help
// link, and the colours of its status rows.
#include "Application/Editor/EditorPanelEvents.h"
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Actions/Settings/ChangeScriptSettingsAction.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/CustomClassChangeEventArgs.h"
#include "Application/Panels/ScriptSettingsChangeEventArgs.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

void EditorPanelEvents::bind_component_settings_requests()
{
    using Zelk::Events::make_invoke_adapter;
    ComponentSettings& settings = *m_editor.m_component_settings;
    settings.m_custom_class_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_custom_class_change));
    settings.m_script_settings_change.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_script_settings_change));
}

void EditorPanelEvents::on_custom_class_change(Zelk::Events::BaseEventArgs& arguments)
{
    m_editor.reporting([&] {
        auto& change = *Zelk::checked_cast<CustomClassChangeEventArgs>(&arguments);
        if (change.item == nullptr || !change.old_definition || !change.new_definition)
            throw Zelk::ArgumentError(L"The custom class change names no item or definition.");
        m_editor.change_custom_class(*change.item, *change.old_definition, *change.new_definition, true);
    });
}

void EditorPanelEvents::on_script_settings_change(Zelk::Events::BaseEventArgs& arguments)
{
    m_editor.reporting([&] {
        auto& change = *Zelk::checked_cast<ScriptSettingsChangeEventArgs>(&arguments);
        if (m_editor.m_undo.is_locked())
            return;
        ChangeScriptSettingsAction action(&m_editor, change.old_settings, change.new_settings);
        m_editor.allow_rendering(false);
        try
        {
            action.redo();
            m_editor.m_undo.add(action);
        }
        catch (...)
        {
            m_editor.allow_rendering(true);
            throw;
        }
        m_editor.allow_rendering(true);
        m_editor.resume_rendering();
    });
}

} // namespace PVN
