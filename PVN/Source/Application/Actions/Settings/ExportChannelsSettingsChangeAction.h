// The preview's export channel settings (type, set, variant) before and after a change. An undo chain
// stops in front of it.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "PVNLib/Graph/RenderingSettings.h"

namespace PVN
{

class ExportChannelsSettingsChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    using Settings = PVNLib::RenderingSettings::ChannelsSettings;

    ExportChannelsSettingsChangeAction(FilterEditorOperations* form, const Settings& old_settings,
                                       const Settings& new_settings)
        : BaseAction(false, false, true), m_form(form), m_old_settings(old_settings), m_new_settings(new_settings)
    {
    }

    bool redo() override { return run_step(true, [&] { return apply(m_new_settings); }); }
    bool undo() override { return run_step(false, [&] { return apply(m_old_settings); }); }
    bool is_empty() const override { return m_old_settings == m_new_settings; }
    ExportChannelsSettingsChangeAction* clone() const override
    {
        return new ExportChannelsSettingsChangeAction(*this);
    }

private:
    bool apply(const Settings& settings)
    {
        m_form->set_export_channels_settings(settings.type, settings.set, settings.variant);
        return true;
    }

    FilterEditorOperations* m_form;
    Settings m_old_settings;
    Settings m_new_settings;
};

} // namespace PVN
