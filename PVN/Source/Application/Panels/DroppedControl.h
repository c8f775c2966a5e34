// Releasing a control that a panel made and forgetting it, for the panels' rebuilds.
#pragma once

#include "Zelk_Core/Exception.h"

namespace PVN
{

// Releases and deletes the control and empties the pointer; a failure of the release is raised after the delete.
template <class T>
void drop(T*& control)
{
    if (control == nullptr)
        return;
    T* held = control;
    control = nullptr;
    Zelk::DeferredException deferred;
    deferred.run([&] { held->release(); });
    delete held;
    deferred.raise_if_any();
}

} // namespace PVN
