// The workspace selection before and after a change, with the component the preview showed. Chained
// when the group does not change, and a run of changes inside one group folds into one entry.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Actions/Workspace/FilterEditorSelection.h"

#include <string>

namespace PVN
{

class FilterEditorOperations;

class SelectionChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    SelectionChangeAction(FilterEditorOperations* form, const FilterEditorSelection& old_selection,
                          const std::wstring& preview_name, const FilterEditorSelection& new_selection);

    bool redo() override;
    bool undo() override;
    bool is_empty() const override { return m_old_selection == m_new_selection; }
    bool can_merge(const BaseAction& next) const override;
    void merge(const BaseAction& next) override;
    SelectionChangeAction* clone() const override { return new SelectionChangeAction(*this); }

    const FilterEditorSelection& get_old_selection() const { return m_old_selection; }
    const FilterEditorSelection& get_new_selection() const { return m_new_selection; }

private:
    FilterEditorOperations* m_form;
    FilterEditorSelection m_old_selection;
    std::wstring m_preview_name;
    FilterEditorSelection m_new_selection;
};

} // namespace PVN
