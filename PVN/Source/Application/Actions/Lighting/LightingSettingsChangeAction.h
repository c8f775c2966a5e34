// The lighting of the filter's root before and after a change.
#pragma once

#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "PVNLib/Graph/LightingSettings.h"

namespace PVN
{

using LightingSettingsChangeAction =
    ValueChangeAction<PVNLib::LightingSettings, &FilterEditorOperations::set_lighting_settings>;

} // namespace PVN
