// The order of the filter's controls and its "Automatic" flag, before and after a change.
#pragma once

#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include <string>
#include <vector>

namespace PVN
{

namespace ValueSetters
{

inline void controls_order(FilterEditorOperations& form, const std::vector<std::wstring>& order, bool automatic)
{
    form.set_controls_order(automatic, order);
}

} // namespace ValueSetters

// The order, the flag.
using ControlsOrderChangeAction =
    ValueChangeAction<std::tuple<std::vector<std::wstring>, bool>, &ValueSetters::controls_order>;

} // namespace PVN
