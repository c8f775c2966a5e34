// The lighting panel's selection (lighting item, light index or -1) before and after a change. A run of
// selection changes, each starting where the previous one ended, folds into one entry.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include <cstdint>

namespace PVN
{

struct LightingSelection
{
    int32_t item = 0;
    int32_t light_index = -1;
    friend bool operator==(const LightingSelection&, const LightingSelection&) = default;
};

class LightingSelectionChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    LightingSelectionChangeAction(FilterEditorOperations* form, const LightingSelection& old_selection,
                                  const LightingSelection& new_selection)
        : m_form(form), m_old_selection(old_selection), m_new_selection(new_selection)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] { return apply(m_new_selection); });
    }
    bool undo() override
    {
        return run_step(false, [&] { return apply(m_old_selection); });
    }
    bool is_empty() const override { return m_old_selection == m_new_selection; }
    bool can_merge(const BaseAction& next) const override;
    void merge(const BaseAction& next) override;
    LightingSelectionChangeAction* clone() const override { return new LightingSelectionChangeAction(*this); }

    const LightingSelection& get_old_selection() const { return m_old_selection; }
    const LightingSelection& get_new_selection() const { return m_new_selection; }

private:
    bool apply(const LightingSelection& selection)
    {
        m_form->set_lighting_selection(selection.item, selection.light_index);
        return true;
    }

    FilterEditorOperations* m_form;
    LightingSelection m_old_selection;
    LightingSelection m_new_selection;
};

} // namespace PVN
