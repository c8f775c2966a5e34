// The seamless flag with the size factor it came with, before and after a change; empty when the
// flag does not change, whatever the sizes. Its execution keeps the size that factor gives on the picture
// shown then.
#pragma once

#include "Application/Actions/Settings/SizeFactor.h"
#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

namespace PVN
{

inline void apply_seamless(FilterEditorOperations& operations, bool seamless, const SizeFactor& factor)
{
    operations.set_seamless(seamless, factor.size_for(operations.get_full_size()));
}

// The flag, the size factor.
using SeamlessChangeAction = ValueChangeAction<std::tuple<bool, SizeFactor>, &apply_seamless,
                                               ValueActionRules{ValueChain::Alone, ValueEmptiness::FirstFieldEqual}>;

} // namespace PVN
