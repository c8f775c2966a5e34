// The script settings of the component whose settings are open, before and after a change; never
// empty.
#pragma once

#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "PVNLib/Graph/ScriptSettings.h"

namespace PVN
{

using ChangeScriptSettingsAction =
    ValueChangeAction<PVNLib::ScriptSettings, &FilterEditorOperations::set_script_settings,
                      ValueActionRules{ValueChain::Alone, ValueEmptiness::Never}>;

} // namespace PVN
