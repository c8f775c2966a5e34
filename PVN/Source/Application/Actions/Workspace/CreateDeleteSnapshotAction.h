// Inserts (Create) or removes (Delete) the components of a snapshots list on redo, and the other on
// undo; revertible, so that a class change can take instances out and put them back in one batch.
#pragma once

#include "Application/Actions/Workspace/GroupClassChangeAction.h"
#include "Application/Workspace/ComponentSnapshotsList.h"

#include <cstdint>
#include <memory>

namespace PVN
{

class CreateDeleteSnapshotAction : public GroupClassChangeAction, public virtual Zelk::Features::NonAssignable
{
public:
    enum Mode : int32_t
    {
        Create = 0,
        Delete = 1,
    };

    CreateDeleteSnapshotAction(FilterEditorOperations* form, const ComponentSnapshotsList& snapshot, Mode mode,
                               const ComponentSnapshotsList::OverrideInfo& info);
    CreateDeleteSnapshotAction(const CreateDeleteSnapshotAction& other);

    bool redo() override;
    bool undo() override;
    State revert() override;
    CreateDeleteSnapshotAction* clone() const override { return new CreateDeleteSnapshotAction(*this); }

    ComponentSnapshotsList& get_snapshot() { return *m_snapshot; }
    const ComponentSnapshotsList& get_snapshot() const { return *m_snapshot; }
    int32_t get_mode() const { return m_mode; }
    void make_sub_commands_conditional() { m_snapshot->make_sub_commands_conditional(); }

private:
    bool apply(int32_t mode, bool record_error);

    std::unique_ptr<ComponentSnapshotsList> m_snapshot;
    int32_t m_mode;
};

} // namespace PVN
