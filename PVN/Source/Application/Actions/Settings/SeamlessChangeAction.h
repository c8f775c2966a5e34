// The seamless flag with the size factor it came with, before and after a change; empty when the
// flag does not change, whatever the sizes.
#pragma once

#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

namespace PVN
{

// The flag, the size factor.
using SeamlessChangeAction = ValueChangeAction<std::tuple<bool, double>, &FilterEditorOperations::set_seamless,
                                               ValueActionRules{ValueChain::Alone, ValueEmptiness::FirstFieldEqual}>;

} // namespace PVN
