// The order of the filter's presets before and after the user reordered them.
#pragma once

#include "Application/Actions/Presets/PresetsPanelOperations.h"
#include "Application/Actions/ValueChangeAction.h"

#include <cstdint>
#include <vector>

namespace PVN
{

using ChangePresetsOrderAction = ValueChangeAction<std::vector<uint32_t>, &PresetsPanelOperations::change_presets_order,
                                                   ValueActionRules{ValueChain::Alone, ValueEmptiness::Never}>;

} // namespace PVN
