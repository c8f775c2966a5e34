// What the filter editor window answers about its workspace for a command that rebuilds the selection: the
// selection as the selection actions store it, the name of the component the preview renders, and the instances
// of a group in the master copy. The form implements it. UI thread only.
#pragma once

#include "Application/Workspace/FilterEditorOperations.h"

#include <cstdint>
#include <string>

namespace PVN
{

struct FilterEditorSelection;

class EditorSelectionQueries
{
public:
    virtual ~EditorSelectionQueries() = default;

    virtual FilterEditorSelection describe_selection() const = 0;
    // StateError without a preview root.
    virtual const std::wstring& preview_root_name() const = 0;
    // kind 0 the group itself, 1 every group of its class (the empty name stands for the top level).
    virtual FilterEditorOperations::GroupSet get_group_instances(const std::wstring& group,
                                                                 std::uint32_t kind) const = 0;
};

} // namespace PVN
