// What the filter editor's editing offers to the workspace's events: the deletion of the selection and the
// workspace's context menus. The editing area implements it. UI thread only.
#pragma once

namespace Controls
{
class ContextMenuEventArgs;
}

namespace PVN
{

class EditorSelectionCommands
{
public:
    virtual ~EditorSelectionCommands() = default;

    // One undo step; nothing when nothing deletable is selected.
    virtual void delete_selection() = 0;
    // The item's or the workspace's context menu at the pointer.
    virtual void on_workspace_context_menu(Controls::ContextMenuEventArgs& arguments) = 0;
};

} // namespace PVN
