/*
 * Brings one list of components into view on redo and another on undo. The two shorter
 * constructors delegate to the full one with an empty list for the side they leave out, and an
 * empty list makes that step leave the view alone.
 */
#include "Application/Actions/Workspace/FilterEditorViewportUpdateAction.h"

#include "Controls/Workspace/FilterEditor.h"

namespace PVN
{

FilterEditorViewportUpdateAction::FilterEditorViewportUpdateAction(Controls::FilterEditor* workspace,
                                                                   const Items& old_items, const Items& new_items,
                                                                   bool skip_first_redo)
    : BaseAction(true), m_workspace(workspace), m_old_items(old_items), m_new_items(new_items),
      m_skip_first_redo(skip_first_redo)
{
}

FilterEditorViewportUpdateAction::FilterEditorViewportUpdateAction(Controls::FilterEditor* workspace,
                                                                   const Items& new_items, bool skip_first_redo)
    : FilterEditorViewportUpdateAction(workspace, Items(), new_items, skip_first_redo)
{
}

FilterEditorViewportUpdateAction::FilterEditorViewportUpdateAction(Controls::FilterEditor* workspace,
                                                                   const Items& old_items)
    : FilterEditorViewportUpdateAction(workspace, old_items, Items(), false)
{
}

// Only the names go to the workspace; the tag of an item is not read here.
void FilterEditorViewportUpdateAction::show(const Items& items)
{
    std::vector<std::wstring> names;
    for (const ViewportItem& item : items)
        names.push_back(item.name);
    m_workspace->show_items(names);
}

bool FilterEditorViewportUpdateAction::redo()
{
    return run_step(true, [&] {
        // With the skip flag, the first redo finds the pending flag true and does not scroll; the
        // second finds it false and does.
        if (!m_new_items.empty() && !(m_skip_first_redo && m_first_redo_pending))
            show(m_new_items);
        // Cleared even when nothing was shown, and undo does not set it again, so the skip happens
        // once. A clone copies the flag as it stands.
        m_first_redo_pending = false;
        return true;
    });
}

bool FilterEditorViewportUpdateAction::undo()
{
    return run_step(false, [&] {
        if (!m_old_items.empty())
            show(m_old_items);
        return true;
    });
}

} // namespace PVN
