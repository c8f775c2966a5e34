// The size factor of the editor's rendering before and after a change; its execution sets the size that
// factor gives on the picture shown then.
#pragma once

#include "Application/Actions/Settings/SizeFactor.h"
#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

namespace PVN
{

inline void apply_size_factor(FilterEditorOperations& operations, const SizeFactor& factor)
{
    operations.set_global_size(factor.size_for(operations.get_full_size()));
}

using GlobalSizeChangeAction = ValueChangeAction<SizeFactor, &apply_size_factor>;

} // namespace PVN
