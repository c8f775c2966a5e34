// The filter's settings override before and after a change.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"
#include "PVNLib/Filters/FilterInfo.h"

namespace PVN
{

class SettingsOverrideChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    SettingsOverrideChangeAction(FilterEditorOperations* form, const PVNLib::SettingsOverrides& old_value,
                                 const PVNLib::SettingsOverrides& new_value)
        : m_form(form), m_old_override(old_value), m_new_override(new_value)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->set_settings_override(m_new_override);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->set_settings_override(m_old_override);
            return true;
        });
    }
    bool is_empty() const override { return m_old_override == m_new_override; }
    SettingsOverrideChangeAction* clone() const override { return new SettingsOverrideChangeAction(*this); }

private:
    FilterEditorOperations* m_form;
    PVNLib::SettingsOverrides m_old_override;
    PVNLib::SettingsOverrides m_new_override;
};

} // namespace PVN
