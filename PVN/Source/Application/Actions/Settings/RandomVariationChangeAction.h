// The filter's random variation before and after a change.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

namespace PVN
{

class RandomVariationChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    RandomVariationChangeAction(FilterEditorOperations* form, const int32_t& old_value, const int32_t& new_value)
        : m_form(form), m_old_variation(old_value), m_new_variation(new_value)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->set_random_variation(m_new_variation);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->set_random_variation(m_old_variation);
            return true;
        });
    }
    bool is_empty() const override { return m_old_variation == m_new_variation; }
    RandomVariationChangeAction* clone() const override { return new RandomVariationChangeAction(*this); }

private:
    FilterEditorOperations* m_form;
    int32_t m_old_variation;
    int32_t m_new_variation;
};

} // namespace PVN
