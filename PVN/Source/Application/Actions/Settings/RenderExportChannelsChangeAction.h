// The export channel the preview shows and the channels it renders, before and after a change. An undo chain stops
// in front of it.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

namespace PVN
{

class RenderExportChannelsChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    RenderExportChannelsChangeAction(FilterEditorOperations* form, uint64_t old_shown, uint64_t new_shown,
                                     uint64_t old_channels_mask, uint64_t new_channels_mask)
        : BaseAction(false, false, true), m_form(form), m_old_shown(old_shown), m_new_shown(new_shown),
          m_old_channels_mask(old_channels_mask), m_new_channels_mask(new_channels_mask)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->show_channels(m_new_shown, m_new_channels_mask);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->show_channels(m_old_shown, m_old_channels_mask);
            return true;
        });
    }
    bool is_empty() const override { return m_old_shown == m_new_shown && m_old_channels_mask == m_new_channels_mask; }
    RenderExportChannelsChangeAction* clone() const override { return new RenderExportChannelsChangeAction(*this); }

private:
    FilterEditorOperations* m_form;
    uint64_t m_old_shown;
    uint64_t m_new_shown;
    uint64_t m_old_channels_mask;
    uint64_t m_new_channels_mask;
};

} // namespace PVN
