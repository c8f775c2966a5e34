/*
 * Puts back one of two stored selections through the form: redo sets the new one with an empty
 * preview name, undo the old one with the remembered preview. A following change can be folded in
 * when it starts where this one ended; merge checks that through can_merge and throws if it does
 * not hold.
 */
#include "Application/Actions/Workspace/SelectionChangeAction.h"

#include "Application/Workspace/FilterEditorOperations.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <vector>

namespace PVN
{

SelectionChangeAction::SelectionChangeAction(FilterEditorOperations* form, const FilterEditorSelection& old_selection,
                                             const std::wstring& preview_name,
                                             const FilterEditorSelection& new_selection)
    : BaseAction(old_selection.group == new_selection.group), m_form(form), m_old_selection(old_selection),
      m_preview_name(preview_name), m_new_selection(new_selection)
{
}

bool SelectionChangeAction::redo()
{
    return run_step(true, [&] {
        m_form->set_selection(m_new_selection, std::wstring());
        return true;
    });
}

bool SelectionChangeAction::undo()
{
    return run_step(false, [&] {
        m_form->set_selection(m_old_selection, m_preview_name);
        return true;
    });
}

bool SelectionChangeAction::can_merge(const BaseAction& next) const
{
    const auto* other = dynamic_cast<const SelectionChangeAction*>(&next);
    if (other == nullptr)
        return false;
    // All four groups must be equal, so a step into or out of a group stays an entry of its own.
    if (m_old_selection.group != m_new_selection.group || other->m_old_selection.group != m_new_selection.group ||
        other->m_new_selection.group != m_new_selection.group)
        return false;
    // The next one starts from this one's result, as a multiset.
    std::vector<FilterEditorSelectionItem> remaining = m_new_selection.items;
    // Each match is used up, so duplicates count: A, B joins B, A, but A, A against a single A
    // leaves one over and fails. Items differing only in flag or value still match.
    for (const auto& item : other->m_old_selection.items)
    {
        auto found = remaining.begin();
        while (found != remaining.end() && !found->matches(item))
            ++found;
        if (found == remaining.end())
            return false;
        remaining.erase(found);
    }
    return remaining.empty();
}

void SelectionChangeAction::merge(const BaseAction& next)
{
    if (!can_merge(next))
        throw Zelk::StateError(Zelk::Strings::format(L"Cannot merge selection change action with action of type %ls.",
                                                     Zelk::describe_object(&next).c_str()));
    // The old selection and the preview name stay, so one undo goes back to before the first
    // change of the run.
    m_new_selection = Zelk::checked_cast<const SelectionChangeAction>(&next)->m_new_selection;
}

} // namespace PVN
