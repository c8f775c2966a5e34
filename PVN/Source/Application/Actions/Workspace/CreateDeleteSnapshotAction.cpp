/*
 * Creates or deletes the components of a privately held snapshots list, with redo following the
 * mode and undo its opposite. Both go through apply, which holds back rendering and workspace
 * updates for the whole batch and releases them even when an exception passes through. A call to
 * revert flips the mode itself, so that redo and undo exchange roles.
 */
#include "Application/Actions/Workspace/CreateDeleteSnapshotAction.h"

#include "Controls/Workspace/FilterEditor.h"

namespace PVN
{

namespace
{

std::wstring first_group(const ComponentSnapshotsList::OverrideInfo& info)
{
    return info.parent_groups.empty() ? std::wstring() : *info.parent_groups.begin();
}

} // namespace

CreateDeleteSnapshotAction::CreateDeleteSnapshotAction(FilterEditorOperations* form,
                                                       const ComponentSnapshotsList& snapshot, Mode mode,
                                                       const ComponentSnapshotsList::OverrideInfo& info)
    : GroupClassChangeAction(form, first_group(info), true),
      m_snapshot(std::make_unique<ComponentSnapshotsList>(snapshot)), m_mode(mode)
{
    // Set on the private copy, so the caller's list keeps its own override info.
    m_snapshot->set_override_info(info);
}

// Duplicates the list rather than sharing it, so each clone runs on its own.
CreateDeleteSnapshotAction::CreateDeleteSnapshotAction(const CreateDeleteSnapshotAction& other)
    : Zelk::Mixins::Clonable<BaseAction>(), Zelk::Features::NonAssignable(), GroupClassChangeAction(other),
      m_snapshot(std::make_unique<ComponentSnapshotsList>(*other.m_snapshot)), m_mode(other.m_mode)
{
}

bool CreateDeleteSnapshotAction::apply(int32_t mode, bool record_error)
{
    FilterEditorOperations& form = *get_form();
    Controls::FilterEditor& workspace = form.get_workspace();
    form.allow_rendering(false);
    workspace.begin_update();
    try
    {
        if (mode == Create)
            m_snapshot->create_components(form);
        else if (mode == Delete)
            m_snapshot->delete_components(form);
    }
    catch (...)
    {
        form.allow_rendering(true);
        workspace.end_update();
        throw;
    }
    workspace.end_update();
    form.allow_rendering(true);
    form.resume_rendering();
    // Only redo asks for this; an undo leaves an error of the list unrecorded in the action.
    if (record_error && m_snapshot->has_error())
        set_error(m_snapshot->get_error_message());
    return true;
}

bool CreateDeleteSnapshotAction::redo()
{
    return run_group_step(true, [&] { return apply(m_mode, true); });
}

bool CreateDeleteSnapshotAction::undo()
{
    return run_group_step(false, [&] {
        // A mode other than these two is passed through as it is, and apply then touches no
        // components.
        return apply(m_mode == Create ? Delete : m_mode == Delete ? Create : m_mode, false);
    });
}

BaseAction::State CreateDeleteSnapshotAction::revert()
{
    const State state = BaseAction::revert();
    if (m_mode == Create)
        m_mode = Delete;
    else if (m_mode == Delete)
        m_mode = Create;
    return state;
}

} // namespace PVN
