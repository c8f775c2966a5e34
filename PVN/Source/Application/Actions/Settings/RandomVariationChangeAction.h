// The filter's random variation before and after a change.
#pragma once

#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

namespace PVN
{

using RandomVariationChangeAction = ValueChangeAction<int32_t, &FilterEditorOperations::set_random_variation>;

} // namespace PVN
