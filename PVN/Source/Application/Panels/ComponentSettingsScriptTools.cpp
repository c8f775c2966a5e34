// The component settings panel's script tools: the input editor and the script settings dialog, run modally
// from their buttons; what the user changed leaves the panel as an event for the form to undo.
#include "Application/Panels/ComponentSettings.h"

#include "Application/Dialogs/ScriptSettingsForm.h"
#include "Application/Editors/InputEditorForm.h"
#include "Application/Panels/CustomClassChangeEventArgs.h"
#include "Application/Panels/ScriptSettingsChangeEventArgs.h"
#include "Application/Services/ServicesHost.h"

#include "Application/Panels/PropertyEditorRow.h"

#include "Controls/Form.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/ScintillaEdit.h"
#include "Controls/Widgets/TabHeader.h"

#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

using Zelk::Strings::format;

void ComponentSettings::on_input_editor_click(const Controls::MouseEventArgs& args)
{
    auto* component = dynamic_cast<PVNLib::FilterComponent*>(m_filter_item);
    if (component == nullptr || !component->is_scriptable_component() || m_component_manager == nullptr)
        throw Zelk::RuntimeError(format(L"Unable to open the input editor for the filter item '%ls'.",
                                        Zelk::describe_object(m_filter_item).c_str()));
    // A copy: the dialog runs a modal loop, during which the dispatcher may change.
    const PVNLib::CustomClassDefinition before =
        m_component_manager->get_component_dispatcher().get_custom_class(component->get_class_info().get_class_name());
    if (m_services == nullptr)
        throw Zelk::StateError(L"No LocalApplication instance is available.");
    InputEditorForm form(m_owner, *m_services);
    Zelk::ReleaseGuard guard(form);
    const std::unique_ptr<PVNLib::CustomClassDefinition> after = form.execute(before);
    guard.release();
    // Cancelled: nothing to undo. A confirmed run answers a new definition even when nothing was edited.
    if (after)
    {
        CustomClassChangeEventArgs change(m_filter_item, before, *after);
        m_custom_class_change.raise(change);
    }
    args.event.handled = true;
}

void ComponentSettings::on_script_settings_click(const Controls::ControlNotificationEventArgs& /*args*/)
{
    auto* component = dynamic_cast<PVNLib::RenderableComponent*>(m_filter_item);
    if (component == nullptr)
        throw Zelk::RuntimeError(format(L"Unable to modify script settings for the filter item '%ls'.",
                                        Zelk::describe_object(m_filter_item).c_str()));
    if (!component->is_scriptable_component())
        return;
    const PVNLib::ScriptSettings before = component->get_script_settings();
    PVNLib::ScriptSettings edited = before;
    ScriptSettingsForm form(m_owner, edited);
    Zelk::ReleaseGuard guard(form);
    // The dialog writes into the copy only when it is confirmed: the fields tell whether anything changed.
    form.execute();
    guard.release();
    if (edited.equals(before))
        return;
    ScriptSettingsChangeEventArgs change(m_filter_item, before, edited);
    m_script_settings_change.raise(change);
}

void ComponentSettings::update_caret_label(Controls::Control* control)
{
    if (m_caret_label == nullptr)
        return;
    const auto* editor = dynamic_cast<const Controls::ScintillaEdit*>(control);
    if (editor == nullptr)
    {
        m_caret_label->set_text(L"Line n/a, Col n/a");
        return;
    }
    const Controls::ScintillaEdit::CaretPosition caret = editor->get_caret_position();
    m_caret_label->set_text(format(L"Line %i, Col %i", int(caret.line), int(caret.column)));
}

void ComponentSettings::on_caret_timer(const Controls::TimerEventArgs& /*args*/)
{
    if (m_owner == nullptr || m_caret_label == nullptr)
        return;
    Controls::ChildControl* focused = m_owner->get_focused_control(false);
    if (focused == nullptr)
        return;
    update_caret_label(focused);
}

void ComponentSettings::select_script_line(std::int64_t line)
{
    if (m_script_page == nullptr || m_tabs == nullptr)
        return;
    m_tabs->select_tab(m_script_page);
    for (const auto& row : m_rows)
        if (auto* editor = dynamic_cast<Controls::ScintillaEdit*>(row->m_editor))
        {
            editor->go_to_line(line);
            update_caret_label(editor);
            return;
        }
}

} // namespace PVN
