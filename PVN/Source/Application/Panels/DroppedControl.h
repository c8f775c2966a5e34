// Releasing a control that a panel made and forgetting it, for the panels' rebuilds.
#pragma once

#include "Controls/ChildControl.h"
#include "Controls/DispatchHold.h"
#include "Zelk_Core/Exception.h"

#include <type_traits>

namespace PVN
{

// Releases and deletes the control and empties the pointer; a failure of the release is raised after the delete.
// A control that a running dispatch holds (a press on it or on one of its parts rebuilds the panel) is hidden now
// and released and deleted once that dispatch has returned.
template <class T>
void drop(T*& control)
{
    if (control == nullptr)
        return;
    T* held = control;
    control = nullptr;
    if constexpr (std::is_base_of_v<Controls::ChildControl, T>)
        if (Controls::DispatchHold::holds(*held))
        {
            Controls::DispatchHold::release_and_delete(held);
            return;
        }
    Zelk::DeferredException deferred;
    deferred.run([&] { held->release(); });
    delete held;
    deferred.raise_if_any();
}

} // namespace PVN
