// The jitter amount of the editor's rendering before and after a change.
#pragma once

#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

namespace PVN
{

using JitterChangeAction = ValueChangeAction<double, &FilterEditorOperations::set_jitter>;

} // namespace PVN
