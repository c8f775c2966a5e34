// The boxes that a move or resize changed, with their bounds before and after, applied to every
// instance of the group being edited.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include <set>
#include <string>
#include <vector>

namespace Controls
{
class FilterEditor;
}

namespace PVNLib
{
class RenderingContext;
}

namespace PVN
{

struct ComponentBoundsChange
{
    std::wstring component_name;
    WorkspaceRect old_bounds;
    WorkspaceRect new_bounds;
};

class FilterEditorComponentsResizeMoveAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    // Components are found by name in the context's component manager (the thumbnails rendering context's): a
    // filter the context loads again is found there too.
    FilterEditorComponentsResizeMoveAction(Controls::FilterEditor* workspace, const std::set<std::wstring>& instances,
                                           PVNLib::RenderingContext* context);

    // Records a box whose bounds changed; unchanged ones are not recorded.
    void add_change(const std::wstring& component, const WorkspaceRect& old_bounds, const WorkspaceRect& new_bounds);
    bool redo() override;
    bool undo() override;
    bool is_empty() const override { return m_changes.empty(); }
    FilterEditorComponentsResizeMoveAction* clone() const override
    {
        return new FilterEditorComponentsResizeMoveAction(*this);
    }
    const std::vector<ComponentBoundsChange>& get_changes() const { return m_changes; }

private:
    bool apply(bool forward);

    Controls::FilterEditor* m_workspace;
    std::set<std::wstring> m_group_instances;
    PVNLib::RenderingContext* m_context;
    std::vector<ComponentBoundsChange> m_changes;
};

} // namespace PVN
