// The export channel settings (type, set and variant) before and after a change. An undo chain stops in front of
// it.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "PVNLib/Graph/RenderingSettings.h"

namespace PVN
{

class ExportChannelsSettingsChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    ExportChannelsSettingsChangeAction(FilterEditorOperations* form,
                                       const PVNLib::RenderingSettings::ChannelsSettings& old_settings,
                                       const PVNLib::RenderingSettings::ChannelsSettings& new_settings)
        : BaseAction(false, false, true), m_form(form), m_old_settings(old_settings), m_new_settings(new_settings)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->set_export_channels_settings(m_new_settings.type, m_new_settings.set, m_new_settings.variant);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->set_export_channels_settings(m_old_settings.type, m_old_settings.set, m_old_settings.variant);
            return true;
        });
    }
    bool is_empty() const override
    {
        return m_old_settings.type == m_new_settings.type && m_old_settings.set == m_new_settings.set &&
               m_old_settings.variant == m_new_settings.variant;
    }
    ExportChannelsSettingsChangeAction* clone() const override { return new ExportChannelsSettingsChangeAction(*this); }

private:
    FilterEditorOperations* m_form;
    PVNLib::RenderingSettings::ChannelsSettings m_old_settings;
    PVNLib::RenderingSettings::ChannelsSettings m_new_settings;
};

} // namespace PVN
