// What the filter editor's editing offers to a command that builds components in its own batch (the grouping):
// the unexecuted creation of a component in every instance of a group, and the step that selects an item alone.
// The editing area implements it. UI thread only.
#pragma once

#include "Application/Workspace/FilterEditorOperations.h"

#include <memory>
#include <string>

namespace PVNLib
{
class FilterItem;
}

namespace PVN
{

class CommandSteps;
class CreateComponentAction;

class EditorComponentSteps
{
public:
    virtual ~EditorComponentSteps() = default;

    // The group empty: the top level; name receives the component's name in that group.
    virtual std::unique_ptr<CreateComponentAction> make_create_component_action(const std::wstring& class_name,
                                                                                const std::wstring& group,
                                                                                const std::wstring& master,
                                                                                const WorkspaceRect& rectangle,
                                                                                std::wstring& name) const = 0;
    virtual void add_select_only_step(CommandSteps& steps, PVNLib::FilterItem& item) = 0;
};

} // namespace PVN
