// The script settings of the component whose settings are open, before and after a change; never
// empty.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"
#include "PVNLib/Graph/ScriptSettings.h"

namespace PVN
{

class ChangeScriptSettingsAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    ChangeScriptSettingsAction(FilterEditorOperations* form, const PVNLib::ScriptSettings& old_value,
                               const PVNLib::ScriptSettings& new_value)
        : m_form(form), m_old_settings(old_value), m_new_settings(new_value)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->set_script_settings(m_new_settings);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->set_script_settings(m_old_settings);
            return true;
        });
    }
    bool is_empty() const override { return false; }
    ChangeScriptSettingsAction* clone() const override { return new ChangeScriptSettingsAction(*this); }

private:
    FilterEditorOperations* m_form;
    PVNLib::ScriptSettings m_old_settings;
    PVNLib::ScriptSettings m_new_settings;
};

} // namespace PVN
