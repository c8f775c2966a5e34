// The antialiasing level, all-pixels and clip-HDR choices before and after a change.
#pragma once

#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

namespace PVN
{

// The level, all pixels, clip HDR.
using SupersamplingChangeAction =
    ValueChangeAction<std::tuple<int32_t, bool, bool>, &FilterEditorOperations::set_supersampling>;

} // namespace PVN
