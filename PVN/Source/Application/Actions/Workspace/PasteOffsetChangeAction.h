// The number of pastes that shifts the next paste, before and after; chained to its neighbours.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include <cstdint>

namespace PVN
{

class PasteOffsetChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    PasteOffsetChangeAction(FilterEditorOperations* form, int32_t old_offset, int32_t new_offset)
        : BaseAction(true), m_form(form), m_old_offset(old_offset), m_new_offset(new_offset)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->set_paste_offset(m_new_offset);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->set_paste_offset(m_old_offset);
            return true;
        });
    }
    bool is_empty() const override { return m_old_offset == m_new_offset; }
    PasteOffsetChangeAction* clone() const override { return new PasteOffsetChangeAction(*this); }

private:
    FilterEditorOperations* m_form;
    int32_t m_old_offset;
    int32_t m_new_offset;
};

} // namespace PVN
