// The filter's settings override before and after a change.
#pragma once

#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "PVNLib/Filters/FilterInfo.h"

namespace PVN
{

using SettingsOverrideChangeAction =
    ValueChangeAction<PVNLib::SettingsOverrides, &FilterEditorOperations::set_settings_override>;

} // namespace PVN
