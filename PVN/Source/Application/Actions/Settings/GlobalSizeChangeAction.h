// The size factor of the editor's rendering before and after a change.
#pragma once

#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

namespace PVN
{

using GlobalSizeChangeAction = ValueChangeAction<double, &FilterEditorOperations::set_global_size>;

} // namespace PVN
