// The lighting of the filter's root before and after a change.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"
#include "PVNLib/Graph/LightingSettings.h"

#include <cstdint>

namespace PVN
{

class LightingSettingsChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    LightingSettingsChangeAction(FilterEditorOperations* form, const PVNLib::LightingSettings& old_settings, const PVNLib::LightingSettings& new_settings)
        : BaseAction(), m_form(form), m_old_settings(old_settings), m_new_settings(new_settings)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->set_lighting_settings(m_new_settings);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->set_lighting_settings(m_old_settings);
            return true;
        });
    }
    bool is_empty() const override { return m_old_settings == m_new_settings; }
    LightingSettingsChangeAction* clone() const override { return new LightingSettingsChangeAction(*this); }

private:
    FilterEditorOperations* m_form;
    PVNLib::LightingSettings m_old_settings;
    PVNLib::LightingSettings m_new_settings;
};

} // namespace PVN
