// The locks of the filter's controls before and after a change.
#pragma once

#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "PVNLib/Filters/LocksInfo.h"

namespace PVN
{

using LocksInfoChangeAction = ValueChangeAction<PVNLib::LocksInfo, &FilterEditorOperations::set_locks_info>;

} // namespace PVN
